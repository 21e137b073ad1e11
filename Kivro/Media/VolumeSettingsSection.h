#pragma once

#include <QWidget>

class QPushButton;

namespace kivro {

class Settings;
class TrustPoll;

// The "Volume & Brightness" section of Settings: the switch of the notch's volume, brightness and
// Caps Lock display (the media keys follow it themselves), and while it is on without the keyboard
// watch it needs, a warning with the way to the desktop's accessibility settings.
class VolumeSettingsSection final : public QWidget {
    Q_OBJECT
public:
    VolumeSettingsSection(Settings& settings, TrustPoll& trust, QWidget* parent = nullptr);

    // The desktop's accessibility settings, or an empty program when none is installed.
    static QStringList accessibilitySettingsCommand();

private:
    void refreshWarning();

    Settings& m_settings;
    QWidget* m_warning;
};

} // namespace kivro
