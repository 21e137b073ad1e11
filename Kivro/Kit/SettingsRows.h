#pragma once

#include "Kivro/Base/Settings.h"

#include <QCheckBox>
#include <QLayout>
#include <QSignalBlocker>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace kivro::SettingsRows {

// Gives `section` the column of rows every section of the Settings form has, headed by `title`.
QVBoxLayout* begin(QWidget* section, const QString& title);

// A switch that shows and writes a key and follows it when it changes elsewhere (the tour, the
// tools tab). `changed` runs after the write, when the user flips it.
template <typename Key>
QCheckBox* addToggle(Settings& settings, QWidget* section, const Key& key, const QString& title,
                     std::function<void(bool)> changed = {}) {
    auto* box = new QCheckBox(title, section);
    box->setObjectName(settingName(key));
    box->setChecked(settings.value(key));
    section->layout()->addWidget(box);
    QObject::connect(box, &QCheckBox::toggled, box, [&settings, key, changed = std::move(changed)](bool on) {
        settings.set(key, on);
        if (changed)
            changed(on);
    });
    settings.watch(key, box, [box](bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    });
    return box;
}

// The section's closing caption, named "footer".
QLabel* addFooter(QWidget* section, const QString& text);

// A title with a value on the right, in the placeholder colour.
QWidget* valueRow(const QString& title, const QString& value, QWidget* parent, QLabel** valueLabel = nullptr);

} // namespace kivro::SettingsRows
