#pragma once

#include "Kivro/Platform/KeySender.h"

namespace kivro {

// XTest key presses on the process's X connection, keycodes looked up in the current keyboard map.
class X11KeySender final : public KeySender {
public:
    bool modifiersHeld() override;
    bool send(unsigned modifiers, Key key) override;
};

} // namespace kivro
