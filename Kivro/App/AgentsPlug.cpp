#include "Kivro/App/AgentsPlug.h"

#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Base/SettingsPages.h"

namespace kivro {

void addAgentsSettings(SettingsPages& pages) {
    pages.add(SettingsPlace::agents, QStringLiteral("AI Agents"),
              [](TrustPoll&, QWidget* parent) { return new AgentsSettingsSection(parent); });
}

} // namespace kivro
