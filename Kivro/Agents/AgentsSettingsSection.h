#pragma once

#include "KivroCore/Agents/AgentHookConfig.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kivro {

class AgentHub;
class Settings;

// The "AI Agents" section of Settings: a switch per coding agent, the approvals switch, Codex's
// trust hint, the last error and a test event. Each switch acts through AgentLink and then shows
// the agent's state as read back from its file.
class AgentsSettingsSection final : public QWidget {
    Q_OBJECT
public:
    // `settings` hold the approvals switch; `hub`, when given, is the socket the agents reach,
    // named here while it cannot be opened.
    explicit AgentsSettingsSection(Settings& settings, AgentHub* hub = nullptr, QWidget* parent = nullptr);

    QCheckBox* claudeSwitch() const { return m_claudeSwitch; }
    QCheckBox* approvalsSwitch() const { return m_approvalsSwitch; }
    QCheckBox* codexSwitch() const { return m_codexSwitch; }
    QCheckBox* grokSwitch() const { return m_grokSwitch; }
    QCheckBox* openCodeSwitch() const { return m_openCodeSwitch; }
    QWidget* codexHint() const { return m_codexHint; }
    QLabel* errorLabel() const { return m_error; }
    // The line that says the agents cannot reach Kivro; hidden while they can.
    QLabel* socketLabel() const { return m_socket; }
    QPushButton* testButton() const { return m_test; }
    const std::optional<QString>& error() const { return m_errorText; }

    void setClaude(bool on, bool approvals);
    void setCodex(bool on);
    void setGrok(bool on);
    void setOpenCode(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads each agent's setup and hooks files again.
    void readAgents();
    void run(const std::function<void()>& action);
    // True for an agent on this computer; else says so, shows the switches as they are and
    // gives false, so nothing is written.
    bool present(bool installed, const QString& name, const QString& folder, const QString& program);
    void render();

    Settings& m_settings;
    AgentHookConfig::Status m_claude;
    bool m_codex = false;
    bool m_grok = false;
    bool m_opencode = false;
    std::optional<QString> m_errorText;

    QCheckBox* m_claudeSwitch;
    QWidget* m_approvalsRow;
    QCheckBox* m_approvalsSwitch;
    QCheckBox* m_codexSwitch;
    QWidget* m_codexHint;
    QCheckBox* m_grokSwitch;
    QCheckBox* m_openCodeSwitch;
    QLabel* m_claudeNote = nullptr;
    QLabel* m_codexNote = nullptr;
    QLabel* m_grokNote = nullptr;
    QLabel* m_openCodeNote = nullptr;
    QLabel* m_error;
    QLabel* m_socket = nullptr;
    QPushButton* m_test;
};

} // namespace kivro
