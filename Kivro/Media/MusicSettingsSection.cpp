#include "Kivro/Media/MusicSettingsSection.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Kit/SettingsRows.h"

namespace kivro {

MusicSettingsSection::MusicSettingsSection(Settings& settings, const QString& lyricsHost, QWidget* parent)
    : QWidget(parent) {
    SettingsRows::begin(this, QStringLiteral("Music & Headphones"));
    SettingsRows::addToggle(settings, this, Keys::lyricsEnabled,
                            QStringLiteral("Show synced lyrics under the song"));
    const QString host = lyricsHost.isEmpty() ? QStringLiteral("the lyrics service") : lyricsHost;
    SettingsRows::addToggle(settings, this, Keys::airpodsHUD,
                            QStringLiteral("Show headphone battery when they connect"));
    SettingsRows::addFooter(this, QStringLiteral("Lyrics come from ") + host +
                                      QStringLiteral(", which receives the song title and artist. Headphone "
                                                     "battery asks for Bluetooth access."));
}

} // namespace kivro
