#include "Kivro/Agents/AgentsPanel.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentRow.h"
#include "Kivro/Agents/EmptyAgents.h"
#include "Kivro/Agents/PermissionCard.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/RelativeTimeTicker.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace kivro {

namespace {
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}
} // namespace

AgentsPanel::AgentsPanel(AgentHub& hub, const AppActions& actions, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_actions(actions) {
    setObjectName(QStringLiteral("agentsPanel"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_cardPage = new QWidget(this);
    new QVBoxLayout(m_cardPage);
    m_cardPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_listPage = new QWidget(this);
    m_emptyPage = new QWidget(this);
    new QVBoxLayout(m_emptyPage);
    m_emptyPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_cardPage);
    m_stack->addWidget(m_listPage);
    m_stack->addWidget(m_emptyPage);

    auto* list = new QVBoxLayout(m_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Agents"), m_listPage);
    title->setFont(Palette::font(12.5, QFont::DemiBold));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, Palette::text());
    title->setPalette(pal);
    header->addWidget(title);
    m_count = new QLabel(m_listPage);
    QFont mono = Palette::font(11);
    mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    m_count->setFont(mono);
    pal.setColor(QPalette::WindowText, Palette::textMuted());
    m_count->setPalette(pal);
    header->addWidget(m_count);
    header->addStretch(1);
    m_clear = new PillButton(QStringLiteral("Clear"), QStringLiteral("xmark"), false, m_listPage);
    connect(m_clear, &QAbstractButton::clicked, this, &AgentsPanel::clear, Qt::QueuedConnection);
    header->addWidget(m_clear);
    list->addLayout(header);

    auto* scroll = new QScrollArea(m_listPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_rowsHolder = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    scroll->setWidget(m_rowsHolder);
    list->addWidget(scroll, 1);

    AgentHub* hubForAges = &m_hub;
    m_times = new RelativeTimeTicker(
        this,
        [this](TimePoint now) {
            std::optional<TimePoint> next;
            for (QWidget* widget : rows()) {
                if (auto* row = qobject_cast<AgentRow*>(widget)) {
                    const TimePoint due = row->refreshTime(now);
                    next = next ? std::min(*next, due) : due;
                }
            }
            return next;
        },
        [hubForAges] { return hubForAges->now(); });
    connect(&hub, &AgentHub::trackerChanged, this, &AgentsPanel::refresh);
    connect(&hub, &AgentHub::pendingChanged, this, &AgentsPanel::refresh);
    refresh();
}

QString AgentsPanel::countText() const {
    return m_count->text();
}

QList<QWidget*> AgentsPanel::rows() const {
    QList<QWidget*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out << w;
    }
    return out;
}

void AgentsPanel::clear() {
    AgentTracker next = m_hub.tracker();
    next.expire(m_hub.now() + std::chrono::seconds(1201));
    m_hub.setTracker(std::move(next));
}

void AgentsPanel::refresh() {
    const auto& pending = m_hub.pending();
    if (!pending.empty()) {
        const int more = static_cast<int>(pending.size()) - 1;
        if (!m_card || m_cardPrompt != pending.front().id || m_cardMore != more) {
            clearLayout(m_cardPage->layout());
            m_card = new PermissionCard(m_hub, pending.front(), more, m_cardPage);
            m_cardPrompt = pending.front().id;
            m_cardMore = more;
            m_cardPage->layout()->addWidget(m_card);
        }
        m_shows = Shows::card;
        m_stack->setCurrentWidget(m_cardPage);
        return;
    }
    if (m_card) {
        clearLayout(m_cardPage->layout());
        m_card = nullptr;
        m_cardPrompt = {};
        m_cardMore = -1;
    }
    if (!m_hub.tracker().sessions().empty()) {
        if (m_empty) {
            clearLayout(m_emptyPage->layout());
            m_empty = nullptr;
        }
        rebuildRows();
        m_shows = Shows::sessions;
        m_stack->setCurrentWidget(m_listPage);
        return;
    }
    if (m_shows != Shows::empty || !m_empty) {
        clearLayout(m_emptyPage->layout());
        m_empty = new EmptyAgents(m_actions, m_emptyPage);
        m_emptyPage->layout()->addWidget(m_empty);
    }
    m_shows = Shows::empty;
    m_stack->setCurrentWidget(m_emptyPage);
}

void AgentsPanel::rebuildRows() {
    const auto& sessions = m_hub.tracker().sessions();
    m_count->setText(QString::number(sessions.size()));
    m_clear->setVisible(std::any_of(sessions.begin(), sessions.end(), [](const AgentSession& s) {
        return s.state.is<AgentSession::State::Done>();
    }));
    // The rows there are show the sessions in their new order, each made anew only where its
    // agent or app differs: a stream of hook events changes texts, not widgets.
    std::vector<AgentRow*> old;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (auto* row = qobject_cast<AgentRow*>(item->widget()))
            old.push_back(row);
        delete item;
    }
    AgentHub* hub = &m_hub;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        AgentRow* row = i < old.size() ? std::exchange(old[i], nullptr) : nullptr;
        if (row && !row->setSession(sessions[i])) {
            row->hide();
            row->deleteLater();
            row = nullptr;
        }
        if (!row)
            row = new AgentRow(
                sessions[i], [hub] { return hub->now(); }, m_rowsHolder);
        m_rows->addWidget(row);
    }
    for (AgentRow* row : old) {
        if (row) {
            row->hide();
            row->deleteLater();
        }
    }
    m_rows->addStretch(1);
    m_times->restart();
}

} // namespace kivro
