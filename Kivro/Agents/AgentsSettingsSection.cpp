#include "Kivro/Agents/AgentsSettingsSection.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kivro {

namespace {
std::optional<std::string_view> view(const std::optional<std::string>& bytes) {
    if (!bytes)
        return std::nullopt;
    return std::string_view(*bytes);
}

AgentHookConfig::Status claudeState() {
    return AgentHookConfig::claudeStatus(view(AgentLink::readBytes(AgentLink::claudeSettingsPath())));
}

bool grokState() {
    return AgentHookConfig::grokStatus(view(AgentLink::readBytes(AgentLink::grokHooksPath()))).connected;
}

// A switch with its title, and a caption under the title.
QWidget* switchRow(const QString& title, const QString& subtitle, QCheckBox*& box, QWidget* parent,
                   QLabel** caption = nullptr) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    box = new QCheckBox(title, row);
    column->addWidget(box);
    auto* sub = makeCaption(subtitle, row);
    sub->setContentsMargins(24, 0, 0, 0);
    column->addWidget(sub);
    if (caption)
        *caption = sub;
    return row;
}
} // namespace

AgentsSettingsSection::AgentsSettingsSection(Settings& settings, AgentHub* hub, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("agentsSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("AI Agents"), this));

    column->addWidget(
        switchRow(QStringLiteral("Claude Code"), QString(), m_claudeSwitch, this, &m_claudeNote));
    m_approvalsRow =
        switchRow(QStringLiteral("Approve permission prompts from the notch"),
                  QStringLiteral("For Claude Code and Codex. Allow or Deny without switching to the "
                                 "terminal; unanswered after 30 s, the agent asks there as usual. "
                                 "Sessions running in an auto or bypass mode are never interrupted."),
                  m_approvalsSwitch, this);
    column->addWidget(m_approvalsRow);
    column->addWidget(switchRow(QStringLiteral("Codex"), QString(), m_codexSwitch, this, &m_codexNote));
    m_codexHint = SettingsRows::symbolLine(
        QStringLiteral("checkmark.shield"),
        QStringLiteral("One step left in Codex: run /hooks (or open Hooks in Codex's settings "
                       "in your editor) and trust Kivro's hooks. Codex skips them until you do."),
        nullptr, nullptr, this);
    column->addWidget(m_codexHint);
    column->addWidget(switchRow(QStringLiteral("Grok"), QString(), m_grokSwitch, this, &m_grokNote));
    column->addWidget(
        switchRow(QStringLiteral("OpenCode"), QString(), m_openCodeSwitch, this, &m_openCodeNote));
    static const QColor orange(255, 149, 0);
    QWidget* errorRow = SettingsRows::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), QString(),
                                                 &orange, &m_error, this);
    errorRow->setObjectName(QStringLiteral("errorRow"));
    column->addWidget(errorRow);
    QWidget* socketRow = SettingsRows::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), QString(),
                                                  &orange, &m_socket, this);
    socketRow->setObjectName(QStringLiteral("socketRow"));
    socketRow->hide();
    column->addWidget(socketRow);
    if (hub) {
        const auto showSocket = [this, hub, socketRow] {
            const auto& failure = hub->socketFailure();
            if (failure)
                m_socket->setText(QStringLiteral("Coding agents can't reach Kivro: %1.")
                                      .arg(QString::fromStdString(failure->reason())));
            socketRow->setVisible(failure.has_value());
        };
        connect(hub, &AgentHub::listeningChanged, this, showSocket);
        showSocket();
    }
    m_test = new QPushButton(QStringLiteral("Send a Test Event"), this);
    connect(m_test, &QPushButton::clicked, this, [] { AgentLink::sendTest(); });
    column->addWidget(m_test, 0, Qt::AlignLeft);
    column->addWidget(
        makeCaption(QStringLiteral("Tuk works along while your agent runs and cheers when it finishes. "
                                   "Events go to Kivro through a private socket on this computer; nothing "
                                   "is sent anywhere. Each file is backed up to .kivro-backup before it's "
                                   "changed."),
                    this));

    connect(m_claudeSwitch, &QCheckBox::toggled, this,
            [this](bool on) { setClaude(on, m_claude.approvals); });
    connect(m_approvalsSwitch, &QCheckBox::toggled, this, [this](bool on) { setClaude(true, on); });
    connect(m_codexSwitch, &QCheckBox::toggled, this, [this](bool on) { setCodex(on); });
    connect(m_grokSwitch, &QCheckBox::toggled, this, [this](bool on) { setGrok(on); });
    connect(m_openCodeSwitch, &QCheckBox::toggled, this, [this](bool on) { setOpenCode(on); });
    readAgents();
}

void AgentsSettingsSection::readAgents() {
    const auto note = [](QLabel* label, bool installed, const QString& change, const QString& name) {
        label->setText(installed ? change : name + QStringLiteral(" isn't set up on this computer yet"));
    };
    note(m_claudeNote, AgentLink::claudeInstalled(),
         QStringLiteral("Adds Kivro hooks to ~/.claude/settings.json"), QStringLiteral("Claude Code"));
    note(m_codexNote, AgentLink::codexInstalled(), QStringLiteral("Adds hooks to ~/.codex/hooks.json"),
         QStringLiteral("Codex"));
    note(m_grokNote, AgentLink::grokInstalled(),
         QStringLiteral("Adds Kivro hooks to ~/.grok/hooks/kivro.json"), QStringLiteral("Grok"));
    note(m_openCodeNote, AgentLink::openCodeInstalled(),
         QStringLiteral("Adds a Kivro plugin to ~/.config/opencode/plugin/kivro.js"),
         QStringLiteral("OpenCode"));
    m_claude = claudeState();
    m_codex = AgentLink::codexConnected();
    m_grok = grokState();
    m_opencode = AgentLink::openCodeConnected();
    render();
}

void AgentsSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An agent set up, or its file changed, while Kivro ran shows as it is now.
    readAgents();
}

void AgentsSettingsSection::run(const std::function<void()>& action) {
    try {
        action();
        m_errorText.reset();
    } catch (const AgentHookConfig::ConfigError&) {
        m_errorText = QStringLiteral("The agent's hooks file isn't a JSON object, so Kivro left it alone.");
    } catch (const std::exception& e) {
        m_errorText = QString::fromUtf8(e.what());
    }
}

bool AgentsSettingsSection::present(bool installed, const QString& name, const QString& folder,
                                    const QString& program) {
    if (installed)
        return true;
    // Its folder made by Kivro would tell every later look, ours and the AI apps' link alike,
    // that the agent is there.
    m_errorText = QStringLiteral("%1 isn't on this computer (no %2 folder and no %3 program), so Kivro "
                                 "changed nothing. Install it, then connect it here.")
                      .arg(name, folder, program);
    readAgents();
    return false;
}

void AgentsSettingsSection::setClaude(bool on, bool approvals) {
    if (on && !present(AgentLink::claudeInstalled(), QStringLiteral("Claude Code"),
                       QStringLiteral("~/.claude"), QStringLiteral("claude")))
        return;
    run([&] {
        if (on)
            AgentLink::connectClaude(m_settings, approvals);
        else
            AgentLink::disconnectClaude(m_settings);
    });
    m_claude = claudeState();
    render();
}

void AgentsSettingsSection::setCodex(bool on) {
    if (on && !present(AgentLink::codexInstalled(), QStringLiteral("Codex"), QStringLiteral("~/.codex"),
                       QStringLiteral("codex")))
        return;
    run([&] { on ? AgentLink::connectCodex(m_settings) : AgentLink::disconnectCodex(); });
    m_codex = AgentLink::codexConnected();
    render();
}

void AgentsSettingsSection::setGrok(bool on) {
    if (on && !present(AgentLink::grokInstalled(), QStringLiteral("Grok"), QStringLiteral("~/.grok"),
                       QStringLiteral("grok")))
        return;
    run([&] { on ? AgentLink::connectGrok() : AgentLink::disconnectGrok(); });
    m_grok = grokState();
    render();
}

void AgentsSettingsSection::setOpenCode(bool on) {
    if (on && !present(AgentLink::openCodeInstalled(), QStringLiteral("OpenCode"),
                       QStringLiteral("~/.config/opencode"), QStringLiteral("opencode")))
        return;
    run([&] { on ? AgentLink::connectOpenCode(m_settings) : AgentLink::disconnectOpenCode(); });
    m_opencode = AgentLink::openCodeConnected();
    render();
}

void AgentsSettingsSection::render() {
    const auto set = [](QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    set(m_claudeSwitch, m_claude.connected);
    set(m_approvalsSwitch, m_claude.approvals);
    set(m_codexSwitch, m_codex);
    set(m_grokSwitch, m_grok);
    set(m_openCodeSwitch, m_opencode);
    m_approvalsRow->setVisible(m_claude.connected);
    m_codexHint->setVisible(m_codex);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->parentWidget()->setVisible(m_errorText.has_value());
    m_test->setVisible(m_claude.connected || m_codex || m_grok || m_opencode);
}

} // namespace kivro
