#include "Kivro/Media/KeepAwake.h"

#include "Kivro/Platform/DisplaySleep.h"

namespace kivro {

KeepAwake::KeepAwake(QObject* parent) : QObject(parent) {}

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
    emit isOnChanged(m_on);
}

} // namespace kivro
