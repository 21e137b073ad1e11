#pragma once

#include <QObject>

namespace kivro {

class PetModel;
class Settings;

// Tells the pet about the user's typing in other apps while "reactToTyping" is on and the
// desktop lets us watch the keyboard. Only that a key went down is used; keys typed into
// Kivro's own windows do not count. GUI thread only.
class TypingMonitor final : public QObject {
    Q_OBJECT
public:
    TypingMonitor(Settings& settings, PetModel& pet, QObject* parent = nullptr);

    // Installs or removes the key watch to match the setting and the trust; runs again by itself
    // whenever the setting changes.
    void apply();
    bool isInstalled() const { return m_installed; }

private:
    void pressed();

    Settings& m_settings;
    PetModel& m_pet;
    bool m_installed = false;
};

} // namespace kivro
