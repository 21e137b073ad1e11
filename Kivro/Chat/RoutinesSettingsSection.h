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

    QCheckBox* morning() const { return m_morning; }
    QCheckBox* evening() const { return m_evening; }
    QCheckBox* nudges() const { return m_nudges; }
    QTimeEdit* morningTime() const { return m_morningTime; }
    QTimeEdit* eveningTime() const { return m_eveningTime; }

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
