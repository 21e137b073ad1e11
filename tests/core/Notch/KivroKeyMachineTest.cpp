#include "KivroCore/Notch/KivroKeyMachine.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace kivro;

namespace {

using Event = KivroKeyEvent;
using Action = KivroKeyAction;

// What the machine looks like from outside after a step.
enum class After { idle, pending, holding };

struct Step {
    Event event;
    std::optional<Action> action;
    After after;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

std::string describe(const std::optional<Action>& action) {
    if (!action)
        return "nothing";
    switch (action->kind()) {
    case Action::Kind::holdBegan:
        return action->locked() ? "holdBegan(locked)" : "holdBegan";
    case Action::Kind::tap:
        return "tap";
    case Action::Kind::doubleTap:
        return "doubleTap";
    case Action::Kind::holdEnded:
        return "holdEnded";
    case Action::Kind::cancelled:
        return "cancelled";
    }
    return "?";
}

const std::optional<Action> none;

class KeyGestures : public ::testing::TestWithParam<Sequence> {};

TEST_P(KeyGestures, ReadFromTimedEvents) {
    KivroKeyMachine machine;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++) + " at " + std::to_string(step.event.time));
        EXPECT_EQ(describe(machine.handle(step.event)), describe(step.action));
        EXPECT_EQ(machine.needsTicks(), step.after == After::pending);
        EXPECT_EQ(machine.isHolding(), step.after == After::holding);
    }
}

// Times are chosen so that the boundary cases land on exactly 0.35 s and 0.3 s in binary floating
// point (for example a release at 0 and a second press at 0.3).
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyGestures,
    ::testing::Values(
        Sequence{"tap_reported_once_the_window_has_passed",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::tick(0.35), none, After::pending},
                  {Event::tick(0.41), Action::tap(), After::idle},
                  {Event::tick(0.50), none, After::idle}}},
        Sequence{"tap_not_reported_by_a_tick_exactly_at_the_window",
                 {{Event::down(-0.1), none, After::pending},
                  {Event::up(0.0), none, After::pending},
                  {Event::tick(0.3), none, After::pending},
                  {Event::tick(0.30001), Action::tap(), After::idle}}},
        Sequence{"double_tap",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::down(0.30), none, After::pending},
                  {Event::up(0.40), Action::doubleTap(), After::idle}}},
        Sequence{"second_press_exactly_at_the_window_is_a_double_tap",
                 {{Event::down(-0.1), none, After::pending},
                  {Event::up(0.0), none, After::pending},
                  {Event::down(0.3), none, After::pending},
                  {Event::up(0.35), Action::doubleTap(), After::idle}}},
        Sequence{"late_second_press_reports_the_tap_and_starts_afresh",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::down(0.45), Action::tap(), After::pending},
                  {Event::tick(0.79), none, After::pending},
                  {Event::tick(0.80), Action::holdBegan(false), After::holding},
                  {Event::up(1.00), Action::holdEnded(), After::idle}}},
        Sequence{"hold",
                 {{Event::down(0.00), none, After::pending},
                  {Event::tick(0.30), none, After::pending},
                  {Event::tick(0.40), Action::holdBegan(false), After::holding},
                  {Event::tick(0.50), none, After::holding},
                  {Event::up(2.00), Action::holdEnded(), After::idle}}},
        Sequence{"hold_begins_exactly_at_the_threshold",
                 {{Event::down(0.0), none, After::pending},
                  {Event::tick(0.3499), none, After::pending},
                  {Event::tick(0.35), Action::holdBegan(false), After::holding},
                  {Event::up(0.5), Action::holdEnded(), After::idle}}},
        Sequence{"locked_hold_ignores_other_keys",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::down(0.20), none, After::pending},
                  {Event::tick(0.60), Action::holdBegan(true), After::holding},
                  {Event::otherKey(0.70), none, After::holding},
                  {Event::down(0.80), none, After::holding},
                  {Event::up(0.90), Action::holdEnded(), After::idle}}},
        Sequence{"long_press_without_ticks_ends_as_a_hold",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.50), Action::holdEnded(), After::idle}}},
        Sequence{"release_exactly_at_the_threshold_ends_as_a_hold",
                 {{Event::down(0.0), none, After::pending},
                  {Event::up(0.35), Action::holdEnded(), After::idle}}},
        Sequence{"other_key_during_a_press_cancels",
                 {{Event::down(0.00), none, After::pending},
                  {Event::otherKey(0.05), Action::cancelled(), After::idle},
                  {Event::up(0.10), none, After::idle},
                  {Event::tick(0.50), none, After::idle}}},
        Sequence{"other_key_during_a_second_press_cancels",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::down(0.20), none, After::pending},
                  {Event::otherKey(0.25), Action::cancelled(), After::idle}}},
        Sequence{"other_key_after_a_release_confirms_the_tap",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::otherKey(0.20), Action::tap(), After::idle}}},
        Sequence{"idle_ignores_everything_but_a_press",
                 {{Event::up(0.00), none, After::idle},
                  {Event::tick(0.10), none, After::idle},
                  {Event::otherKey(0.20), none, After::idle}}},
        Sequence{"repeated_press_keeps_the_first_press_time",
                 {{Event::down(0.00), none, After::pending},
                  {Event::down(0.20), none, After::pending},
                  {Event::tick(0.35), Action::holdBegan(false), After::holding}}},
        Sequence{"repeated_second_press_keeps_its_time",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::down(0.20), none, After::pending},
                  {Event::down(0.40), none, After::pending},
                  {Event::up(0.50), Action::doubleTap(), After::idle}}},
        Sequence{"stray_release_while_waiting_keeps_the_release_time",
                 {{Event::down(0.00), none, After::pending},
                  {Event::up(0.10), none, After::pending},
                  {Event::up(0.20), none, After::pending},
                  {Event::down(0.45), Action::tap(), After::pending}}}));
// clang-format on

TEST(KeyGestures, FollowTheirTuning) {
    KivroKeyMachine machine;
    machine.holdThreshold = 1.0;
    machine.doubleTapWindow = 0.5;
    EXPECT_EQ(machine.handle(Event::down(0)), none);
    EXPECT_EQ(machine.handle(Event::tick(0.9)), none);
    EXPECT_EQ(machine.handle(Event::up(0.95)), none);  // still a tap at this threshold
    EXPECT_EQ(machine.handle(Event::down(1.4)), none); // within the wider window
    EXPECT_EQ(machine.handle(Event::up(1.5)), Action::doubleTap());
}

TEST(KeyActions, CompareByKindAndLockedFlag) {
    EXPECT_EQ(Action::holdBegan(true), Action::holdBegan(true));
    EXPECT_NE(Action::holdBegan(true), Action::holdBegan(false));
    EXPECT_NE(Action::tap(), Action::doubleTap());
    EXPECT_EQ(Event::down(0.5), Event::down(0.5));
    EXPECT_NE(Event::down(0.5), Event::up(0.5));
    EXPECT_NE(Event::tick(0.5), Event::tick(0.6));
}

} // namespace
