#include "Kivro/Platform/linux/X11PointerMonitor.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <QCursor>

#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace kivro {

X11PointerMonitor::~X11PointerMonitor() {
    if (X11Connection* x = X11Connection::shared(); x && m_selectionHandler)
        x->removeHandler(m_selectionHandler);
}

bool X11PointerMonitor::start() {
    if (m_raw.isOpen())
        return true;
    if (!m_raw.open(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                        XCB_INPUT_XI_EVENT_MASK_RAW_MOTION,
                    [this](std::uint16_t type, const xcb_generic_event_t* event) { handleRaw(type, event); }))
        return false;
    X11Connection* x = X11Connection::shared();
    connect(x, &X11Connection::batchEnded, this, &X11PointerMonitor::flushMotion);
    if (const auto first = x->xfixesFirstEvent()) {
        m_dndSelection = x->atom("XdndSelection");
        m_selectionHandler = x->addHandler(
            [this, notifyType = *first + XCB_XFIXES_SELECTION_NOTIFY](const xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != notifyType)
                    return;
                const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
                if (notify->selection == m_dndSelection)
                    ++m_dragCount;
            });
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

void X11PointerMonitor::handleRaw(std::uint16_t type, const xcb_generic_event_t* event) {
    switch (type) {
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
        m_leftDown = type == XCB_INPUT_RAW_BUTTON_PRESS;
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
