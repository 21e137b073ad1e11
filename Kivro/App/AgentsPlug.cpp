#include "Kivro/App/AgentsPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/Agents/MCPConnectorSection.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"

namespace kivro {

void addAgentsSettings(AppParts& parts, SettingsPages& pages) {
    pages.add(SettingsPlace::agents, QStringLiteral("AI Agents"), [&parts](TrustPoll&, QWidget* parent) {
        return new AgentsSettingsSection(parts.settings(), &parts.agentHub(), parent);
    });
    pages.add(SettingsPlace::aiAppsMemory, QStringLiteral("Memory for AI apps"),
              [&parts](TrustPoll&, QWidget* parent) {
                  return new MCPConnectorSection(parts.mcpConnector(), parent);
              });
}

} // namespace kivro
