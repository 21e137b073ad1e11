#pragma once

#include "KivroCore/Agents/AgentSession.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace kivro {

class ElidedLabel;
class IconButton;

// One coding-agent session in the agents tab: badge, project, state line, how long ago it last
// reported, and "Open" for the app it was started from.
class AgentRow final : public QWidget {
    Q_OBJECT
public:
    // `now` is asked on every redraw, for the relative time.
    AgentRow(AgentSession session, std::function<TimePoint()> now, QWidget* parent = nullptr);

    const AgentSession& session() const { return m_session; }
    // Shows another session in this row; false, changing nothing, when it is of another agent or
    // app, which a new row shows.
    bool setSession(AgentSession session);
    IconButton* openButton() const { return m_open; }
    QString timeText() const;
    // Rewrites how long ago for `now`; returns when it next reads differently.
    TimePoint refreshTime(TimePoint now);

    // The second line: what the session is doing.
    static QString stateText(const AgentSession& session);
    static QColor stateColor(const AgentSession& session);
    // Brings the app with this id forward: one of its windows, else a new start of its desktop
    // entry; nothing when neither exists. False when nothing was done.
    static bool openApp(const std::string& appId);
    // The open button's help: the app by its desktop entry's name.
    static QString openHelp(const std::string& appId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AgentSession m_session;
    std::function<TimePoint()> m_now;
    bool m_hovering = false;
    ElidedLabel* m_project;
    ElidedLabel* m_state;
    QLabel* m_time;
    IconButton* m_open = nullptr;
};

} // namespace kivro
