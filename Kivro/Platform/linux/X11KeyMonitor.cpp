#include "Kivro/Platform/linux/X11KeyMonitor.h"

#include "Kivro/Platform/linux/X11Connection.h"
#include "KivroCore/Notch/KivroKeyLayout.h"

#include <xcb/xinput.h>

namespace kivro {

X11KeyMonitor::X11KeyMonitor() {
    readLayout();
    if (X11Connection* x = X11Connection::shared())
        connect(x, &X11Connection::keyboardMappingChanged, this, &X11KeyMonitor::readLayout);
}

X11KeyMonitor::~X11KeyMonitor() {
    remove();
}

bool X11KeyMonitor::install() {
    return m_raw.open(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE,
                      [this](std::uint16_t type, const xcb_generic_event_t* event) { handle(type, event); });
}

void X11KeyMonitor::remove() {
    m_raw.close();
}

void X11KeyMonitor::readLayout() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    const KivroKeyLayout layout =
        KivroKeyLayout::of([x](std::uint8_t keycode, int column) { return x->keysym(keycode, column); });
    m_special.reset();
    for (std::uint8_t code : layout.keycodes)
        m_special.set(code);
    const SpecialKey key = layout.rightAltIsAltGr ? SpecialKey::rightCtrl : SpecialKey::rightAlt;
    if (key == m_specialKey)
        return;
    m_specialKey = key;
    emit specialKeyChanged();
}

void X11KeyMonitor::handle(std::uint16_t type, const xcb_generic_event_t* event) {
    if (type != XCB_INPUT_RAW_KEY_PRESS && type != XCB_INPUT_RAW_KEY_RELEASE)
        return;
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    const auto keycode = static_cast<std::uint8_t>(raw->detail);
    const bool press = type == XCB_INPUT_RAW_KEY_PRESS;
    if (m_special.test(keycode))
        emit keyEvent(press ? Event::SpecialDown : Event::SpecialUp);
    else if (press || X11Connection::shared()->isModifierKeycode(keycode))
        emit keyEvent(Event::OtherKey);
}

namespace Platform::backend {
template <> std::unique_ptr<KeyMonitor> make<KeyMonitor>() {
    return std::make_unique<X11KeyMonitor>();
}
} // namespace Platform::backend

} // namespace kivro
