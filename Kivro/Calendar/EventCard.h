#pragma once

#include "Kivro/Calendar/CalendarModel.h"

#include <QTime>
#include <QTimer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace kivro {

class ElidedLabel;
class PillButton;
class Settings;
class SymbolImage;

// The home tab's calendar card, one line 50 high: the next event with its time and Join, or that
// nothing else is coming, or an invitation to allow the calendar.
class EventCard final : public QWidget {
    Q_OBJECT
public:
    enum class State { next, nothing, invitation };

    static constexpr int kHeight = 50;
    static constexpr int kTickMilliseconds = 30'000;

    EventCard(CalendarModel& calendar, Settings& settings, std::function<TimePoint()> now = dates::now,
              QWidget* parent = nullptr);

    // "In 7 min · 10:00 – 10:30", "Today · …", "Tomorrow · …", a date and time further ahead, or
    // "Now · until 10:30" once started; times in the locale's short style.
    static QString when(const CalendarModel::Event& event, TimePoint now);
    // A time in the locale's short style, without seconds.
    static QString shortTime(QTime time);

    State state() const { return m_state; }
    QString titleText() const;
    QString timeText() const;
    // The line naming a skipped calendar, as shown under the next event or "nothing"; empty when
    // there is none or the card invites.
    QString skippedText() const;
    PillButton* joinButton() const { return m_join; }
    PillButton* allowButton() const { return m_allow; }

signals:
    // Join was pressed: the link about to be opened.
    void joinRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    CalendarModel& m_calendar;
    Settings& m_settings;
    std::function<TimePoint()> m_now;
    State m_state = State::invitation;
    QStackedLayout* m_pages;
    QWidget* m_bar;
    ElidedLabel* m_title;
    QLabel* m_time;
    ElidedLabel* m_skippedNext;
    ElidedLabel* m_skippedNothing;
    PillButton* m_join;
    QLabel* m_inviteDetail;
    PillButton* m_allow;
    QTimer m_tick;
};

} // namespace kivro
