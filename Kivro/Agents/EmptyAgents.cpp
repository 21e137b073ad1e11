#include "Kivro/Agents/EmptyAgents.h"
#include "Kivro/Base/AppActions.h"

#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "KivroCore/Agents/AgentHookConfig.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kivro {

namespace {
QLabel* text(const QString& value, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

std::optional<std::string_view> view(const std::optional<std::string>& bytes) {
    if (!bytes)
        return std::nullopt;
    return std::string_view(*bytes);
}
} // namespace

QString EmptyAgents::watching(bool claude, bool codex, bool grok, bool opencode) {
    QStringList names;
    if (claude)
        names << QStringLiteral("Claude Code");
    if (codex)
        names << QStringLiteral("Codex");
    if (grok)
        names << QStringLiteral("Grok");
    if (opencode)
        names << QStringLiteral("OpenCode");
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

EmptyAgents::EmptyAgents(const AppActions& actions, QWidget* parent)
    : QWidget(parent),
      m_claude(AgentHookConfig::claudeStatus(view(AgentLink::readBytes(AgentLink::claudeSettingsPath())))
                   .connected),
      m_codex(AgentLink::codexConnected()),
      m_grok(AgentHookConfig::grokStatus(view(AgentLink::readBytes(AgentLink::grokHooksPath()))).connected),
      m_opencode(AgentLink::openCodeConnected()) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(new SymbolImage(QStringLiteral("sparkles"), 18, Palette::accent(), this));
    if (m_claude || m_codex || m_grok || m_opencode) {
        column->addWidget(text(QStringLiteral("Tuk is watching ") + watching() + QLatin1Char('.'),
                               Palette::font(12, QFont::DemiBold), Palette::text(), this));
        column->addWidget(
            text(QStringLiteral("Start a task and Tuk works along, then cheers when it's done."),
                 Palette::font(11), Palette::textMuted(), this));
        if (m_codex) {
            auto* hint =
                text(QStringLiteral(
                         "Codex: trust Kivro's hooks once with /hooks, or under Hooks in Codex's settings."),
                     Palette::font(10.5), Palette::textMuted(), this);
            hint->setContentsMargins(20, 0, 20, 0);
            hint->setObjectName(QStringLiteral("codexHint"));
            column->addWidget(hint);
        }
    } else {
        column->addWidget(text(QStringLiteral("Let Tuk cheer on your AI agents"),
                               Palette::font(12, QFont::DemiBold), Palette::text(), this));
        auto* invite =
            text(QStringLiteral("Connect Claude Code, Codex or Grok: Tuk works along, cheers when a task "
                                "finishes, and can approve prompts from the notch."),
                 Palette::font(11), Palette::textMuted(), this);
        invite->setContentsMargins(20, 0, 20, 0);
        column->addWidget(invite);
        column->addSpacing(2);
        auto* connectButton =
            new PillButton(QStringLiteral("Connect\u2026"), QStringLiteral("link"), true, this);
        connect(connectButton, &QAbstractButton::clicked, this, [&actions] {
            if (actions.showSettings)
                actions.showSettings(SettingsPlace::agents);
        });
        column->addWidget(connectButton, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace kivro
