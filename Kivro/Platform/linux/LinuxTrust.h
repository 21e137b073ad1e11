#pragma once

#include "Kivro/Platform/Trust.h"

namespace kivro {

// Accessibility: the AT-SPI bus answers on the session bus and reports accessibility enabled.
// Input: our X connection has XInput 2.2.
class LinuxTrust final : public Trust {
public:
    bool isAccessibilityTrusted() override;
    bool requestAccessibility() override;
    bool canMonitorInput() override;
};

} // namespace kivro
