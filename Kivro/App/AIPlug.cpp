#include "Kivro/App/AIPlug.h"

#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/Base/SettingsPages.h"

namespace kivro {

void addAISettings(SettingsPages& pages) {
    pages.add(SettingsPlace::ai, QStringLiteral("AI (beta)"),
              [](TrustPoll&, QWidget* parent) { return new AISettingsSection(parent); });
}

} // namespace kivro
