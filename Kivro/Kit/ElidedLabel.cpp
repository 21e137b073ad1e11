#include "Kivro/Kit/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace kivro {

namespace {
// Embeddings, overrides and isolates: in text from outside they would reorder the rest of the row
// (an override can make a name read backwards), so they are shown as gaps instead.
bool isDirectionalFormatting(QChar c) {
    return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
           (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}
} // namespace

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        const bool isBreak = c.category() == QChar::Other_Control || c == QChar(0x2028) ||
                             c == QChar(0x2029) || c == QChar(0x85) || isDirectionalFormatting(c);
        if (isBreak) {
            if (!inBreak)
                out += QLatin1Char(' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    // As rich text the tooltip wraps; escaped, nothing in it is taken for a tag.
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(oneLine(text)), m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString& text) {
    const QString next = oneLine(text);
    if (next == m_text)
        return;
    m_text = next;
    setAccessibleName(m_text);
    updateGeometry();
    refreshToolTip();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_mode = mode;
    refreshToolTip();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

QString ElidedLabel::shownText() const {
    return QFontMetricsF(font()).elidedText(m_text, m_mode, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(qMin(qCeil(metrics.horizontalAdvance(m_text)) + 1, 600), qCeil(metrics.height()));
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(10, qCeil(QFontMetricsF(font()).height()));
}

void ElidedLabel::refreshToolTip() {
    setToolTip(shownText() == m_text ? QString() : plainToolTip(m_text));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refreshToolTip();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace kivro
