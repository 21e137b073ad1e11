#pragma once

// The weekly meeting of CalendarFixtures.h as the user meets it in the app, whatever calendar it
// comes from: the coming events, the home card's words, the calendar's 5-minute nudge and the
// routines' meeting nudge at each moment around one of its starts. For tests that link the app.

#include "CalendarFixtures.h"
#include "TestEnv.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/Routines.h"
#include "KivroCore/Calendar/CalendarReader.h"
#include "KivroCore/Support/Calendar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace kivro::test::calendar {

// Everything a user sees of the meeting at one moment.
struct Seen {
    QStringList ids;
    EventCard::State card = EventCard::State::invitation;
    QString cardTitle;
    QString cardTime;
    // The calendar's nudge: its label, when it came at this moment.
    std::optional<QString> nudge;
    // The routines' meeting nudges that came at this moment.
    QStringList meetingNudges;

    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "ids " << seen.ids.join(',').toStdString() << ", card " << static_cast<int>(seen.card) << " '"
         << seen.cardTitle.toStdString() << "' '" << seen.cardTime.toStdString() << "', nudge '"
         << seen.nudge.value_or("none").toStdString() << "', meeting nudges '"
         << seen.meetingNudges.join('|').toStdString() << "'";
}

// What the user should see at `moment` seconds from a start at `start`, with the clock times the
// user's zone shows.
inline Seen expectedAt(double moment, double start, const Calendar& userClock) {
    auto clock = [&](double unix) {
        const Calendar::Components c = userClock.components(dates::fromUnixSeconds(unix));
        return EventCard::shortTime(QTime(c.hour, c.minute));
    };
    Seen seen;
    if (moment >= kAtEnd) {
        seen.card = EventCard::State::nothing;
        return seen;
    }
    seen.ids = {"sync@" + QString::fromStdString(shortestSeconds(start))};
    seen.card = EventCard::State::next;
    seen.cardTitle = "Weekly sync";
    const QString range = clock(start) + QStringLiteral(" \u2013 ") + clock(start + 1800);
    if (moment == kBeforeStart)
        seen.cardTime = QStringLiteral("In 20 min \u00b7 ") + range;
    else if (moment == kJustBefore)
        seen.cardTime = QStringLiteral("In 5 min \u00b7 ") + range;
    else
        seen.cardTime = QStringLiteral("Now \u00b7 until ") + clock(start + 1800);
    if (moment == kJustBefore) {
        seen.nudge = "5m";
        seen.meetingNudges = {QStringLiteral("Weekly sync starts at ") + clock(start)};
    }
    return seen;
}

// Walks the moments of `c` in order, in the user's zone, with a model whose calendars `addSource`
// gives (holding weeklySync() of the meeting's zone) once `loaded` says they can be read.
inline void checkMoments(
    const ZoneSeason& c, const std::function<void(CalendarModel::Environment&)>& addSource,
    const std::function<bool()>& loaded = [] { return true; }) {
    SCOPED_TRACE(c.name);
    const ProcessZone zone(c.userZone);
    const Calendar userClock(c.userZone);
    const Calendar meetingClock(c.meetingZone.empty() ? c.userZone : c.meetingZone);
    const double start = dates::unixSeconds(*meetingClock.date(c.year, c.month, c.day, 10, 0));
    Settings settings(makeTempDir(c.name) / "settings.json");
    HUDModel hud;
    ChatModel chat;
    TimePoint now;
    int alerts = 0;

    // The zone of floating times is the process's, as in the app.
    CalendarModel::Environment env;
    env.now = [&] { return now; };
    // The user allowed the desktop's calendars once.
    settings.set(Keys::calendarAllowed, true);
    env.settings = &settings;
    env.hud = &hud;
    addSource(env);
    now = dates::fromUnixSeconds(start + kMoments[0]);
    CalendarModel model(std::move(env));
    ASSERT_TRUE(QTest::qWaitFor(loaded, 60000)) << "the calendar never arrived";
    QObject::connect(&model, &CalendarModel::petSignal, [&](const MascotSignal& s) {
        if (s == MascotSignal::alert())
            ++alerts;
    });

    Routines::Environment routinesEnv;
    routinesEnv.now = [&] { return now; };
    routinesEnv.settings = &settings;
    routinesEnv.chat = &chat;
    routinesEnv.events = [&] { return model.events(); };
    Routines routines(std::move(routinesEnv));

    for (double moment : kMoments) {
        SCOPED_TRACE(moment);
        now = dates::fromUnixSeconds(start + moment);
        QSignalSpy reloaded(&model, &CalendarModel::reloaded);
        const int alertsBefore = alerts;
        hud.hideNow();
        if (model.isStarted())
            model.reload();
        else
            model.begin();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reloaded.isEmpty() && !model.isReloading(); }, 30000));

        Seen seen;
        for (const CalendarModel::Event& e : model.events())
            seen.ids << e.id;
        const EventCard card(model, settings, [&] { return now; });
        seen.card = card.state();
        seen.cardTitle = card.titleText();
        seen.cardTime = card.timeText();
        if (alerts > alertsBefore && hud.current())
            seen.nudge = hud.current()->label;
        const std::size_t notesBefore = chat.messages().size();
        routines.tick();
        for (std::size_t i = notesBefore; i < chat.messages().size(); ++i)
            seen.meetingNudges << chat.messages()[i].text;

        Seen expected = expectedAt(moment, start, userClock);
        if (expected.card == EventCard::State::nothing) {
            // The card keeps its last words on the page it no longer shows.
            seen.cardTitle.clear();
            seen.cardTime.clear();
        }
        EXPECT_EQ(seen, expected);
    }
}

} // namespace kivro::test::calendar
