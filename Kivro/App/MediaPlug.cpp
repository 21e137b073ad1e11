#include "Kivro/App/MediaPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MusicSettingsSection.h"
#include "Kivro/Media/VolumeSettingsSection.h"

#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

ToolsPanel::PetShare petShare(PetModel& pet) {
    ToolsPanel::PetShare share;
    share.name = [&pet] { return pet.name(); };
    share.shareCard = [] { PetCard::share(); };
    for (ClipStudio::Scene scene : ClipStudio::allScenes()) {
        const std::string_view title = ClipStudio::title(scene);
        share.clips.push_back({QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                               [scene] { ClipStudio::exportScene(scene); }});
    }
    share.recordNotch = [] { NotchRecorder::shared().record(6); };
    return share;
}

void addMediaSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::music, QStringLiteral("Music & Headphones"),
              [&settings](TrustPoll&, QWidget* parent) {
                  return new MusicSettingsSection(settings, LyricsModel::shared().baseURL().host(), parent);
              });
    pages.add(SettingsPlace::volume, QStringLiteral("Volume & Brightness"),
              [&settings](TrustPoll& trust, QWidget* parent) {
                  return new VolumeSettingsSection(settings, trust, parent);
              });
}

} // namespace kivro
