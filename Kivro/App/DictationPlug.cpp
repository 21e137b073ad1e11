#include "Kivro/App/DictationPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Dictation/DictationSettingsSection.h"

namespace kivro {

void addDictationSettings(SettingsPages& pages) {
    pages.add(SettingsPlace::dictation, QStringLiteral("Dictation"),
              [](TrustPoll&, QWidget* parent) { return new DictationSettingsSection(parent); });
}

} // namespace kivro
