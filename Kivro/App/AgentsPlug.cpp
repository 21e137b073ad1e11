#include "Kivro/App/AgentsPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/Agents/MCPConnectorSection.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"

#include <QLoggingCategory>
#include <QThreadPool>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcAgentsPlug, "com.nelu.kivro.agents")
} // namespace

void addAgentsSettings(AppParts& parts, SettingsPages& pages) {
    pages.add(SettingsPlace::agents, QStringLiteral("AI Agents"), [&parts](TrustPoll&, QWidget* parent) {
        return new AgentsSettingsSection(parts.settings(), &parts.agentHub(), parent);
    });
    pages.add(SettingsPlace::aiAppsMemory, QStringLiteral("Memory for AI apps"),
              [&parts](TrustPoll&, QWidget* parent) {
                  return new MCPConnectorSection(parts.mcpConnector(), parent);
              });
}

void repairHookScript() {
    QThreadPool::globalInstance()->start([] {
        try {
            if (AgentLink::repairHelper())
                qCInfo(lcAgentsPlug).noquote() << "hook script written again:"
                                               << QString::fromStdString(AgentLink::helperPath().string());
        } catch (const std::exception& e) {
            qCWarning(lcAgentsPlug).noquote() << "hook script not repaired:" << e.what();
        }
    });
}

} // namespace kivro
