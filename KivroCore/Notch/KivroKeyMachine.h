#pragma once

#include <optional>

namespace kivro {

// One timed event of the special key, all times in seconds from one monotonic clock.
struct KivroKeyEvent {
    enum class Kind { down, up, otherKey, tick };

    Kind kind = Kind::tick;
    double time = 0;

    static constexpr KivroKeyEvent down(double t) { return {Kind::down, t}; }
    static constexpr KivroKeyEvent up(double t) { return {Kind::up, t}; }
    // Any other key or modifier changed while the machine listens.
    static constexpr KivroKeyEvent otherKey(double t) { return {Kind::otherKey, t}; }
    static constexpr KivroKeyEvent tick(double t) { return {Kind::tick, t}; }

    bool operator==(const KivroKeyEvent&) const = default;
};

// A gesture read from the key.
class KivroKeyAction {
public:
    enum class Kind { holdBegan, tap, doubleTap, holdEnded, cancelled };

    // `locked`: the hold followed a tap at once.
    static constexpr KivroKeyAction holdBegan(bool locked) { return {Kind::holdBegan, locked}; }
    static constexpr KivroKeyAction tap() { return {Kind::tap, false}; }
    static constexpr KivroKeyAction doubleTap() { return {Kind::doubleTap, false}; }
    static constexpr KivroKeyAction holdEnded() { return {Kind::holdEnded, false}; }
    static constexpr KivroKeyAction cancelled() { return {Kind::cancelled, false}; }

    constexpr Kind kind() const { return m_kind; }
    // Only ever true for a locked holdBegan.
    constexpr bool locked() const { return m_locked; }

    bool operator==(const KivroKeyAction&) const = default;

private:
    constexpr KivroKeyAction(Kind kind, bool locked) : m_kind(kind), m_locked(locked) {}

    Kind m_kind;
    bool m_locked;
};

// Turns the special key's press and release times into taps, double taps, holds and locked holds.
// Knows nothing of keyboards or timers: its owner feeds it events and, while `needsTicks()`, a
// periodic tick, and carries out the actions it returns.
class KivroKeyMachine {
public:
    // How long a press must last to become a hold (inclusive).
    double holdThreshold = 0.35;
    // How soon after a release a second press still counts as the second tap (inclusive).
    double doubleTapWindow = 0.3;

    std::optional<KivroKeyAction> handle(const KivroKeyEvent& event);

    // True while a gesture is undecided and only the passing of time can decide it.
    bool needsTicks() const;
    bool isHolding() const;

private:
    enum class State { idle, down, awaitingSecond, secondDown, holding };

    std::optional<KivroKeyAction> moveTo(State state, double since, std::optional<KivroKeyAction> action);

    State m_state = State::idle;
    // When the current state began; meaningless in idle and holding.
    double m_since = 0;
};

} // namespace kivro
