#include "Kivro/Platform/linux/X11KeyPresses.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xinput.h>

namespace kivro {

X11KeyPresses::~X11KeyPresses() {
    remove();
}

bool X11KeyPresses::install() {
    X11Connection* x = X11Connection::shared();
    if (!x || !x->hasXInput2())
        return false;
    if (m_handler)
        return true;
    m_down.reset();
    m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    x->setRawEventInterest(this,
                           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    return true;
}

void X11KeyPresses::remove() {
    if (!m_handler)
        return;
    if (X11Connection* x = X11Connection::shared()) {
        x->removeHandler(m_handler);
        x->setRawEventInterest(this, 0);
    }
    m_handler = 0;
    m_down.reset();
}

void X11KeyPresses::handle(const xcb_generic_event_t* event) {
    X11Connection* x = X11Connection::shared();
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != x->xinputOpcode())
        return;
    if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return;
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    const std::size_t keycode = raw->detail & 0xff;
    if (generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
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
