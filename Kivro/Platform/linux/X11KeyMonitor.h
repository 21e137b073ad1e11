#pragma once

#include "Kivro/Platform/KeyMonitor.h"

#include <xcb/xcb.h>

namespace kivro {

// XInput2 raw key events on the root window. The special key is the key whose first keysym is
// Alt_R or ISO_Level3_Shift; of every other key only "a key was pressed" (or, for a modifier,
// "a modifier changed") is passed on.
class X11KeyMonitor final : public KeyMonitor {
    Q_OBJECT
public:
    ~X11KeyMonitor() override;

    bool install() override;
    void remove() override;
    bool isInstalled() const override { return m_handler != 0; }

private:
    void handle(const xcb_generic_event_t* event);
    bool isSpecial(std::uint8_t keycode) const;

    int m_handler = 0;
};

} // namespace kivro
