#include "Kivro/Kit/AppStyle.h"

#include "Kivro/Kit/Palette.h"

#include <QAbstractSpinBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace kivro {

namespace {

bool keyboardFocus(const QStyleOption* option) {
    return option->state.testFlag(QStyle::State_HasFocus) &&
           option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

QColor outlineOf(const QStyleOption* option, bool focus) {
    if (!option->state.testFlag(QStyle::State_Enabled)) {
        QColor dim = Palette::controlOutline();
        dim.setAlphaF(0.45f);
        return dim;
    }
    return focus ? Palette::accent() : Palette::controlOutline();
}

// The rectangle a line `pen` wide follows to lie just inside `rect`.
QRectF inset(const QRect& rect, double pen) {
    return QRectF(rect).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
}

void drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const bool on = option->state.testFlag(QStyle::State_On);
    const bool partly = option->state.testFlag(QStyle::State_NoChange);
    const bool enabled = option->state.testFlag(QStyle::State_Enabled);
    const double side = std::min(option->rect.width(), option->rect.height());
    const QRect square(option->rect.x() + int((option->rect.width() - side) / 2),
                       option->rect.y() + int((option->rect.height() - side) / 2), int(side), int(side));
    const QRectF box = inset(square, 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = on || partly ? Palette::accent() : option->palette.color(QPalette::Base);
    if (!enabled && (on || partly))
        fill.setAlphaF(0.45f);
    if (option->state.testFlag(QStyle::State_Sunken))
        fill = fill.lighter(on || partly ? 90 : 160);
    painter->setBrush(fill);
    painter->setPen(QPen(on || partly ? fill : outlineOf(option, keyboardFocus(option)), 1));
    painter->drawRoundedRect(box, 3, 3);
    if (keyboardFocus(option) && (on || partly)) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option->palette.color(QPalette::Text), 1));
        painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }
    if (on || partly) {
        QPen mark(QColor(0, 0, 0, enabled ? 255 : 160), std::max(1.5, side * 0.13));
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        const double w = box.width(), h = box.height();
        QPainterPath path;
        if (partly) {
            path.moveTo(box.left() + w * 0.25, box.center().y());
            path.lineTo(box.right() - w * 0.25, box.center().y());
        } else {
            path.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
            path.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
            path.lineTo(box.left() + w * 0.78, box.top() + h * 0.30);
        }
        painter->drawPath(path);
    }
    painter->restore();
}

void drawRadioButton(const QStyleOption* option, QPainter* painter) {
    const bool on = option->state.testFlag(QStyle::State_On);
    const double side = std::min(option->rect.width(), option->rect.height());
    const QRectF circle(QRectF(option->rect).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(on ? Palette::accent() : option->palette.color(QPalette::Base));
    painter->setPen(QPen(on ? Palette::accent() : outlineOf(option, keyboardFocus(option)), 1));
    painter->drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        const double dot = side * 0.36;
        painter->drawEllipse(QRectF(circle.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
    }
    painter->restore();
}

void drawOutline(const QRectF& rect, double radius, const QColor& color, QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 1));
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
    case PE_IndicatorCheckBox:
        drawCheckBox(option, painter);
        return;
    case PE_IndicatorRadioButton:
        drawRadioButton(option, painter);
        return;
    case PE_PanelMenu: {
        // Fusion frames a menu in a shade darker than its ground, which vanishes over a dark window.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setPen(QColor(255, 255, 255, 40));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        // Fusion's focus frame is its highlight, darkened and mostly transparent: on a dark ground
        // it barely shows. The accent reads on every ground the app draws.
        if (option->state.testFlag(State_KeyboardFocusChange))
            drawOutline(inset(option->rect, 1), 2, Palette::accent(), painter);
        return;
    case PE_FrameLineEdit:
        drawOutline(inset(option->rect, 1), 3, outlineOf(option, option->state.testFlag(State_HasFocus)),
                    painter);
        return;
    case PE_PanelButtonCommand: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool flat = button && button->features.testFlag(QStyleOptionButton::Flat);
        const bool down = option->state & (State_Sunken | State_On);
        // Fusion's own outline sits on the same line, one pixel in from the sides and bottom.
        if (!flat || down)
            drawOutline(QRectF(option->rect).adjusted(0.5, 1, -1, -0.5), 2,
                        outlineOf(option, keyboardFocus(option)), painter);
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    QSize made = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // A flat button reads as a link: it keeps its tight box.
        if (button && !button->features.testFlag(QStyleOptionButton::Flat))
            made += QSize(2 * kButtonPadX, 2 * kButtonPadY);
    } else if (type == CT_ToolButton) {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool && !tool->text.isEmpty() && tool->toolButtonStyle == Qt::ToolButtonTextBesideIcon &&
            !tool->icon.isNull())
            made += QSize(2 * kButtonPadX, 2 * kButtonPadY);
    }
    return made;
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (element == CE_ToolButtonLabel && tool && !tool->text.isEmpty() && !tool->icon.isNull() &&
        tool->toolButtonStyle == Qt::ToolButtonTextBesideIcon) {
        // Fusion puts the symbol against the left edge and the title after it; both go to the middle.
        const int content = tool->iconSize.width() + 4 + tool->fontMetrics.horizontalAdvance(tool->text) + 2;
        const int spare = std::max((tool->rect.width() - content) / 2, 0);
        QStyleOptionToolButton centred(*tool);
        centred.rect = tool->rect.adjusted(spare, 0, -spare, 0);
        QProxyStyle::drawControl(element, &centred, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent)
        return kScrollBarWidth;
    if (metric == PM_ScrollBarSliderMin)
        return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The whole bar is the handle's track: no arrow buttons.
    const bool across = bar->orientation == Qt::Horizontal;
    const QRect all = bar->rect;
    const int length = across ? all.width() : all.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = range > 0 ? int(qint64(bar->pageStep) * length / (range + bar->pageStep)) : length;
    handle = std::clamp(handle, std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget)), length);
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    const QRect slider = across ? QRect(all.x() + start, all.y(), handle, all.height())
                                : QRect(all.x(), all.y() + start, all.width(), handle);
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    case SC_ScrollBarGroove:
        return all;
    case SC_ScrollBarSlider:
        return slider;
    case SC_ScrollBarSubPage:
        return across ? QRect(all.x(), all.y(), start, all.height())
                      : QRect(all.x(), all.y(), all.width(), start);
    case SC_ScrollBarAddPage:
        return across ? QRect(slider.right() + 1, all.y(), all.right() - slider.right(), all.height())
                      : QRect(all.x(), slider.bottom() + 1, all.width(), all.bottom() - slider.bottom());
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        // The ground beneath shows through; the handle is light enough to find on any dark one.
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (!handle.isEmpty() && option->state.testFlag(State_Enabled)) {
            const bool active = option->activeSubControls.testFlag(SC_ScrollBarSlider) &&
                                option->state & (State_MouseOver | State_Sunken);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 255, 255, active ? 110 : 60));
            const QRectF slim = QRectF(handle).adjusted(2, 2, -2, -2);
            const double radius = std::min(slim.width(), slim.height()) / 2;
            painter->drawRoundedRect(slim, radius, radius);
            painter->restore();
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_SpinBox)
        return;
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (!spin)
        return;
    // The arrows on the field's own ground, in the secondary text's colour.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const SubControl sub : {SC_SpinBoxUp, SC_SpinBoxDown}) {
        const QRect button = subControlRect(control, option, sub, widget);
        if (button.isEmpty())
            continue;
        painter->fillRect(button, option->palette.base());
        const bool enabled =
            spin->stepEnabled.testFlag(sub == SC_SpinBoxUp ? QAbstractSpinBox::StepUpEnabled
                                                           : QAbstractSpinBox::StepDownEnabled) &&
            option->state.testFlag(State_Enabled);
        QColor ink = Palette::textSecondary();
        if (!enabled)
            ink.setAlphaF(0.4f);
        else if (option->activeSubControls.testFlag(sub) && option->state.testFlag(State_Sunken))
            ink = Palette::text();
        painter->setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(button).center();
        const double w = std::min(button.width(), button.height() * 2) * 0.22, h = w * 0.55;
        const double flip = sub == SC_SpinBoxUp ? 1 : -1;
        QPainterPath chevron;
        chevron.moveTo(c.x() - w, c.y() + flip * h / 2);
        chevron.lineTo(c.x(), c.y() - flip * h / 2);
        chevron.lineTo(c.x() + w, c.y() + flip * h / 2);
        painter->drawPath(chevron);
    }
    painter->restore();
    if (spin->frame)
        drawOutline(inset(option->rect, 1), 2, outlineOf(option, option->state.testFlag(State_HasFocus)),
                    painter);
}

} // namespace kivro
