#include "Kivro/App/PetPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PetSettingsSection.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"

namespace kivro {

void addPetSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::pet, QStringLiteral("Pet"), [&settings](TrustPoll& trust, QWidget* parent) {
        auto* section = new PetSettingsSection(PetModel::shared(), SkinLibrary::shared(), settings, parent);
        section->setPrompt([&trust](bool on) {
            trust.promptIfUntrusted(on);
            TypingMonitor::shared().apply();
        });
        return section;
    });
    pages.followTrust([] { TypingMonitor::shared().apply(); });
}

} // namespace kivro
