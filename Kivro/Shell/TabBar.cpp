#include "Kivro/Shell/TabBar.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kivro {

namespace {
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 22;
constexpr double kSymbolSize = 11;

QString symbolFor(NotchTab tab) {
    switch (tab) {
    case NotchTab::home:
        return QStringLiteral("house.fill");
    case NotchTab::chat:
        return QStringLiteral("bubble.left.fill");
    case NotchTab::shelf:
        return QStringLiteral("tray.full.fill");
    case NotchTab::clipboard:
        return QStringLiteral("doc.on.clipboard.fill");
    case NotchTab::agents:
        return QStringLiteral("sparkles");
    case NotchTab::tools:
        return QStringLiteral("timer");
    case NotchTab::edit:
        break;
    }
    return {};
}

QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}

class TabButton final : public QAbstractButton {
public:
    TabButton(NotchTab tab, NotchState& state, NotchStatus& status, QWidget* parent)
        : QAbstractButton(parent), m_tab(tab), m_state(state), m_status(status) {
        setFixedSize(kButtonWidth, kButtonHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        const QString raw = toString(tab);
        setToolTip(raw.left(1).toUpper() + raw.mid(1));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = m_state.tab() == m_tab;
        if (selected)
            painter.fillPath(capsule(rect()), Palette::wellHover());
        const QColor color = selected ? Palette::text() : Palette::textTertiary();
        Symbols::paint(painter, symbolFor(m_tab), QRectF(rect()).center(), kSymbolSize, color);
        if (m_tab == NotchTab::chat && m_status.snapshot().chatUnread) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::accent());
            painter.drawEllipse(TabBar::unreadDot(rect()));
        }
    }
    bool hitButton(const QPoint& pos) const override { return capsule(rect()).contains(pos); }

private:
    NotchTab m_tab;
    NotchState& m_state;
    NotchStatus& m_status;
};
} // namespace

QRectF TabBar::unreadDot(const QRectF& button) {
    return QRectF(button.right() - 5 - kUnreadDot, button.top() + 3, kUnreadDot, kUnreadDot);
}

TabBar::TabBar(NotchState& state, NotchStatus& status, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (NotchTab tab : notchTabBar()) {
        auto* button = new TabButton(tab, state, status, this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            m_state.setTab(tab);
            // The chat is read by typing into it: choosing it puts the caret in its field.
            if (tab == NotchTab::chat)
                m_state.requestKeyboard();
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons[tab] = button;
    }
    connect(&status, &NotchStatus::chatUnreadChanged, this, [this] {
        if (QAbstractButton* chat = button(NotchTab::chat))
            chat->update();
    });
    connect(&state, &NotchState::tabChanged, this, [this] {
        for (auto& [_, button] : m_buttons)
            button->update();
    });
}

QAbstractButton* TabBar::button(NotchTab tab) const {
    auto it = m_buttons.find(tab);
    return it == m_buttons.end() ? nullptr : it->second;
}

} // namespace kivro
