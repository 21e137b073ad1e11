#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>
#include <QPointF>

#include <cstdint>
#include <memory>

namespace kivro {

// Watches the pointer whichever app is in front: the left button and movement. Movements that
// arrive together are reported once.
class PointerMonitor : public QObject {
    Q_OBJECT
public:
    enum class Event { LeftDown, LeftUp, Moved, LeftDragged };
    Q_ENUM(Event)

    using QObject::QObject;

    // Starts watching; false when the desktop does not let us. Idempotent.
    virtual bool start() = 0;
    // Where the pointer is now, in global Qt coordinates.
    virtual QPointF position() const = 0;
    // Grows each time some program starts a drag-and-drop.
    virtual std::uint64_t dragChangeCount() const = 0;

signals:
    void pointerEvent(kivro::PointerMonitor::Event event);
};

namespace Platform {
template <> std::unique_ptr<PointerMonitor> backend::make<PointerMonitor>();
inline PointerMonitor& pointerMonitor() {
    return service<PointerMonitor>();
}
inline void setPointerMonitor(std::unique_ptr<PointerMonitor> monitor) {
    setService(std::move(monitor));
}
} // namespace Platform

} // namespace kivro
