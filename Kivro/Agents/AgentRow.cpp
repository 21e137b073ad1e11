#include "Kivro/Agents/AgentRow.h"

#include "Kivro/Agents/AgentIcon.h"
#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/DetachedRun.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/DesktopEntries.h"
#include "Kivro/Platform/WindowSystem.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivro {

namespace {
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

AgentRow::AgentRow(AgentSession session, std::function<TimePoint()> now, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_now(std::move(now)) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(9);
    row->addWidget(new AgentIcon(m_session.source, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_project =
        new ElidedLabel(qs(m_session.project()), Palette::font(12, QFont::DemiBold), Palette::text(), this);
    texts->addWidget(m_project);
    m_state = new ElidedLabel(stateText(m_session), Palette::font(10.5), stateColor(m_session), this);
    m_state->setObjectName(QStringLiteral("state"));
    texts->addWidget(m_state);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    m_time = Palette::label(QString(), Palette::font(9.5), Palette::textMuted(), this);
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setText(timeText());
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_time, 0, Qt::AlignVCenter);

    if (m_session.hostApp) {
        const std::string app = *m_session.hostApp;
        m_open = new IconButton(QStringLiteral("arrow.up.forward.app"), openHelp(app), 10,
                                Palette::textSecondary(), this);
        connect(m_open, &QAbstractButton::clicked, this, [app] { openApp(app); });
        row->addWidget(m_open, 0, Qt::AlignVCenter);
    }
}

bool AgentRow::setSession(AgentSession session) {
    if (session.source != m_session.source || session.hostApp != m_session.hostApp)
        return false;
    m_session = std::move(session);
    m_project->setText(qs(m_session.project()));
    m_state->setText(stateText(m_session));
    m_state->setColor(stateColor(m_session));
    m_time->setText(timeText());
    return true;
}

QString AgentRow::openHelp(const std::string& appId) {
    const QString name = DesktopEntries::name(appId);
    return name.isEmpty() ? QStringLiteral("Open the app the agent runs in") : QStringLiteral("Open ") + name;
}

QString AgentRow::timeText() const {
    return qs(dates::relativeNarrow(m_session.updated, m_now ? m_now() : dates::now()));
}

TimePoint AgentRow::refreshTime(TimePoint now) {
    m_time->setText(qs(dates::relativeNarrow(m_session.updated, now)));
    return dates::nextRelativeChange(m_session.updated, now);
}

QString AgentRow::stateText(const AgentSession& session) {
    using S = AgentSession::State;
    if (const auto* working = session.state.as<S::Working>())
        return working->tool ? QStringLiteral("Working \u00b7 ") + qs(*working->tool)
                             : QStringLiteral("Thinking\u2026");
    if (const auto* waiting = session.state.as<S::Waiting>())
        return qs(waiting->text);
    if (const auto* done = session.state.as<S::Done>()) {
        if (!done->message)
            return QStringLiteral("Done");
        QStringList pieces;
        QString piece;
        for (const QChar c : qs(*done->message)) {
            if (isLineBreak(c)) {
                if (!piece.isEmpty())
                    pieces << piece;
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.isEmpty())
            pieces << piece;
        return QStringLiteral("Done \u00b7 ") + pieces.join(QLatin1Char(' '));
    }
    return QStringLiteral("Idle");
}

QColor AgentRow::stateColor(const AgentSession& session) {
    using S = AgentSession::State;
    if (session.state.is<S::Waiting>())
        return Palette::gold();
    if (session.state.is<S::Working>())
        return Palette::accent();
    return Palette::textSecondary();
}

bool AgentRow::openApp(const std::string& appId) {
    WindowSystem& windows = Platform::windowSystem();
    const std::vector<WindowSystem::WindowId> clients = windows.clientWindows();
    // The most recently mapped window first.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        if (windows.appIdOf(*it) == appId && windows.activate(*it))
            return true;
    }
    const QString entry = DesktopEntries::file(appId);
    if (entry.isEmpty())
        return false;
    return launchApp(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
}

void AgentRow::paintEvent(QPaintEvent*) {
    const QString time = timeText();
    if (time != m_time->text())
        m_time->setText(time);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(well, m_hovering ? Palette::wellHover() : Palette::well());
}

void AgentRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void AgentRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace kivro
