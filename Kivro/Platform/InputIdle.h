#pragma once

#include <memory>
#include <optional>

namespace kivro {

// How long the user has left keyboard and pointer alone, whichever app is in front.
class InputIdle {
public:
    virtual ~InputIdle() = default;

    // Seconds since the last key press or pointer event; nothing when the desktop cannot tell.
    virtual std::optional<double> secondsSinceLastInput() = 0;
};

namespace Platform {
InputIdle& inputIdle();
void setInputIdle(std::unique_ptr<InputIdle> idle);
} // namespace Platform

} // namespace kivro
