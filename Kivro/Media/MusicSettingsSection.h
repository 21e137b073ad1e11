#pragma once

#include <QWidget>

namespace kivro {

class Settings;

// The "Music & Headphones" section of Settings: the synced lyrics and the headphone battery notice,
// whose owners follow their switches themselves. `lyricsHost` names the lyrics service in the footer.
class MusicSettingsSection final : public QWidget {
    Q_OBJECT
public:
    MusicSettingsSection(Settings& settings, const QString& lyricsHost, QWidget* parent = nullptr);
};

} // namespace kivro
