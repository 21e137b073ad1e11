#pragma once

#include "KivroCore/Mascot/AgentActivity.h"

#include <cstdint>

namespace kivro {

// Everything that can happen to the pet. The first nine kinds report a state (with a payload);
// the rest are events. Built with the named constructors: MascotSignal::battery(0.4, false).
class MascotSignal final {
public:
    enum class Kind {
        filesDropped,
        musicPlaying,
        battery,
        userIdle,
        cursorNear,
        cpuLoad,
        agentActivity,
        assistantBusy,
        dictating,
        filesDraggedOut,
        clipboardCopied,
        petted,
        shaken,
        celebrate,
        alert,
        pluggedIn,
        welcomeBack,
        milestone,
        agentDone,
        agentNeedsInput,
        keyPressed,
    };

    static MascotSignal filesDropped(std::int64_t count);
    static MascotSignal musicPlaying(bool playing);
    static MascotSignal battery(double level, bool charging);
    static MascotSignal userIdle(double seconds);
    static MascotSignal cursorNear(bool near);
    static MascotSignal cpuLoad(double load);
    static MascotSignal agentActivity(AgentActivity activity);
    static MascotSignal assistantBusy(bool busy);
    static MascotSignal dictating(bool dictating);
    static MascotSignal filesDraggedOut() { return MascotSignal(Kind::filesDraggedOut); }
    static MascotSignal clipboardCopied() { return MascotSignal(Kind::clipboardCopied); }
    static MascotSignal petted() { return MascotSignal(Kind::petted); }
    static MascotSignal shaken() { return MascotSignal(Kind::shaken); }
    static MascotSignal celebrate() { return MascotSignal(Kind::celebrate); }
    static MascotSignal alert() { return MascotSignal(Kind::alert); }
    static MascotSignal pluggedIn() { return MascotSignal(Kind::pluggedIn); }
    static MascotSignal welcomeBack() { return MascotSignal(Kind::welcomeBack); }
    static MascotSignal milestone() { return MascotSignal(Kind::milestone); }
    static MascotSignal agentDone() { return MascotSignal(Kind::agentDone); }
    static MascotSignal agentNeedsInput() { return MascotSignal(Kind::agentNeedsInput); }
    static MascotSignal keyPressed() { return MascotSignal(Kind::keyPressed); }

    Kind kind() const { return m_kind; }
    // The file count of filesDropped.
    std::int64_t count() const { return m_count; }
    // The Boolean of musicPlaying, cursorNear, assistantBusy and dictating; charging for battery.
    bool flag() const { return m_flag; }
    // The battery level, the idle seconds or the CPU load.
    double value() const { return m_value; }
    AgentActivity activity() const { return m_activity; }

    // Same kind and same payload; a NaN payload equals nothing, not even itself.
    bool operator==(const MascotSignal& other) const;

private:
    explicit MascotSignal(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::int64_t m_count = 0;
    double m_value = 0;
    bool m_flag = false;
    AgentActivity m_activity = AgentActivity::idle;
};

} // namespace kivro
