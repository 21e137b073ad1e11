#include "Kivro/Chat/RoutinesSettingsSection.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kivro {

namespace {

// A minute of the day (the key keeps it within the day) as a picker's time.
QTime timeOf(qint64 minute) {
    return QTime(static_cast<int>(minute / 60), static_cast<int>(minute % 60));
}

QWidget* briefRow(const QString& title, QCheckBox*& box, QTimeEdit*& picker, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    box = new QCheckBox(title, row);
    line->addWidget(box, 0, Qt::AlignVCenter);
    line->addStretch(1);
    picker = new QTimeEdit(row);
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    picker->setAccessibleName(title + QStringLiteral(" time"));
    line->addWidget(picker, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

RoutinesSettingsSection::RoutinesSettingsSection(Settings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionHeader(QStringLiteral("Briefs and nudges"), this));
    QWidget* morningRow = briefRow(QStringLiteral("Morning brief"), m_morning, m_morningTime, this);
    column->addWidget(morningRow);
    QWidget* eveningRow = briefRow(QStringLiteral("Evening wrap"), m_evening, m_eveningTime, this);
    column->addWidget(eveningRow);

    auto* nudgeRow = new QWidget(this);
    auto* nudgeColumn = new QVBoxLayout(nudgeRow);
    nudgeColumn->setContentsMargins(0, 0, 0, 0);
    nudgeColumn->setSpacing(2);
    m_nudges = new QCheckBox(QStringLiteral("Nudges"), nudgeRow);
    nudgeColumn->addWidget(m_nudges);
    auto* nudgeCaption =
        makeCaption(QStringLiteral("A meeting about to start, an agent waiting on you. At most three a "
                                   "day, never in quiet mode or during focus."),
                    nudgeRow);
    nudgeCaption->setContentsMargins(24, 0, 0, 0);
    nudgeColumn->addWidget(nudgeCaption);
    column->addWidget(nudgeRow);
    column->addWidget(
        makeCaption(QStringLiteral("Briefs use your calendar, reminders, agent tasks and focus sessions, "
                                   "and need AI turned on. Say \"brief me\" in Chat any time."),
                    this));

    connect(m_morning, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(Keys::briefMorning, on); });
    connect(m_evening, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(Keys::briefEvening, on); });
    connect(m_nudges, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(Keys::nudgesEnabled, on); });
    // Only a time the user picks is stored.
    connect(m_morningTime, &QTimeEdit::timeChanged, this,
            [this](QTime t) { m_settings.set(Keys::briefMorningMinute, t.hour() * 60 + t.minute()); });
    connect(m_eveningTime, &QTimeEdit::timeChanged, this,
            [this](QTime t) { m_settings.set(Keys::briefEveningMinute, t.hour() * 60 + t.minute()); });
    // The pickers offer the minutes the keys keep.
    for (const auto& [picker, key] : {std::pair{m_morningTime, &Keys::briefMorningMinute},
                                      std::pair{m_eveningTime, &Keys::briefEveningMinute}})
        picker->setTimeRange(timeOf(key->low), timeOf(key->high));
    const auto follow = [this](QWidget* row, const auto& key) {
        m_settings.watch(key, this, [this] { refresh(); });
        SettingsRows::followSaves(m_settings, row, key, [this] { refresh(); });
    };
    follow(morningRow, Keys::briefMorning);
    follow(morningRow, Keys::briefMorningMinute);
    follow(eveningRow, Keys::briefEvening);
    follow(eveningRow, Keys::briefEveningMinute);
    follow(m_nudges, Keys::nudgesEnabled);
    refresh();
}

void RoutinesSettingsSection::refresh() {
    const QSignalBlocker b1(m_morning), b2(m_evening), b3(m_nudges), b4(m_morningTime), b5(m_eveningTime);
    m_morning->setChecked(m_settings.value(Keys::briefMorning));
    m_evening->setChecked(m_settings.value(Keys::briefEvening));
    m_nudges->setChecked(m_settings.value(Keys::nudgesEnabled));
    m_morningTime->setTime(timeOf(m_settings.value(Keys::briefMorningMinute)));
    m_eveningTime->setTime(timeOf(m_settings.value(Keys::briefEveningMinute)));
    m_morningTime->setEnabled(m_morning->isChecked());
    m_eveningTime->setEnabled(m_evening->isChecked());
}

} // namespace kivro
