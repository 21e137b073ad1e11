#include "Kivro/App/MediaPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MusicSettingsSection.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Media/VolumeSettingsSection.h"

#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

ToolsPanel::PetShare petShare(AppParts& parts, PetModel& pet) {
    ToolsPanel::PetShare share;
    share.name = [&pet] { return pet.name(); };
    share.shareCard = [&parts, &pet] { PetCard::share(pet, parts.skins(), parts.hud()); };
    for (ClipStudio::Scene scene : ClipStudio::allScenes()) {
        const std::string_view title = ClipStudio::title(scene);
        share.clips.push_back({QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                               [&parts, scene] { parts.clipExport().start(scene); }});
    }
    share.recordNotch = [&parts] { parts.notchRecorder().record(6); };
    return share;
}

ToolsPanel* makeToolsPanel(AppParts& parts, PetModel& pet, QWidget* card, QWidget* parent) {
    // Sequenced, as argument order is not: keep-awake is made before the quick tools.
    KeepAwake& keepAwake = parts.keepAwake();
    QuickTools& quickTools = parts.quickTools();
    return new ToolsPanel(parts.settings(), keepAwake, quickTools, petShare(parts, pet), card, parent);
}

void addMediaSettings(AppParts& parts, SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::music, QStringLiteral("Music & Headphones"),
              [&parts, &settings](TrustPoll&, QWidget* parent) {
                  return new MusicSettingsSection(settings, parts.lyrics().baseURL().host(), parent);
              });
    pages.add(SettingsPlace::volume, QStringLiteral("Volume & Brightness"),
              [&settings](TrustPoll& trust, QWidget* parent) {
                  return new VolumeSettingsSection(settings, trust, parent);
              });
}

} // namespace kivro
