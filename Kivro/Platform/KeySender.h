#pragma once

#include "Kivro/Platform/Service.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kivro {

// Synthetic key presses into whatever window has the keyboard focus (the paste's Ctrl+V).
class KeySender {
public:
    // Keysyms of the keys sent.
    enum class Key : std::uint32_t { a = 0x61, v = 0x76 };
    enum Modifier : unsigned { control = 1, shift = 2 };

    virtual ~KeySender() = default;

    // Whether the user still holds Ctrl, Alt, Shift or Super (a hot key being released).
    virtual bool modifiersHeld() = 0;
    // Presses the modifiers, taps the key and lets go, in one go; false when the keyboard map has
    // no key for one of them or there is no display.
    virtual bool send(unsigned modifiers, Key key) = 0;
};

namespace Platform {
template <> std::unique_ptr<KeySender> backend::make<KeySender>();
inline KeySender& keySender() {
    return service<KeySender>();
}
inline void setKeySender(std::unique_ptr<KeySender> sender) {
    setService(std::move(sender));
}
} // namespace Platform

} // namespace kivro
