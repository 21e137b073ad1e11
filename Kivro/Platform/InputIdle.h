#pragma once

#include "Kivro/Platform/Service.h"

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
template <> std::unique_ptr<InputIdle> backend::make<InputIdle>();
inline InputIdle& inputIdle() {
    return service<InputIdle>();
}
inline void setInputIdle(std::unique_ptr<InputIdle> idle) {
    setService(std::move(idle));
}
} // namespace Platform

} // namespace kivro
