#pragma once

#include "Kivro/Platform/ScreenCapture.h"

namespace kivro {

// The X server's own pixels: MIT-SHM GetImage of the root window (plain GetImage without the
// extension) with the pointer from XFixes, on a connection of the grabbing thread's own.
class XcbScreenCapture final : public ScreenCapture {
public:
    std::unique_ptr<ScreenGrabber> open(const QRect& region) override;
};

} // namespace kivro
