#pragma once

#include "Kivro/Platform/KeyMonitor.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xcb.h>

#include <bitset>

namespace kivro {

// XInput2 raw key events on the root window. The special key's key codes follow the keyboard
// layout (`KivroKeyLayout`) and are read again whenever the keyboard map changes; of every other
// key only "a key was pressed" (or, for a modifier, "a modifier changed") is passed on.
class X11KeyMonitor final : public KeyMonitor {
    Q_OBJECT
public:
    X11KeyMonitor();
    ~X11KeyMonitor() override;

    bool install() override;
    void remove() override;
    bool isInstalled() const override { return m_raw.isOpen(); }
    SpecialKey specialKey() const override { return m_specialKey; }

private:
    void readLayout();
    void handle(std::uint16_t type, const xcb_generic_event_t* event);

    X11RawEvents m_raw;
    SpecialKey m_specialKey = SpecialKey::rightAlt;
    std::bitset<256> m_special;
};

} // namespace kivro
