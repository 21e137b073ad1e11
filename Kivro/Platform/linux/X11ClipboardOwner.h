#pragma once

#include "Kivro/Platform/ClipboardOwner.h"

#include <xcb/xcb.h>

namespace kivro {

// Asks the CLIPBOARD owner for its TARGETS on a connection of our own and waits for the answer
// with a deadline, unlike a toolkit's clipboard, which waits seconds. The owner's app is what its
// window tells, else what its client leader (the window every toolkit names for the whole
// program) tells: toolkits often own the clipboard with a hidden window of their own.
class X11ClipboardOwner final : public ClipboardOwner {
public:
    X11ClipboardOwner();
    ~X11ClipboardOwner() override;
    bool answers(double seconds) override;
    std::optional<RunningApp> app() override;

private:
    xcb_window_t owner();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0, m_targets = 0, m_property = 0;
};

} // namespace kivro
