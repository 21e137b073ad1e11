#include "Kivro/Calendar/CalendarSettingsSection.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

CalendarSettingsSection::CalendarSettingsSection(Settings& settings, CalendarModel& calendar, QWidget* parent)
    : QWidget(parent), m_calendar(calendar) {
    QVBoxLayout* column = SettingsRows::begin(this, QStringLiteral("Calendar"));
    m_toggle = SettingsRows::addToggle(settings, this, Keys::calendarEnabled,
                                       QStringLiteral("Show my next meeting"));
    m_allow = new QWidget(this);
    m_allow->setObjectName(QStringLiteral("calendarAllow"));
    auto* allowLine = new QHBoxLayout(m_allow);
    allowLine->setContentsMargins(0, 0, 0, 0);
    auto* allowText =
        new QLabel(QStringLiteral("Show your next meeting and get a nudge before it starts."), m_allow);
    allowText->setWordWrap(true);
    allowLine->addWidget(allowText, 1);
    auto* allow = new QPushButton(QStringLiteral("Allow\u2026"), m_allow);
    allowLine->addWidget(allow);
    column->addWidget(m_allow);
    m_hint = makeCaption(QString(), this);
    column->addWidget(m_hint);
    connect(allow, &QPushButton::clicked, this, [this] { m_calendar.requestAccess(); });
    connect(&calendar, &CalendarModel::authorizedChanged, this, &CalendarSettingsSection::refresh);
    connect(&calendar, &CalendarModel::hintChanged, this, &CalendarSettingsSection::refresh);
    refresh();
}

void CalendarSettingsSection::refresh() {
    const bool authorized = m_calendar.authorized();
    m_toggle->setVisible(authorized);
    m_allow->setVisible(!authorized);
    const QString hint = m_calendar.hint();
    m_hint->setText(hint);
    m_hint->setVisible(!authorized && !hint.isEmpty());
}

} // namespace kivro
