#include "Kivro/App/DictationPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Dictation/DictationSettingsSection.h"

namespace kivro {

void addDictationSettings(AppParts& parts, SettingsPages& pages) {
    pages.add(SettingsPlace::dictation, QStringLiteral("Dictation"), [&parts](TrustPoll&, QWidget* parent) {
        return new DictationSettingsSection(parts.dictation(), parts.settings(), parent);
    });
}

} // namespace kivro
