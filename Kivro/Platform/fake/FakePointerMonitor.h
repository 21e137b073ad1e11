#pragma once

#include "Kivro/Platform/PointerMonitor.h"

namespace kivro {

class FakePointerMonitor final : public PointerMonitor {
    Q_OBJECT
public:
    bool start() override { return true; }
    QPointF position() const override { return m_position; }
    std::uint64_t dragChangeCount() const override { return m_dragCount; }

    // Moves the pointer without telling anyone (as between two events).
    void place(QPointF at) { m_position = at; }
    void beginDrag() { ++m_dragCount; }
    // Moves the pointer and reports the movement (a drag while the left button is down).
    void moveTo(QPointF at) {
        m_position = at;
        emit pointerEvent(m_leftDown ? Event::LeftDragged : Event::Moved);
    }
    void press(QPointF at) {
        m_position = at;
        m_leftDown = true;
        emit pointerEvent(Event::LeftDown);
    }
    void release() {
        m_leftDown = false;
        emit pointerEvent(Event::LeftUp);
    }

private:
    bool m_leftDown = false;
    QPointF m_position;
    std::uint64_t m_dragCount = 0;
};

} // namespace kivro
