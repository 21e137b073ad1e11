#include "KivroCore/Mascot/MascotSignal.h"

namespace kivro {

MascotSignal MascotSignal::filesDropped(std::int64_t count) {
    MascotSignal s(Kind::filesDropped);
    s.m_count = count;
    return s;
}

MascotSignal MascotSignal::musicPlaying(bool playing) {
    MascotSignal s(Kind::musicPlaying);
    s.m_flag = playing;
    return s;
}

MascotSignal MascotSignal::battery(double level, bool charging) {
    MascotSignal s(Kind::battery);
    s.m_value = level;
    s.m_flag = charging;
    return s;
}

MascotSignal MascotSignal::userIdle(double seconds) {
    MascotSignal s(Kind::userIdle);
    s.m_value = seconds;
    return s;
}

MascotSignal MascotSignal::cursorNear(bool near) {
    MascotSignal s(Kind::cursorNear);
    s.m_flag = near;
    return s;
}

MascotSignal MascotSignal::cpuLoad(double load) {
    MascotSignal s(Kind::cpuLoad);
    s.m_value = load;
    return s;
}

MascotSignal MascotSignal::agentActivity(AgentActivity activity) {
    MascotSignal s(Kind::agentActivity);
    s.m_activity = activity;
    return s;
}

MascotSignal MascotSignal::assistantBusy(bool busy) {
    MascotSignal s(Kind::assistantBusy);
    s.m_flag = busy;
    return s;
}

MascotSignal MascotSignal::dictating(bool dictating) {
    MascotSignal s(Kind::dictating);
    s.m_flag = dictating;
    return s;
}

bool MascotSignal::operator==(const MascotSignal& other) const {
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::filesDropped:
        return m_count == other.m_count;
    case Kind::musicPlaying:
    case Kind::cursorNear:
    case Kind::assistantBusy:
    case Kind::dictating:
        return m_flag == other.m_flag;
    case Kind::battery:
        return m_value == other.m_value && m_flag == other.m_flag;
    case Kind::userIdle:
    case Kind::cpuLoad:
        return m_value == other.m_value;
    case Kind::agentActivity:
        return m_activity == other.m_activity;
    default:
        return true;
    }
}

} // namespace kivro
