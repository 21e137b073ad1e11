#include "Kivro/Shell/HUDReadout.h"

#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
constexpr double kLabelSize = 11.5;

QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}
} // namespace

HUDReadout::HUDReadout(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(static_cast<int>(kLevelSeconds * 1000));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownValue = v.toDouble();
        update();
    });
    setFocusPolicy(Qt::NoFocus);
}

double HUDReadout::levelWidth(double value) {
    if (!std::isfinite(value))
        value = 0;
    return std::max(kTrackWidth * std::clamp(value, 0.0, 1.0), kMinLevelWidth);
}

QColor HUDReadout::tint() const {
    return m_hud && m_hud->tint ? *m_hud->tint : QColor(Qt::white);
}

void HUDReadout::setHUD(const std::optional<HUDModel::HUD>& hud) {
    const bool hadBar = showsBar();
    const QSize before = sizeHint();
    m_hud = hud;
    if (showsBar()) {
        const double target = *m_hud->value;
        if (hadBar) {
            // A run of level steps slides the bar's end; the bar itself stays.
            m_animation->stop();
            m_animation->setStartValue(m_shownValue);
            m_animation->setEndValue(target);
            m_animation->start();
        } else {
            m_animation->stop();
            m_shownValue = target;
        }
    }
    if (sizeHint() != before)
        updateGeometry();
    refreshToolTip();
    update();
}

QString HUDReadout::shownLabel() const {
    if (!showsLabel())
        return {};
    return QFontMetricsF(Palette::font(kLabelSize, QFont::DemiBold))
        .elidedText(*m_hud->label, Qt::ElideRight, width());
}

void HUDReadout::refreshToolTip() {
    const QString shown = shownLabel();
    setToolTip(showsLabel() && shown != *m_hud->label ? plainToolTip(*m_hud->label) : QString());
}

void HUDReadout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshToolTip();
}

double HUDReadout::shownLevelWidth() const {
    return levelWidth(m_shownValue);
}

QSize HUDReadout::sizeHint() const {
    if (showsBar())
        return QSize(static_cast<int>(kTrackWidth), 16);
    if (showsLabel()) {
        const QFontMetricsF metrics(Palette::font(kLabelSize, QFont::DemiBold));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(*m_hud->label))) + 1, 16);
    }
    return QSize(0, 16);
}

void HUDReadout::paintEvent(QPaintEvent*) {
    if (!m_hud)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsBar()) {
        const double top = (height() - kBarHeight) / 2;
        painter.fillPath(capsule(QRectF(0, top, kTrackWidth, kBarHeight)), QColor(255, 255, 255, 46));
        painter.fillPath(capsule(QRectF(0, top, shownLevelWidth(), kBarHeight)), tint());
        return;
    }
    if (showsLabel()) {
        // Drawn as plain text: whatever the label holds is never markup.
        painter.setFont(Palette::font(kLabelSize, QFont::DemiBold));
        painter.setPen(tint());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());
    }
}

} // namespace kivro
