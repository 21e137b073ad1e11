#pragma once

#include <QWidget>

class QCheckBox;
class QTimeEdit;

namespace kivro {

class Settings;

// The settings section of the two daily briefs and the nudges: each brief's switch and time, and
// the nudges' switch. Writes the keys the routines read on every tick.
class RoutinesSettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit RoutinesSettingsSection(Settings& settings, QWidget* parent = nullptr);

    QCheckBox* nudges() const { return m_nudges; }

private:
    void refresh();

    Settings& m_settings;
    QCheckBox* m_morning;
    QCheckBox* m_evening;
    QCheckBox* m_nudges;
    QTimeEdit* m_morningTime;
    QTimeEdit* m_eveningTime;
};

} // namespace kivro
