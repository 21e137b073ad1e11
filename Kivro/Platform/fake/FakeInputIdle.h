#pragma once

#include "Kivro/Platform/InputIdle.h"

namespace kivro {

class FakeInputIdle final : public InputIdle {
public:
    std::optional<double> seconds = 0.0;

    std::optional<double> secondsSinceLastInput() override { return seconds; }
};

} // namespace kivro
