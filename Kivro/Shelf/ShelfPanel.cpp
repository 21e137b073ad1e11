#include "Kivro/Shelf/ShelfPanel.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfTile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivro {

namespace {

// The rounded dashed outline of the drop area; it never takes clicks.
class DashedOutline final : public QWidget {
public:
    explicit DashedOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_color, 1.5);
        pen.setDashPattern({5 / 1.5, 4 / 1.5});
        p.setPen(pen);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }

private:
    QColor m_color = Palette::controlOutline();
};

// Keeps an overlay exactly on top of the widget it watches.
class OverlayFollower final : public QObject {
public:
    OverlayFollower(QWidget* watched, QWidget* overlay) : QObject(overlay), m_overlay(overlay) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::Show) {
            m_overlay->setGeometry(static_cast<QWidget*>(watched)->geometry());
            m_overlay->raise();
        }
        return false;
    }

private:
    QWidget* m_overlay;
};

} // namespace

ShelfPanel::ShelfPanel(NotchState& state, ShelfModel& model, FileActions& actions, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_actions(actions) {
    setObjectName(QStringLiteral("shelfPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Shelf"), this);
    title->setFont(Palette::font(12.5, QFont::DemiBold));
    Palette::setTextColor(title, Palette::text());
    header->addWidget(title, 0, Qt::AlignVCenter);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("shelfCount"));
    QFont mono = Palette::font(11);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    m_count->setFont(mono);
    Palette::setTextColor(m_count, Palette::textMuted());
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_clear = new PillButton(QStringLiteral("Clear"), QStringLiteral("xmark"), false, this);
    m_clear->setToolTip(QStringLiteral("Take every file off the shelf (nothing is deleted)"));
    connect(m_clear, &QAbstractButton::clicked, &m_model, [this] { m_model.removeAll(); });
    header->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("shelfEmpty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(4);
    empty->addStretch(1);
    m_emptySymbol =
        new SymbolImage(QStringLiteral("arrow.down.to.line"), 16, Palette::textSecondary(), m_empty);
    empty->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setFont(Palette::font(11.5));
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_row = new QWidget(m_scroll);
    m_tiles = new QHBoxLayout(m_row);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(6);
    m_tiles->addStretch(1);
    m_scroll->setWidget(m_row);
    column->addWidget(m_scroll, 1);

    // Over the empty area it is the area's border; over the row, the drop outline.
    auto* outline = new DashedOutline(this);
    m_outline = outline;
    new OverlayFollower(m_empty, outline);
    new OverlayFollower(m_scroll, outline);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ShelfPanel::refresh);
    connect(&m_model, &ShelfModel::shelfChanged, &m_refresh, qOverload<>(&QTimer::start));
    connect(&m_model, &ShelfModel::thumbnailsChanged, this, [this] {
        for (ShelfTile* tile : tiles())
            tile->update();
    });
    connect(&m_state, &NotchState::dropTargetedChanged, this, &ShelfPanel::targetChanged);
    refresh();
}

std::vector<ShelfTile*> ShelfPanel::tiles() const {
    std::vector<ShelfTile*> out;
    for (int i = 0; i < m_tiles->count(); ++i)
        if (auto* tile = qobject_cast<ShelfTile*>(m_tiles->itemAt(i)->widget()))
            out.push_back(tile);
    return out;
}

QString ShelfPanel::countText() const {
    return m_count->text();
}

QString ShelfPanel::emptyText() const {
    return m_empty->isHidden() ? QString() : m_emptyText->text();
}

bool ShelfPanel::outlineTargeted() const {
    return static_cast<DashedOutline*>(m_outline)->color() == Palette::accent();
}

void ShelfPanel::refreshNow() {
    m_refresh.stop();
    refresh();
}

void ShelfPanel::refresh() {
    const Shelf& shelf = m_model.shelf();
    m_count->setText(QString::number(shelf.items.size()));
    const bool any = !shelf.items.empty();
    m_clear->setVisible(any);

    std::vector<ShelfTile*> old = tiles();
    bool same = old.size() == shelf.items.size();
    for (std::size_t i = 0; same && i < old.size(); ++i)
        same = old[i]->item() == shelf.items[i];
    if (!same) {
        for (ShelfTile* tile : old) {
            m_tiles->removeWidget(tile);
            tile->hide();
            tile->deleteLater();
        }
        int index = 0;
        for (const ShelfItem& item : shelf.items)
            m_tiles->insertWidget(index++, new ShelfTile(m_model, m_actions, item, m_row));
    }
    m_empty->setVisible(!any);
    m_scroll->setVisible(any);
    targetChanged();
}

void ShelfPanel::targetChanged() {
    const bool targeted = m_state.dropTargeted();
    const bool any = !m_model.shelf().items.empty();
    auto* outline = static_cast<DashedOutline*>(m_outline);
    outline->setColor(targeted ? Palette::accent() : Palette::controlOutline());
    // With tiles the outline shows only during a drag; the empty area always has its border.
    outline->setVisible(!any || targeted);
    outline->setGeometry(any ? m_scroll->geometry() : m_empty->geometry());
    outline->raise();
    const QColor color = targeted ? Palette::accent() : Palette::textSecondary();
    m_emptyText->setText(targeted ? QStringLiteral("Let go. Tuk's got it.")
                                  : QStringLiteral("Drop files here. Tuk is hungry."));
    Palette::setTextColor(m_emptyText, color);
    m_emptySymbol->setColor(color);
}

} // namespace kivro
