#pragma once

#include <QWidget>

namespace kivro {

struct AppActions;

// The agents tab with no session: which agents Tuk watches, or an invitation to connect one. The
// connections are read from the agents' files when it is built.
class EmptyAgents final : public QWidget {
    Q_OBJECT
public:
    // "Connect…" opens the settings window through `actions`.
    explicit EmptyAgents(const AppActions& actions, QWidget* parent = nullptr);

    bool claude() const { return m_claude; }
    bool codex() const { return m_codex; }
    bool grok() const { return m_grok; }
    bool opencode() const { return m_opencode; }
    QString watching() const { return watching(m_claude, m_codex, m_grok, m_opencode); }

    // The connected agents' names as one phrase: "Claude Code, Codex and Grok".
    static QString watching(bool claude, bool codex, bool grok, bool opencode);

private:
    bool m_claude;
    bool m_codex;
    bool m_grok;
    bool m_opencode;
};

} // namespace kivro
