#pragma once

#include "Kivro/Base/Settings.h"

#include <QCheckBox>
#include <QLayout>
#include <QSignalBlocker>
#include <QString>

#include <functional>

class QColor;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kivro::SettingsRows {

// Gives `section` the column of rows every section of the Settings form has, headed by `title`.
QVBoxLayout* begin(QWidget* section, const QString& title);

// Under `row`, in its parent's column, the line that tells why a change of the key whose channel
// is `key` was not saved; `revert` then shows the row as the key is stored. The next saved change
// of the key takes the line away. The line is named "saveFailure".
QLabel* followSaves(SettingChannel& key, QWidget* row, std::function<void()> revert);
template <AnySettingKey K>
QLabel* followSaves(Settings& settings, QWidget* row, const K& key, std::function<void()> revert) {
    return followSaves(settings.channel(key), row, std::move(revert));
}

// A switch that shows and writes a key and follows it when it changes elsewhere (the tour, the
// tools tab). `changed` runs after the write is saved, when the user flips it; a write that is not
// saved turns the switch back and says why.
template <typename Key>
QCheckBox* addToggle(Settings& settings, QWidget* section, const Key& key, const QString& title,
                     std::function<void(bool)> changed = {}) {
    auto* box = new QCheckBox(title, section);
    box->setObjectName(settingName(key));
    box->setChecked(settings.value(key));
    section->layout()->addWidget(box);
    QObject::connect(box, &QCheckBox::toggled, box, [&settings, key, changed = std::move(changed)](bool on) {
        if (settings.set(key, on) && changed)
            changed(on);
    });
    const auto show = [box, &settings, key] {
        const QSignalBlocker block(box);
        box->setChecked(settings.value(key));
    };
    settings.watch(key, box, show);
    followSaves(settings, box, key, show);
    return box;
}

// The section's closing caption, named "footer".
QLabel* addFooter(QWidget* section, const QString& text);

// A small symbol before a caption, both in `color` (the placeholder colour when null): a section's
// note, warning or failure line. `textLabel`, when given, receives the caption to fill later.
QWidget* symbolLine(const QString& symbol, const QString& text, const QColor* color, QLabel** textLabel,
                    QWidget* parent);

// A title with a value on the right, in the placeholder colour.
QWidget* valueRow(const QString& title, const QString& value, QWidget* parent, QLabel** valueLabel = nullptr);

} // namespace kivro::SettingsRows
