#pragma once

#include "Kivro/Platform/KeyPresses.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xcb.h>

#include <bitset>

namespace kivro {

// XInput2 raw key presses and releases on the root window, on the connection the special-key
// monitor shares. Only the set of keys held down is kept, to tell a first press from a repeat.
class X11KeyPresses final : public KeyPresses {
    Q_OBJECT
public:
    ~X11KeyPresses() override;

    bool install() override;
    void remove() override;
    bool isInstalled() const override { return m_raw.isOpen(); }

private:
    void handle(std::uint16_t type, const xcb_generic_event_t* event);

    X11RawEvents m_raw;
    std::bitset<256> m_down;
};

} // namespace kivro
