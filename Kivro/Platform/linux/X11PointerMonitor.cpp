#include "Kivro/Platform/linux/X11PointerMonitor.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <QCursor>

#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace kivro {

X11PointerMonitor::~X11PointerMonitor() {
    if (X11Connection* x = X11Connection::shared(); x && m_handler) {
        x->removeHandler(m_handler);
        x->setRawEventInterest(this, 0);
    }
}

bool X11PointerMonitor::start() {
    X11Connection* x = X11Connection::shared();
    if (!x || !x->hasXInput2())
        return false;
    if (m_handler)
        return true;
    m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    connect(x, &X11Connection::batchEnded, this, &X11PointerMonitor::flushMotion);
    x->setRawEventInterest(this, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                     XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                     XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    if (x->xfixesFirstEvent()) {
        m_dndSelection = x->atom("XdndSelection");
        xcb_xfixes_select_selection_input(x->connection(), x->root(), m_dndSelection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        x->flush();
    }
    return true;
}

QPointF X11PointerMonitor::position() const {
    return QCursor::pos();
}

void X11PointerMonitor::flushMotion() {
    if (!m_pendingMotion)
        return;
    m_pendingMotion = false;
    emit pointerEvent(m_leftDown ? Event::LeftDragged : Event::Moved);
}

void X11PointerMonitor::handle(const xcb_generic_event_t* event) {
    X11Connection* x = X11Connection::shared();
    const std::uint8_t type = event->response_type & 0x7f;
    if (x->xfixesFirstEvent() && type == *x->xfixesFirstEvent() + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == m_dndSelection)
            ++m_dragCount;
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != x->xinputOpcode())
        return;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        m_pendingMotion = true;
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        if (raw->detail != 1)
            break;
        // Keep the order: what moved before the button changed is reported first.
        flushMotion();
        m_leftDown = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        emit pointerEvent(m_leftDown ? Event::LeftDown : Event::LeftUp);
        break;
    }
    default:
        break;
    }
}

namespace Platform::backend {
template <> std::unique_ptr<PointerMonitor> make<PointerMonitor>() {
    return std::make_unique<X11PointerMonitor>();
}
} // namespace Platform::backend

} // namespace kivro
