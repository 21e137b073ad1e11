#include "Kivro/Agents/AgentIcon.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"

#include <QPainter>

namespace kivro {

QPainterPath GrokMark::path(const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r.adjusted(1.1, 1.1, -1.1, -1.1));
    path.moveTo(r.left() + 0.6, r.bottom() - 1.4);
    path.lineTo(r.right() - 0.6, r.top() + 1.4);
    return path;
}

AgentIcon::AgentIcon(AgentEvent::Source source, QWidget* parent) : QWidget(parent), m_source(source) {
    setFixedSize(kSize, kSize);
    setAccessibleName(
        QString::fromUtf8(displayName(source).data(), static_cast<int>(displayName(source).size())));
}

void AgentIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, kSize, kSize);
    QPainterPath well;
    well.addRoundedRect(frame, 7, 7);
    painter.fillPath(well, QColor(255, 255, 255, qRound(255 * 0.08)));

    if (m_source == AgentEvent::Source::grok) {
        QPen pen(Qt::white, 1.55, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(GrokMark::path(QRectF((kSize - 12) / 2.0, (kSize - 12) / 2.0, 12, 12)));
        return;
    }
    QString symbol;
    QColor color = Palette::text();
    switch (m_source) {
    case AgentEvent::Source::claude:
        symbol = QStringLiteral("asterisk");
        color = QColor(232, 130, 91);
        break;
    case AgentEvent::Source::codex:
        symbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
        break;
    default:
        symbol = QStringLiteral("curlybraces");
        break;
    }
    const double size = 11;
    Symbols::paint(painter, symbol, QPointF(kSize / 2.0, kSize / 2.0), size, color);
}

} // namespace kivro
