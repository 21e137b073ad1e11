#include "Kivro/Shell/NotchView.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchPages.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Kit/NotchShape.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/Motion.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Shell/HUDReadout.h"
#include "Kivro/Shell/NotchWindow.h"
#include "Kivro/Shell/StatusWing.h"
#include "Kivro/Shell/TabBar.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivro {

namespace {
constexpr double kExpandedRadius = 26;
constexpr double kNotchedRadius = 12;
constexpr double kPillRadius = 15;
constexpr double kBandPadding = 12;
constexpr double kHUDSymbolSize = 12;
// Between the HUD's symbol and a label that reaches back to it.
constexpr double kReadoutGap = 10;
constexpr double kTraySymbolSize = 11;

constexpr int kShadowRadius = 18;
constexpr int kShadowOffset = 10;
// How far past its end a spring carries the shape, as a share of its way: the shown area leaves
// room for it so the window does not change size in the middle of a move.
constexpr double kOvershoot = 0.05;

QSizeF toQt(Size s) {
    return QSizeF(s.width, s.height);
}

// One pass of a running-sum box blur over the alpha of every row (or column) of `image`.
void boxBlurAlpha(QImage& image, int radius, bool rows) {
    const int lines = rows ? image.height() : image.width();
    const int length = rows ? image.width() : image.height();
    std::vector<int> alpha(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            return rows ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                        : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            alpha[static_cast<size_t>(i)] = qAlpha(at(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            // Premultiplied black: the colour channels stay 0.
            at(i) = qRgba(0, 0, 0, sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0) ? alpha[static_cast<size_t>(out)] : 0;
            sum += (in < length) ? alpha[static_cast<size_t>(in)] : 0;
        }
    }
}
} // namespace

NotchView::NotchView(NotchState& state, const NotchEnvironment& env, const NotchPages* pages, QWidget* parent)
    : QWidget(parent), m_state(state), m_env(env), m_pageMakers(pages),
      m_animation(new QVariantAnimation(this)), m_hudAnimation(new QVariantAnimation(this)),
      m_shownGeometry(state.geometry()), m_geometryAnimation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    setAcceptDrops(true);

    m_band = new QWidget(this);
    auto* band = new QHBoxLayout(m_band);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(4);
    m_tabBar = new TabBar(state, env.status, m_band);
    band->addWidget(m_tabBar, 0, Qt::AlignVCenter);
    band->addStretch(1);
    m_memory = new IconButton(QStringLiteral("brain.head.profile"),
                              QStringLiteral("Memory: to-dos, people and search"), 11,
                              Palette::textSecondary(), m_band);
    m_memory->setAccessibleName(QStringLiteral("Memory"));
    band->addWidget(m_memory, 0, Qt::AlignVCenter);
    connect(m_memory, &QAbstractButton::clicked, this, [this] {
        m_state.requestCollapse();
        if (m_env.actions.showMemory)
            m_env.actions.showMemory();
    });
    m_settings = new IconButton(QStringLiteral("gearshape.fill"), QStringLiteral("Settings"), 11,
                                Palette::textSecondary(), m_band);
    band->addWidget(m_settings, 0, Qt::AlignVCenter);
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        m_state.requestCollapse();
        if (m_env.actions.showSettings)
            m_env.actions.showSettings(std::nullopt);
    });

    m_pages = new QStackedWidget(this);
    for (NotchTab tab : allNotchTabs()) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("page-") + toString(tab));
        new QHBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(page);
    }
    // The collapsed bar shows no panel: they are made in the next turn of the event loop, once the
    // bar is up, or as soon as anything needs them.
    QTimer::singleShot(0, this, &NotchView::fillPages);
    auto selectPage = [this] {
        const auto& tabs = allNotchTabs();
        m_pages->setCurrentIndex(
            static_cast<int>(std::find(tabs.begin(), tabs.end(), m_state.tab()) - tabs.begin()));
    };
    selectPage();
    connect(&state, &NotchState::tabChanged, this, selectPage);

    // The collapsed bar's two wings.
    m_wings = new QWidget(this);
    m_pet = pages ? pages->makePet(m_wings) : nullptr;
    m_symbol = new SymbolImage(kHUDSymbolSize, m_wings);
    m_status = new StatusWing(env.status, m_wings);
    m_readout = new HUDReadout(m_wings);
    connect(m_status, &StatusWing::contentChanged, this, &NotchView::layoutWings);

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble() * m_animation->duration() / 1000.0;
        const double eased = m_reducedMotion
                                 ? QEasingCurve(QEasingCurve::OutQuad).valueForProgress(value.toDouble())
                                 : m_spring.value(t);
        setProgress(m_from + (m_to - m_from) * eased);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        setProgress(m_to);
        showContent(m_state.expanded());
        updateShownArea();
    });
    m_hudAnimation->setStartValue(0.0);
    m_hudAnimation->setEndValue(1.0);
    m_hudAnimation->setDuration(static_cast<int>(std::lround(Animation::tuk().settlingTime() * 1000)));
    connect(m_hudAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble() * m_hudAnimation->duration() / 1000.0;
        setHUDProgress(m_hudFrom + (m_hudTo - m_hudFrom) * Animation::tuk().value(t));
    });
    connect(m_hudAnimation, &QVariantAnimation::finished, this, [this] {
        setHUDProgress(m_hudTo);
        updateShownArea();
    });

    connect(&state, &NotchState::expandedChanged, this, [this](bool expanded) {
        animateTo(expanded);
        // A HUD that came while expanded is already in place when the bar collapses.
        hudOrExpansionChanged(false);
    });
    m_geometryAnimation->setStartValue(0.0);
    m_geometryAnimation->setEndValue(1.0);
    m_geometryAnimation->setDuration(m_hudAnimation->duration());
    connect(m_geometryAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble() * m_geometryAnimation->duration() / 1000.0;
        m_geometryOffset = m_geometryFrom * (1 - Animation::tuk().value(t));
        // The wings follow the bar's width as it slides: a longer label fits once the bar does.
        layoutWings();
        updateShownArea();
        updateMask();
        update();
    });
    connect(m_geometryAnimation, &QVariantAnimation::finished, this, [this] {
        m_geometryOffset = QSizeF(0, 0);
        layoutWings();
        updateMask();
        update();
        updateShownArea();
    });
    connect(&state, &NotchState::geometryChanged, this, &NotchView::geometryChanged);
    connect(&state, &NotchState::dropTargetedChanged, this, [this](bool targeted) {
        // A drag over the notch heads for the shelf; leaving does not switch back.
        if (targeted)
            m_state.setTab(NotchTab::shelf);
        refreshWings();
        update();
    });
    connect(&env.hud, &HUDModel::currentChanged, this, [this] { hudOrExpansionChanged(true); });
    env.settings.watch(Keys::petHidden, this, [this] { refreshWings(); });
    m_compositing = Platform::windowSystem().isCompositing();
    m_hudShown = showHUD();
    m_hudProgress = m_hudShown ? 1 : 0;
    refreshWings();
    showContent(false);
    updateShownArea();
}

bool NotchView::petHidden() const {
    return m_env.settings.value(Keys::petHidden);
}

bool NotchView::showHUD() const {
    return m_env.hud.current().has_value() && !m_state.expanded();
}

NotchView::Leading NotchView::leading() const {
    if (m_state.expanded())
        return Leading::tabs;
    if (showHUD())
        return Leading::hudSymbol;
    if (petHidden())
        return Leading::tray;
    return Leading::pet;
}

NotchView::Trailing NotchView::trailing() const {
    if (m_state.expanded())
        return Trailing::buttons;
    return showHUD() ? Trailing::readout : Trailing::status;
}

void NotchView::hudOrExpansionChanged(bool animated) {
    const bool shown = showHUD();
    if (shown != m_hudShown) {
        m_hudShown = shown;
        m_hudAnimation->stop();
        if (animated && isVisible()) {
            m_hudFrom = m_hudProgress;
            m_hudTo = shown ? 1 : 0;
            m_hudAnimation->start();
            updateShownArea();
        } else {
            m_hudTo = shown ? 1 : 0;
            setHUDProgress(m_hudTo);
        }
    }
    refreshWings();
}

void NotchView::setHUDProgress(double progress) {
    if (m_hudProgress == progress)
        return;
    m_hudProgress = progress;
    layoutWings();
    updateShownArea();
    updateMask();
    update();
}

NotchView::Leading NotchView::wingLeading() const {
    if (showHUD())
        return Leading::hudSymbol;
    return petHidden() ? Leading::tray : Leading::pet;
}

void NotchView::refreshWings() {
    // The wings show the collapsed bar's content also while the shape grows and shrinks: no frame
    // of the move is an empty bar.
    const Leading lead = wingLeading();
    const auto& hud = m_env.hud.current();
    if (m_pet)
        m_pet->setAnticipating(m_state.dropTargeted());
    if (lead == Leading::hudSymbol && hud) {
        m_symbol->setSize(kHUDSymbolSize);
        m_symbol->setSymbol(hud->symbol, m_symbol->isVisible() && m_symbol->property("hud").toBool());
        m_symbol->setColor(hud->tint.value_or(QColor(Qt::white)));
        m_symbol->setProperty("hud", true);
    } else if (lead == Leading::tray) {
        m_symbol->setSize(kTraySymbolSize);
        m_symbol->setSymbol(QStringLiteral("tray.and.arrow.down.fill"), false);
        m_symbol->setColor(m_state.dropTargeted() ? Palette::accent() : Palette::textSecondary());
        m_symbol->setProperty("hud", false);
    }
    if (m_pet)
        m_pet->setVisible(lead == Leading::pet);
    m_symbol->setVisible(lead == Leading::hudSymbol || lead == Leading::tray);
    const Trailing trail = showHUD() ? Trailing::readout : Trailing::status;
    if (trail == Trailing::readout) {
        m_readout->setHUD(hud);
        // A label wider than the usual wing widens the bar further, within bounds; past them it
        // ends in "…".
        const double usual = readoutRoom(kHUDWidening);
        const double need = m_readout->showsLabel() ? m_readout->sizeHint().width() - usual : 0;
        // Beside a housing the readout has half of what the bar widens by; in a pill all of it.
        const double share = m_state.geometry().hasNotch ? 0.5 : 1.0;
        setHUDWidening(std::clamp(kHUDWidening + need / share, kHUDWidening, kHUDMaxWidening));
    }
    m_readout->setVisible(trail == Trailing::readout);
    m_status->setVisible(trail == Trailing::status);
    layoutWings();
}

double NotchView::readoutRoom(double widening) const {
    // As layoutWings() places the readout.
    const NotchGeometry& g = m_state.geometry();
    const double width = g.collapsedSize().width + widening;
    if (g.hasNotch)
        return std::max((width - g.notchWidth) / 2 - 14, 0.0);
    return std::max(width - 2 * kBandPadding - kHUDSymbolSize - kReadoutGap, 0.0);
}

void NotchView::setHUDWidening(double widening) {
    if (widening == m_hudWidening)
        return;
    // A HUD that replaces one of another width slides to its width, as a change of screen does.
    const QSizeF before = shapeSize(m_state.geometry(), m_progress);
    m_hudWidening = widening;
    if (isVisible() && m_hudProgress > 0) {
        m_geometryAnimation->stop();
        m_geometryFrom = before + m_geometryOffset - shapeSize(m_state.geometry(), m_progress);
        m_geometryOffset = m_geometryFrom;
        m_geometryAnimation->start();
    }
    updateShownArea();
}

bool NotchView::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QSizeF NotchView::shapeSize(const NotchGeometry& g, double progress) const {
    return shapeSize(g, progress, m_hudProgress);
}

QSizeF NotchView::shapeSize(const NotchGeometry& g, double progress, double hudProgress) const {
    const QSizeF collapsed = toQt(g.collapsedSize()) + QSizeF(m_hudWidening * hudProgress, 0);
    const QSizeF expanded = toQt(g.expandedSize());
    QSizeF size = collapsed + (expanded - collapsed) * progress;
    if (g.hasNotch)
        size.setWidth(size.width() + 2 * NotchGeometry::flare);
    return size;
}

QRectF NotchView::shapeRect(double progress) const {
    const QSizeF size = shapeSize(m_state.geometry(), progress) + m_geometryOffset;
    return QRectF((width() - size.width()) / 2, 0, size.width(), size.height());
}

QRectF NotchView::drawnArea(double progress, double hudProgress, QSizeF geometryOffset) const {
    const QSizeF size = shapeSize(m_state.geometry(), progress, hudProgress) + geometryOffset;
    QRectF area((width() - size.width()) / 2, 0, size.width(), size.height());
    if (progress > 0.01 && m_compositing)
        area.adjust(-kShadowRadius, 0, kShadowRadius, kShadowOffset + kShadowRadius);
    return area;
}

void NotchView::updateShownArea() {
    // The shape only grows with each of its inputs, so the largest of each bounds every frame.
    auto reach = [](const QVariantAnimation* animation, double now, double from, double to) {
        if (animation->state() != QAbstractAnimation::Running)
            return now;
        return std::max(now, to + kOvershoot * (to - from));
    };
    const double progress = reach(m_animation, m_progress, m_from, m_to);
    const double hud = reach(m_hudAnimation, m_hudProgress, m_hudFrom, m_hudTo);
    const QSizeF offset(reach(m_geometryAnimation, m_geometryOffset.width(), m_geometryFrom.width(), 0),
                        reach(m_geometryAnimation, m_geometryOffset.height(), m_geometryFrom.height(), 0));
    QRect area = drawnArea(progress, hud, offset).toAlignedRect();
    // While anything moves the area only grows: resizing the window under a running animation is
    // what makes it jitter.
    const bool moving = isAnimating() || m_hudAnimation->state() == QAbstractAnimation::Running ||
                        m_geometryAnimation->state() == QAbstractAnimation::Running;
    if (moving && !m_shownArea.isEmpty())
        area |= m_shownArea;
    if (area == m_shownArea)
        return;
    m_shownArea = area;
    emit shownAreaChanged();
}

void NotchView::geometryChanged() {
    m_compositing = Platform::windowSystem().isCompositing();
    const QSizeF shown = shapeSize(m_shownGeometry, m_progress) + m_geometryOffset;
    m_shownGeometry = m_state.geometry();
    m_geometryAnimation->stop();
    m_geometryFrom = shown - shapeSize(m_shownGeometry, m_progress);
    m_geometryOffset = isVisible() ? m_geometryFrom : QSizeF(0, 0);
    if (!m_geometryOffset.isNull())
        m_geometryAnimation->start();
    layoutContent();
    updateShownArea();
    updateMask();
    update();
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
    m_reducedMotion = Platform::motion().reduceMotion();
    m_animation->setDuration(m_reducedMotion ? static_cast<int>(kReducedMotionSeconds * 1000)
                                             : static_cast<int>(std::lround(m_spring.settlingTime() * 1000)));
    // Opening, the band and the page are there from the first frame, cut to the growing shape: a
    // loaded machine may draw few frames of the spring, and none of them may be an empty panel. The
    // collapsed bar's wings stay where they are until the shape rests open, and are back as soon as
    // it starts to close.
    m_from = m_progress;
    m_to = expanded ? 1 : 0;
    m_animation->stop();
    m_animation->start();
    showContent(expanded);
    updateShownArea();
}

void NotchView::setProgress(double progress) {
    if (m_progress == progress)
        return;
    m_progress = progress;
    updateShownArea();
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
    layoutWings();
}

void NotchView::layoutWings() {
    // The collapsed bar: its leading and trailing wings, each padded in from the shape's ends.
    const NotchGeometry& g = m_state.geometry();
    const QRectF shape = shapeRect(0);
    m_wings->setGeometry(shape.toAlignedRect());
    const QRectF local(QPointF(0, 0), shape.size());
    double height = NotchGeometry::pillHeight;
    QRectF leadingArea, trailingArea, readoutArea;
    if (g.hasNotch) {
        height = g.barHeight;
        const double inner = local.width() - 2 * NotchGeometry::flare;
        const double wing = std::max((inner - g.notchWidth) / 2, 0.0);
        const double leadPad = wingLeading() == Leading::pet ? 12 : 14;
        leadingArea = QRectF(NotchGeometry::flare + leadPad, 0, std::max(wing - leadPad, 0.0), height);
        trailingArea =
            QRectF(local.width() - NotchGeometry::flare - wing, 0, std::max(wing - 14, 0.0), height);
        readoutArea = trailingArea;
    } else {
        leadingArea = QRectF(kBandPadding, 0, local.width() / 2 - kBandPadding, height);
        trailingArea = QRectF(local.width() / 2, 0, local.width() / 2 - kBandPadding, height);
        // No housing between the wings: a long label may reach back to the HUD's symbol.
        const double from = kBandPadding + kHUDSymbolSize + kReadoutGap;
        readoutArea = QRectF(from, 0, std::max(local.width() - kBandPadding - from, 0.0), height);
    }
    // Without a housing the pet's square takes the pill's whole height: its hat needs the room.
    const double petSide = g.hasNotch ? std::max(g.barHeight - 4, 1.0) : NotchGeometry::pillHeight;
    auto placeLeading = [&](QWidget* w) {
        const QSize size = w->sizeHint();
        w->setGeometry(QRectF(leadingArea.left(), leadingArea.center().y() - size.height() / 2.0,
                              size.width(), size.height())
                           .toAlignedRect());
    };
    auto placeTrailing = [&](QWidget* w, const QRectF& area, bool fit) {
        QSize size = w->sizeHint();
        if (fit)
            size.setWidth(std::min(size.width(), static_cast<int>(std::floor(area.width()))));
        w->setGeometry(QRectF(area.right() - size.width(), area.center().y() - size.height() / 2.0,
                              size.width(), size.height())
                           .toAlignedRect());
    };
    if (m_pet) {
        m_pet->setSide(petSide);
        placeLeading(m_pet);
    }
    placeLeading(m_symbol);
    placeTrailing(m_status, trailingArea, false);
    // The readout ends a label longer than its place in "…" instead of being cut off at the shape.
    placeTrailing(m_readout, readoutArea, true);
}

void NotchView::fillPages() {
    if (m_pagesFilled)
        return;
    m_pagesFilled = true;
    if (!m_pageMakers)
        return;
    const auto& tabs = allNotchTabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        QWidget* page = m_pages->widget(static_cast<int>(i));
        QWidget* panel = m_pageMakers->make(tabs[i], m_state, page);
        if (!panel)
            continue;
        page->layout()->addWidget(panel);
        // As it would have been when the view was first shown: style sheets and palettes applied.
        panel->ensurePolished();
    }
}

void NotchView::showContent(bool shown) {
    if (shown)
        fillPages();
    m_memory->setVisible(static_cast<bool>(m_env.actions.showMemory));
    m_band->setVisible(shown);
    m_pages->setVisible(shown);
    // The wings belong to the collapsed bar and to every move of the shape; the open panel at rest
    // has its own.
    m_wings->setVisible(!m_state.expanded() || isAnimating());
}

void NotchView::updateMask() {
    // The top-level window itself takes the drawn shape; its shadow is then not drawn.
    QWidget* top = window();
    const QPoint offset = top == this ? QPoint() : mapTo(top, QPoint());
    const QPainterPath outline = shapePath();
    NotchPanel::clipToShape(top, outline.translated(offset), m_compositing);
    // Under a compositor the window shows whole: the band and the page, laid out for the open
    // panel, are cut to the shape themselves while it grows.
    for (QWidget* part : {m_band, static_cast<QWidget*>(m_pages)}) {
        if (outline.contains(QRectF(part->geometry()))) {
            if (!part->mask().isEmpty())
                part->clearMask();
            continue;
        }
        const QPolygon inside = outline.translated(-part->pos()).toFillPolygon().toPolygon();
        QRegion shown = QRegion(inside, Qt::WindingFill) & part->rect();
        // An empty mask would show the whole part: a pixel beside it shows none of it.
        part->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown);
    }
}

QImage NotchView::shadowImage(const QPainterPath& outline) const {
    // Three box blurs of a third of the radius each come close to a Gaussian: a soft edge, no bands.
    const QRect bounds = outline.boundingRect().toAlignedRect();
    if (!m_shadow.isNull() && m_shadowBounds == bounds && m_shadowRadius == radius(m_progress))
        return m_shadow;
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, Qt::black);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, kShadowRadius / 3, true);
        boxBlurAlpha(image, kShadowRadius / 3, false);
    }
    m_shadow = image;
    m_shadowBounds = bounds;
    m_shadowRadius = radius(m_progress);
    return m_shadow;
}

void NotchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
    updateShownArea();
    updateMask();
}

void NotchView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window's shape is in its own coordinates, which the view's place in it shifts.
    updateMask();
}

void NotchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shapePath();
    const NotchGeometry& g = m_state.geometry();
    if (m_progress > 0.01 && m_compositing) {
        // The shadow 10 below the expanded panel, blurred over 18, fading in with the expansion.
        painter.save();
        painter.setOpacity(std::clamp(m_progress, 0.0, 1.0) * 0.55);
        painter.drawImage(QPointF(0, kShadowOffset), shadowImage(outline));
        painter.restore();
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
        m_state.requestMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !m_state.expanded() && bandRect().contains(event->position())) {
        m_state.requestToggle();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NotchView::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag carrying URLs over the drawn shape makes the notch a drop target.
    if (!event->mimeData()->hasUrls() || !shapePath().contains(event->position())) {
        event->ignore();
        return;
    }
    m_state.setDropTargeted(true);
    event->acceptProposedAction();
}

void NotchView::dragMoveEvent(QDragMoveEvent* event) {
    const bool over = event->mimeData()->hasUrls() && shapePath().contains(event->position());
    m_state.setDropTargeted(over);
    if (over)
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotchView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_state.setDropTargeted(false);
    event->accept();
}

void NotchView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    m_state.setDropTargeted(false);
    // The drop is reported as taken whatever becomes of it.
    event->acceptProposedAction();
    if (!urls.isEmpty() && m_env.actions.acceptDrop)
        m_env.actions.acceptDrop(urls);
}

} // namespace kivro
