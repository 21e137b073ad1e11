#pragma once

#include "Kivro/Platform/PointerMonitor.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xcb.h>

namespace kivro {

// XInput2 raw button and motion events on the root window, the movements of one batch of events
// reported once; drags are counted from XFixes notices that the drag-and-drop selection changed
// owner.
class X11PointerMonitor final : public PointerMonitor {
    Q_OBJECT
public:
    ~X11PointerMonitor() override;

    bool start() override;
    QPointF position() const override;
    std::uint64_t dragChangeCount() const override { return m_dragCount; }

private:
    void handleRaw(std::uint16_t type, const xcb_generic_event_t* event);
    void flushMotion();

    X11RawEvents m_raw;
    int m_selectionHandler = 0;
    bool m_leftDown = false;
    bool m_pendingMotion = false;
    std::uint32_t m_dndSelection = 0;
    std::uint64_t m_dragCount = 0;
};

} // namespace kivro
