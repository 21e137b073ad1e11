#include "Kivro/Shelf/Basket.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Shelf/ShelfModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace kivro {

namespace {

bool carriesFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && std::ranges::all_of(urls, [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

void BasketState::setTargeted(bool targeted) {
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    emit changed();
}

void BasketState::setDropped(int dropped) {
    if (m_dropped == dropped)
        return;
    m_dropped = dropped;
    emit changed();
}

BasketView::BasketView(BasketState& state, const PetView::Maker& pet, QWidget* parent)
    : QWidget(parent), m_state(state), m_pet(pet ? pet(this) : nullptr) {
    setObjectName(QStringLiteral("basketView"));
    setAcceptDrops(true);
    connect(&m_state, &BasketState::changed, this, &BasketView::render);
    render();
}

QString BasketView::text() const {
    if (m_state.dropped() < 1)
        return QStringLiteral("Drop here");
    return QStringLiteral("Got ") + (m_state.dropped() == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral("! On the shelf.");
}

QColor BasketView::textColor() const {
    return m_state.targeted() || m_state.dropped() > 0 ? Palette::accent() : Palette::text();
}

void BasketView::render() {
    if (m_pet) {
        m_pet->setEating(m_state.dropped() > 0);
        m_pet->setAnticipating(m_state.targeted() && m_state.dropped() == 0);
    }
    update();
}

QPainterPath BasketView::cardShape(QSizeF size) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), size).adjusted(8, 8, -8, -8), 22, 22);
    return shape;
}

void BasketView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape(size());
    const QRectF card = shape.boundingRect();
    // A soft shadow below the card: a few widening translucent outlines, 6 down.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath halo;
        halo.addRoundedRect(card.adjusted(-i, -i + 6, i, i + 6), 22 + i, 22 + i);
        p.fillPath(halo, QColor(0, 0, 0, 14));
    }
    p.fillPath(shape, QColor(0, 0, 0, int(0.92 * 255)));
    QPen border(m_state.targeted() ? Palette::accent() : Palette::controlOutline(), 1.5);
    if (!m_state.targeted())
        border.setDashPattern({5 / 1.5, 4 / 1.5});
    p.setPen(border);
    QPainterPath inner;
    inner.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 21.25, 21.25);
    p.drawPath(inner);

    const QFont font = Palette::font(12, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const double spacing = 6;
    const double side = m_pet ? m_pet->side() : 0;
    const double block = side + spacing + metrics.height();
    const double top = card.center().y() - block / 2;
    if (m_pet)
        m_pet->move(int(card.center().x() - side / 2), int(top));
    p.setFont(font);
    p.setPen(textColor());
    p.drawText(QRectF(card.left(), top + side + spacing, card.width(), metrics.height()), Qt::AlignHCenter,
               text());
}

void BasketView::dragEnterEvent(QDragEnterEvent* event) {
    if (!carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    m_state.setTargeted(true);
    event->acceptProposedAction();
}

void BasketView::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BasketView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_state.setTargeted(false);
    event->accept();
}

void BasketView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    m_state.setTargeted(false);
    event->acceptProposedAction();
    emit dropped(urls);
}

Basket::Basket(Settings& settings, ShelfModel& shelf, PetView::Maker pet, QObject* parent)
    : QObject(parent), m_settings(settings), m_shelf(shelf), m_pet(std::move(pet)) {}

Basket::~Basket() {
    delete m_panel.data();
}

bool Basket::enabled() const {
    return m_settings.value(Keys::basketEnabled);
}

void Basket::build() {
    auto* panel = new NotchPanel;
    panel->setObjectName(QStringLiteral("basket"));
    panel->setWindowTitle(QStringLiteral("Kivro Basket"));
    panel->resize(kWidth, kHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new BasketView(m_state, m_pet, panel);
    layout->addWidget(m_view);
    connect(m_view, &BasketView::dropped, this, &Basket::drop);
    m_panel = panel;
}

void Basket::show(QPointF at) {
    if (!enabled())
        return;
    if (!m_panel)
        build();
    m_hide.cancel();
    m_state.setDropped(0);
    m_panel->setGeometry(int(std::lround(at.x())) - kWidth / 2, int(std::lround(at.y())) - kLift - kHeight,
                         kWidth, kHeight);
    // The view fills the window.
    NotchPanel::clipToShape(m_panel, BasketView::cardShape(m_panel->size()),
                            Platform::windowSystem().isCompositing());
    Platform::windowSystem().preparePanel(m_panel);
    m_panel->show();
    m_panel->raise();
    m_view->update();
    emit petSignal(MascotSignal::clipboardCopied());
}

void Basket::dragEnded() {
    if (!m_panel || !m_panel->isVisible())
        return;
    m_hide.start((m_state.dropped() < 1 ? kHideMs : kHideAfterDropMs) / 1000.0, [this] {
        // While a drag still hovers over the basket it stays up until the next mouse up.
        if (m_panel && !m_state.targeted())
            m_panel->hide();
    });
}

void Basket::drop(const QList<QUrl>& urls) {
    m_state.setDropped(static_cast<int>(urls.size()));
    m_shelf.accept(urls);
    dragEnded();
}

} // namespace kivro
