#include "Kivro/App/PetPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/HomePanel.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PetSettingsSection.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"

namespace kivro {

void plugSkins(AppParts& parts, AppActions& actions) {
    actions.installSkin = [&parts](const QString& path) { parts.skins().install(path); };
}

HomePanel* makeHomePanel(AppParts& parts, NotchState& state, QWidget* parent) {
    PetCorner::Parts corner{parts.settings(), parts.skins(), parts.hud(),
                            [&parts]() -> ClipExport& { return parts.clipExport(); },
                            [&parts]() -> NotchRecorder& { return parts.notchRecorder(); }};
    return new HomePanel(state, parts.pet(), std::move(corner), parts.actions(), parent);
}

void addPetSettings(AppParts& parts, SettingsPages& pages, Settings& settings) {
    pages.add(
        SettingsPlace::pet, QStringLiteral("Pet"), [&parts, &settings](TrustPoll& trust, QWidget* parent) {
            auto* section = new PetSettingsSection(parts.pet(), parts.skins(), settings, parts.hud(), parent);
            section->setPrompt([&parts, &trust](bool on) {
                trust.promptIfUntrusted(on);
                parts.typingMonitor().apply();
            });
            return section;
        });
    pages.followTrust([&parts] { parts.typingMonitor().apply(); });
}

} // namespace kivro
