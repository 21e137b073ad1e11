#include "Kivro/Shell/NotchView.h"

#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Shell/IconButton.h"
#include "Kivro/Shell/NotchShape.h"
#include "Kivro/Shell/NotchState.h"
#include "Kivro/Shell/NotchWindow.h"
#include "Kivro/Shell/Palette.h"
#include "Kivro/Shell/TabBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>

#include <cmath>

namespace kivro {

namespace {
constexpr double kExpandedRadius = 26;
constexpr double kNotchedRadius = 12;
constexpr double kPillRadius = 15;
constexpr double kBandPadding = 12;

QSizeF toQt(Size s) {
    return QSizeF(s.width, s.height);
}
} // namespace

NotchView::NotchView(NotchState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_animation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);

    m_band = new QWidget(this);
    auto* band = new QHBoxLayout(m_band);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(8);
    m_tabBar = new TabBar(state, m_band);
    band->addWidget(m_tabBar, 0, Qt::AlignVCenter);
    band->addStretch(1);
    m_settings = new IconButton(QStringLiteral("gearshape.fill"), QStringLiteral("Settings"), 11,
                                Palette::textSecondary(), m_band);
    band->addWidget(m_settings, 0, Qt::AlignVCenter);
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (NotchWindow* window = m_state.window())
            window->collapse();
        SettingsWindow::show();
    });

    m_pages = new QStackedWidget(this);
    for (NotchTab tab : allNotchTabs()) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("page-") + toString(tab));
        m_pages->addWidget(page);
    }
    auto selectPage = [this] {
        const auto& tabs = allNotchTabs();
        m_pages->setCurrentIndex(
            static_cast<int>(std::find(tabs.begin(), tabs.end(), m_state.tab()) - tabs.begin()));
    };
    selectPage();
    connect(&state, &NotchState::tabChanged, this, selectPage);

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(static_cast<int>(std::lround(m_spring.settlingTime() * 1000)));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble() * m_animation->duration() / 1000.0;
        setProgress(m_from + (m_to - m_from) * m_spring.value(t));
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        setProgress(m_to);
        showContent(m_state.expanded());
    });
    connect(&state, &NotchState::expandedChanged, this, &NotchView::animateTo);
    connect(&state, &NotchState::geometryChanged, this, [this] {
        m_compositing = Platform::windowSystem().isCompositing();
        layoutContent();
        updateMask();
        update();
    });
    m_compositing = Platform::windowSystem().isCompositing();
    showContent(false);
}

bool NotchView::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QRectF NotchView::shapeRect(double progress) const {
    const NotchGeometry& g = m_state.geometry();
    const QSizeF collapsed = toQt(g.collapsedSize());
    const QSizeF expanded = toQt(g.expandedSize());
    QSizeF size = collapsed + (expanded - collapsed) * progress;
    if (g.hasNotch)
        size.setWidth(size.width() + 2 * NotchGeometry::flare);
    return QRectF((width() - size.width()) / 2, 0, size.width(), size.height());
}

double NotchView::radius(double progress) const {
    const double collapsed = m_state.geometry().hasNotch ? kNotchedRadius : kPillRadius;
    return std::max(0.0, collapsed + (kExpandedRadius - collapsed) * progress);
}

QPainterPath NotchView::shapePath() const {
    const NotchGeometry& g = m_state.geometry();
    const NotchShape shape{g.hasNotch ? NotchGeometry::flare : 0, radius(m_progress), g.hasNotch};
    const QRectF rect = shapeRect(m_progress);
    QPainterPath path = shape.path(rect);
    // An attached outline is laid out from its own origin.
    return g.hasNotch ? path.translated(rect.topLeft()) : path;
}

QRectF NotchView::bandRect() const {
    const NotchGeometry& g = m_state.geometry();
    const QRectF rect = shapeRect(m_state.expanded() ? 1 : 0);
    return QRectF(rect.left(), rect.top(), rect.width(), g.headerHeight());
}

void NotchView::animateTo(bool expanded) {
    m_compositing = Platform::windowSystem().isCompositing();
    showContent(false);
    m_from = m_progress;
    m_to = expanded ? 1 : 0;
    m_animation->stop();
    m_animation->start();
}

void NotchView::setProgress(double progress) {
    if (m_progress == progress)
        return;
    m_progress = progress;
    updateMask();
    update();
}

void NotchView::layoutContent() {
    const NotchGeometry& g = m_state.geometry();
    const QRectF shape = shapeRect(1);
    const double inset = g.hasNotch ? NotchGeometry::flare : 0;
    const double leading = g.hasNotch ? 16 : kBandPadding;
    QRectF band(shape.left() + inset + leading, shape.top(), shape.width() - 2 * inset - 2 * leading,
                g.headerHeight());
    m_band->setGeometry(band.toAlignedRect());
    const QRectF page(shape.left() + inset + 16, shape.top() + g.headerHeight() + 8,
                      shape.width() - 2 * inset - 32, shape.height() - g.headerHeight() - 8 - 14);
    m_pages->setGeometry(page.toAlignedRect());
}

void NotchView::showContent(bool shown) {
    m_band->setVisible(shown);
    m_pages->setVisible(shown);
}

void NotchView::updateMask() {
    // Without a compositor the transparent canvas would show as a black box: clip the window to
    // the shape instead (its shadow is then not drawn).
    if (m_compositing) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    setMask(QRegion(shapePath().toFillPolygon().toPolygon()));
}

void NotchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
    updateMask();
}

void NotchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shapePath();
    const NotchGeometry& g = m_state.geometry();
    if (m_progress > 0.01 && m_compositing) {
        // A soft shadow 10 below the expanded panel, about 18 wide, fading in with the expansion.
        const QPainterPath dropped = outline.translated(0, 10);
        const double strength = std::clamp(m_progress, 0.0, 1.0) * 0.55;
        for (double spread : {18.0, 12.0, 6.0}) {
            QPainterPathStroker stroker;
            stroker.setWidth(spread * 2);
            stroker.setJoinStyle(Qt::RoundJoin);
            painter.fillPath(stroker.createStroke(dropped).united(dropped),
                             QColor(0, 0, 0, static_cast<int>(255 * strength / 3)));
        }
    }
    painter.fillPath(outline, Qt::black);
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (m_state.dropTargeted()) {
        QColor accent = Palette::accent();
        accent.setAlphaF(0.9f);
        pen.setColor(accent);
        pen.setWidthF(1.5);
    } else if (!g.hasNotch) {
        pen.setColor(Palette::border());
        pen.setWidthF(1);
    } else {
        return;
    }
    painter.save();
    painter.setClipPath(outline);
    painter.strokePath(outline, pen);
    painter.restore();
}

void NotchView::mousePressEvent(QMouseEvent* event) {
    // The app's menu is one right click away even on a desktop without a tray.
    if (event->button() == Qt::RightButton) {
        if (NotchWindow* window = m_state.window())
            emit window->menuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !m_state.expanded() && bandRect().contains(event->position())) {
        if (NotchWindow* window = m_state.window())
            window->toggle();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace kivro
