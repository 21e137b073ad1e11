#include "KivroCore/Mascot/MascotBrain.h"

#include "KivroCore/Mascot/Counters.h"

#include <algorithm>
#include <cmath>

namespace kivro {

void MascotBrain::react(Mood mood, double seconds, TimePoint now) {
    reaction = mood;
    reactionUntil = now + std::chrono::duration<double>(seconds);
}

void MascotBrain::playfully(Mood mood, double seconds, TimePoint now) {
    if (!quiet)
        react(mood, seconds, now);
}

bool MascotBrain::handle(const MascotSignal& signal, TimePoint now) {
    using Kind = MascotSignal::Kind;
    const std::int64_t levelBefore = stats.level();

    switch (signal.kind()) {
    case Kind::filesDropped: {
        std::int64_t n = signal.count();
        if (n < 1)
            return false;
        stats.filesKivroed = counters::add(stats.filesKivroed, n);
        stats.xp = counters::add(stats.xp, 2 * std::min<std::int64_t>(n, 5));
        react(Mood::eating, 1.2, now);
        break;
    }
    case Kind::musicPlaying:
        if (signal.flag() && !musicPlaying) {
            stats.songs = counters::add(stats.songs, 1);
            stats.xp = counters::add(stats.xp, 1);
        }
        musicPlaying = signal.flag();
        break;
    case Kind::battery:
        batteryLow = !signal.flag() && signal.value() < lowBattery;
        break;
    case Kind::userIdle:
        // Negative and NaN both fail this test.
        idleSeconds = signal.value() >= 0 ? signal.value() : 0;
        break;
    case Kind::cursorNear:
        cursorNear = signal.flag();
        break;
    case Kind::cpuLoad:
        cpuHot = signal.value() >= hotCPU;
        break;
    case Kind::agentActivity:
        agentActivity = signal.activity();
        break;
    case Kind::assistantBusy:
        assistantBusy = signal.flag();
        if (assistantBusy)
            idleSeconds = 0;
        break;
    case Kind::dictating:
        dictating = signal.flag();
        if (dictating) {
            idleSeconds = 0;
            reaction.reset();
        }
        break;
    case Kind::filesDraggedOut:
        stats.burps = counters::add(stats.burps, 1);
        stats.xp = counters::add(stats.xp, 1);
        react(Mood::burping, 0.9, now);
        break;
    case Kind::clipboardCopied:
        playfully(Mood::curious, 0.8, now);
        break;
    case Kind::petted:
        stats.pets = counters::add(stats.pets, 1);
        stats.xp = counters::add(stats.xp, 1);
        react(Mood::love, 1.6, now);
        break;
    case Kind::shaken:
        playfully(Mood::dizzy, 2.0, now);
        break;
    case Kind::celebrate:
        playfully(Mood::celebrating, 2.5, now);
        break;
    case Kind::alert:
        react(Mood::alert, 3.0, now);
        break;
    case Kind::pluggedIn:
        playfully(Mood::happy, 1.5, now);
        break;
    case Kind::welcomeBack:
        idleSeconds = 0;
        playfully(Mood::happy, 1.8, now);
        break;
    case Kind::milestone:
        react(Mood::celebrating, 3.0, now);
        break;
    case Kind::agentDone:
        stats.agentTasks = counters::add(stats.agentTasks, 1);
        stats.xp = counters::add(stats.xp, 2);
        react(Mood::celebrating, 2.5, now);
        break;
    case Kind::agentNeedsInput:
        react(Mood::alert, 6.0, now);
        break;
    case Kind::keyPressed:
        idleSeconds = 0;
        // Typing never cuts another live reaction short; it only keeps its own going.
        if (!isReacting(now) || reaction == Mood::typing)
            playfully(Mood::typing, 0.8, now);
        break;
    }

    if (stats.level() > levelBefore) {
        react(Mood::celebrating, 3.0, now);
        return true;
    }
    return false;
}

Mood MascotBrain::mood(TimePoint at) const {
    if (isReacting(at))
        return *reaction;
    if (dictating)
        return Mood::listening;
    if (assistantBusy)
        return Mood::thinking;
    if (agentActivity == AgentActivity::coding)
        return Mood::working;
    if (agentActivity == AgentActivity::thinking)
        return Mood::thinking;
    if (idleSeconds >= sleepAfter)
        return Mood::sleeping;
    if (musicPlaying && !quiet)
        return Mood::dancing;
    if (cpuHot)
        return Mood::sweaty;
    if (batteryLow)
        return Mood::sleepy;
    if (cursorNear)
        return Mood::curious;
    return Mood::idle;
}

std::optional<TimePoint> MascotBrain::nextChange(TimePoint after) const {
    if (isReacting(after))
        return reactionUntil;
    return std::nullopt;
}

std::optional<std::int64_t> MascotBrain::milestone(std::int64_t from, std::int64_t to) {
    std::optional<std::int64_t> found;
    for (std::int64_t m : milestones)
        if (from < m && m <= to)
            found = m;
    return found;
}

} // namespace kivro
