#include "Kivro/Chat/RoutinesSettingsSection.h"

#include "Kivro/Kit/Caption.h"
#include "Kivro/Settings/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kivro {

namespace {

const QString kMorning = QStringLiteral("briefMorning");
const QString kEvening = QStringLiteral("briefEvening");
const QString kMorningMinute = QStringLiteral("briefMorningMinute");
const QString kEveningMinute = QStringLiteral("briefEveningMinute");
const QString kNudges = QStringLiteral("nudgesEnabled");

// A stored minute of the day as a picker's time; one out of range shows as the default.
QTime timeOf(qint64 minute, int fallback) {
    if (minute < 0 || minute > 1439)
        minute = fallback;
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
    column->addWidget(briefRow(QStringLiteral("Morning brief"), m_morning, m_morningTime, this));
    column->addWidget(briefRow(QStringLiteral("Evening wrap"), m_evening, m_eveningTime, this));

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

    connect(m_morning, &QCheckBox::toggled, this, [this](bool on) { m_settings.setBool(kMorning, on); });
    connect(m_evening, &QCheckBox::toggled, this, [this](bool on) { m_settings.setBool(kEvening, on); });
    connect(m_nudges, &QCheckBox::toggled, this, [this](bool on) { m_settings.setBool(kNudges, on); });
    // Only a time the user picks is stored.
    connect(m_morningTime, &QTimeEdit::timeChanged, this,
            [this](QTime t) { m_settings.setInt(kMorningMinute, t.hour() * 60 + t.minute()); });
    connect(m_eveningTime, &QTimeEdit::timeChanged, this,
            [this](QTime t) { m_settings.setInt(kEveningMinute, t.hour() * 60 + t.minute()); });
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == kMorning || key == kEvening || key == kNudges || key == kMorningMinute ||
            key == kEveningMinute)
            refresh();
    });
    refresh();
}

void RoutinesSettingsSection::refresh() {
    const QSignalBlocker b1(m_morning), b2(m_evening), b3(m_nudges), b4(m_morningTime), b5(m_eveningTime);
    m_morning->setChecked(m_settings.boolValue(kMorning, true));
    m_evening->setChecked(m_settings.boolValue(kEvening, true));
    m_nudges->setChecked(m_settings.boolValue(kNudges, true));
    m_morningTime->setTime(timeOf(m_settings.intValue(kMorningMinute, 480), 480));
    m_eveningTime->setTime(timeOf(m_settings.intValue(kEveningMinute, 990), 990));
    m_morningTime->setEnabled(m_morning->isChecked());
    m_eveningTime->setEnabled(m_evening->isChecked());
}

} // namespace kivro
