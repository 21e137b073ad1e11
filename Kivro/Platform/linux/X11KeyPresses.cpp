#include "Kivro/Platform/linux/X11KeyPresses.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xinput.h>

namespace kivro {

X11KeyPresses::~X11KeyPresses() {
    remove();
}

bool X11KeyPresses::install() {
    if (m_raw.isOpen())
        return true;
    m_down.reset();
    return m_raw.open(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE,
                      [this](std::uint16_t type, const xcb_generic_event_t* event) { handle(type, event); });
}

void X11KeyPresses::remove() {
    m_raw.close();
    m_down.reset();
}

void X11KeyPresses::handle(std::uint16_t type, const xcb_generic_event_t* event) {
    if (type != XCB_INPUT_RAW_KEY_PRESS && type != XCB_INPUT_RAW_KEY_RELEASE)
        return;
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    const std::size_t keycode = raw->detail & 0xff;
    if (type == XCB_INPUT_RAW_KEY_RELEASE) {
        m_down.reset(keycode);
        return;
    }
    if (m_down.test(keycode))
        return;
    m_down.set(keycode);
    emit pressed();
}

namespace Platform::backend {
template <> std::unique_ptr<KeyPresses> make<KeyPresses>() {
    return std::make_unique<X11KeyPresses>();
}
} // namespace Platform::backend

} // namespace kivro
