#include "Kivro/Media/KeepAwake.h"

#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Platform/DisplaySleep.h"

namespace kivro {

KeepAwake::KeepAwake(NotchStatus& status, QObject* parent) : QObject(parent), m_status(status) {
    m_status.setKeepAwake(m_on);
}

void KeepAwake::set(bool on) {
    if (on == m_on)
        return;
    if (on) {
        // A refused hold leaves the switch off; nothing else is reported.
        if (!Platform::displaySleep().inhibit())
            return;
    } else {
        Platform::displaySleep().release();
    }
    m_on = on;
    m_status.setKeepAwake(m_on);
    emit isOnChanged(m_on);
}

} // namespace kivro
