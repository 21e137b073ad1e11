#pragma once

#include "Kivro/Platform/InputIdle.h"

namespace kivro {

// The MIT-SCREEN-SAVER extension's idle time of the X display; nothing without X or the extension.
class XScreenSaverIdle final : public InputIdle {
public:
    std::optional<double> secondsSinceLastInput() override;
};

} // namespace kivro
