#include "Kivro/Base/NotchStatus.h"

#include <algorithm>

namespace kivro {

NotchStatus::NotchStatus(QObject* parent) : QObject(parent) {}

void NotchStatus::setCapturing(bool on) {
    if (m_snapshot.capturing == on)
        return;
    m_snapshot.capturing = on;
    emit capturingChanged();
    emit changed();
}

void NotchStatus::setAgentsWaiting(bool waiting) {
    if (m_snapshot.agentsWaiting == waiting)
        return;
    m_snapshot.agentsWaiting = waiting;
    emit agentsChanged();
    emit changed();
}

void NotchStatus::setAgentsWorking(int count) {
    count = std::max(0, count);
    if (m_snapshot.agentsWorking == count)
        return;
    m_snapshot.agentsWorking = count;
    emit agentsChanged();
    emit changed();
}

void NotchStatus::setFocus(FocusPhase phase, std::optional<double> end) {
    if (m_snapshot.focusPhase == phase && m_snapshot.focusEnd == end)
        return;
    m_snapshot.focusPhase = phase;
    m_snapshot.focusEnd = end;
    emit focusChanged();
    emit changed();
}

void NotchStatus::setMusicPlaying(bool playing) {
    if (m_snapshot.musicPlaying == playing)
        return;
    m_snapshot.musicPlaying = playing;
    emit musicChanged();
    emit changed();
}

void NotchStatus::setShelfCount(int count) {
    count = std::max(0, count);
    if (m_snapshot.shelfCount == count)
        return;
    m_snapshot.shelfCount = count;
    emit shelfChanged();
    emit changed();
}

void NotchStatus::setKeepAwake(bool on) {
    if (m_snapshot.keepAwake == on)
        return;
    m_snapshot.keepAwake = on;
    emit keepAwakeChanged();
    emit changed();
}

void NotchStatus::setChatUnread(bool unread) {
    if (m_snapshot.chatUnread == unread)
        return;
    m_snapshot.chatUnread = unread;
    emit chatUnreadChanged();
    emit changed();
}

} // namespace kivro
