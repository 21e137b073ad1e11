#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace kivro {

class CalendarModel;
class Settings;

// The "Calendar" section of Settings: the next-meeting switch once the calendars can be read (the
// calendar model follows it itself), else the way to allow it and why it is not yet allowed.
class CalendarSettingsSection final : public QWidget {
    Q_OBJECT
public:
    CalendarSettingsSection(Settings& settings, CalendarModel& calendar, QWidget* parent = nullptr);

private:
    void refresh();

    CalendarModel& m_calendar;
    QCheckBox* m_toggle;
    QWidget* m_allow;
    QLabel* m_hint;
};

} // namespace kivro
