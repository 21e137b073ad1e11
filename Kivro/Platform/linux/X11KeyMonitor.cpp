#include "Kivro/Platform/linux/X11KeyMonitor.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xinput.h>

namespace kivro {

namespace {
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kIsoLevel3Shift = 0xfe03;
} // namespace

X11KeyMonitor::~X11KeyMonitor() {
    remove();
}

bool X11KeyMonitor::install() {
    X11Connection* x = X11Connection::shared();
    if (!x || !x->hasXInput2())
        return false;
    if (m_handler)
        return true;
    m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    x->setRawEventInterest(this,
                           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    return true;
}

void X11KeyMonitor::remove() {
    if (!m_handler)
        return;
    if (X11Connection* x = X11Connection::shared()) {
        x->removeHandler(m_handler);
        x->setRawEventInterest(this, 0);
    }
    m_handler = 0;
}

bool X11KeyMonitor::isSpecial(std::uint8_t keycode) const {
    const std::uint32_t sym = X11Connection::shared()->keysym(keycode, 0);
    return sym == kAltR || sym == kIsoLevel3Shift;
}

void X11KeyMonitor::handle(const xcb_generic_event_t* event) {
    X11Connection* x = X11Connection::shared();
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != x->xinputOpcode())
        return;
    if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return;
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    const auto keycode = static_cast<std::uint8_t>(raw->detail);
    const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (isSpecial(keycode))
        emit keyEvent(press ? Event::SpecialDown : Event::SpecialUp);
    else if (press || x->isModifierKeycode(keycode))
        emit keyEvent(Event::OtherKey);
}

namespace Platform::backend {
std::unique_ptr<KeyMonitor> makeKeyMonitor() {
    return std::make_unique<X11KeyMonitor>();
}
} // namespace Platform::backend

} // namespace kivro
