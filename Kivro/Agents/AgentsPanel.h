#pragma once

#include <QUuid>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace kivro {

class AgentHub;
struct AppActions;
class EmptyAgents;
class PermissionCard;
class PillButton;
class RelativeTimeTicker;

// The notch's agents tab: the oldest waiting permission card while any prompt waits, else the
// sessions, else which agents Tuk watches. Follows the hub as it changes; the sessions' ages tick
// while the tab is shown.
class AgentsPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Shows { card, sessions, empty };

    // `actions` lead the empty tab's "Connect…" to the settings window.
    AgentsPanel(AgentHub& hub, const AppActions& actions, QWidget* parent = nullptr);

    Shows shows() const { return m_shows; }
    PermissionCard* card() const { return m_card; }
    EmptyAgents* emptyState() const { return m_empty; }
    PillButton* clearButton() const { return m_clear; }
    QString countText() const;
    // The rows shown, top to bottom.
    QList<QWidget*> rows() const;

    // Forgets every session that is not waiting for the user.
    void clear();

private:
    void refresh();
    void rebuildRows();

    AgentHub& m_hub;
    const AppActions& m_actions;
    Shows m_shows = Shows::empty;
    QStackedLayout* m_stack;
    QWidget* m_cardPage;
    QWidget* m_listPage;
    QWidget* m_emptyPage;
    PermissionCard* m_card = nullptr;
    QUuid m_cardPrompt;
    int m_cardMore = -1;
    EmptyAgents* m_empty = nullptr;
    QLabel* m_count;
    PillButton* m_clear;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rows;
    RelativeTimeTicker* m_times;
};

} // namespace kivro
