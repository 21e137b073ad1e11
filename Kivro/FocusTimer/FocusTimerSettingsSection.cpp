#include "Kivro/FocusTimer/FocusTimerSettingsSection.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/SettingsRows.h"

#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kivro {

FocusTimerSettingsSection::FocusTimerSettingsSection(Settings& settings, int focusMinutes, int restMinutes,
                                                     QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = SettingsRows::begin(this, QStringLiteral("Focus Timer"));
    const auto stepper = [&](const SettingKey<qint64>& key, const QString& prefix, int step, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(settingName(key));
        box->setRange(static_cast<int>(key.low), static_cast<int>(key.high));
        box->setSingleStep(step);
        box->setPrefix(prefix);
        box->setSuffix(QStringLiteral(" min"));
        box->setValue(value);
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this,
                [&settings, key](int minutes) { settings.set(key, minutes); });
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addStretch(1);
        column->addLayout(row);
    };
    stepper(Keys::focusMinutes, QStringLiteral("Focus: "), 5, focusMinutes);
    stepper(Keys::restMinutes, QStringLiteral("Break: "), 1, restMinutes);
}

} // namespace kivro
