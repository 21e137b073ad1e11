#include "Kivro/Shell/StatusWing.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Notch/DurationText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace kivro {

namespace {
constexpr double kTextGap = 3;
constexpr double kCupSize = 9.5;
const char* const kCaptureTip = "Kivro is remembering what's on screen. Pause it in Settings → Memory.";

QFont countFont() {
    // Counts and the countdown keep their width as digits change.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}
} // namespace

StatusWing::Content StatusWing::content(const NotchStatus::Snapshot& s, double now) {
    Content c;
    c.captureDot = s.capturing;
    c.keepAwakeCup = s.keepAwake;
    if (s.agentsWaiting) {
        c.indicator = Indicator{"exclamationmark.bubble.fill", 11, Palette::gold(), {}, false};
    } else if (s.agentsWorking > 0) {
        c.indicator = Indicator{"sparkles", 10.5, Palette::accent(),
                                s.agentsWorking >= 2 ? QString::number(s.agentsWorking) : QString(), false};
    } else if (s.focusEnd) {
        const bool rest = s.focusPhase == NotchStatus::FocusPhase::rest;
        c.indicator = Indicator{rest ? "cup.and.saucer.fill" : "timer", 10, Palette::accent(),
                                QString::fromStdString(clock(std::max(0.0, *s.focusEnd - now))), true};
    } else if (s.musicPlaying) {
        c.indicator = Indicator{"waveform", 11, Palette::accent(), {}, false};
    } else if (s.shelfCount > 0) {
        c.indicator =
            Indicator{"tray.full.fill", 10, Palette::textSecondary(), QString::number(s.shelfCount), false};
    }
    return c;
}

StatusWing::StatusWing(NotchStatus& status, QWidget* parent) : QWidget(parent), m_status(status) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setFocusPolicy(Qt::NoFocus);
    connect(&status, &NotchStatus::changed, this, &StatusWing::refresh);
    refresh();
}

StatusWing::~StatusWing() = default;

void StatusWing::refresh() {
    const Content next = content(m_status.snapshot(), Platform::clock().date());
    if (!(next == m_content)) {
        m_content = next;
        updateGeometry();
        update();
        emit contentChanged();
    }
    updateTimer();
}

void StatusWing::updateTimer() {
    // The countdown is the only thing that changes by itself: tick only while it shows.
    const bool wanted =
        m_status.snapshot().focusEnd && m_content.indicator && m_content.indicator->whiteText && isVisible();
    if (wanted && !m_timer)
        m_timer = Platform::clock().schedule(1, true, [this] { refresh(); });
    else if (!wanted)
        m_timer.reset();
}

double StatusWing::textWidth(const QString& text) const {
    return text.isEmpty() ? 0 : QFontMetricsF(countFont()).horizontalAdvance(text);
}

QSize StatusWing::sizeHint() const {
    double width = 0;
    int items = 0;
    if (m_content.captureDot) {
        width += kDot;
        ++items;
    }
    if (m_content.indicator) {
        width += m_content.indicator->symbolSize;
        if (!m_content.indicator->text.isEmpty())
            width += kTextGap + textWidth(m_content.indicator->text);
        ++items;
    }
    if (m_content.keepAwakeCup) {
        width += kCupSize;
        ++items;
    }
    if (items > 1)
        width += kSpacing * (items - 1);
    return QSize(static_cast<int>(std::ceil(width)), 16);
}

void StatusWing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    double x = 0;
    auto glyph = [&](const QString& symbol, double size, const QColor& color) {
        Symbols::paint(painter, symbol, QPointF(x + size / 2, mid), size, color);
        x += size;
    };
    if (m_content.captureDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Palette::accent(), 0.85));
        painter.drawEllipse(QRectF(x, mid - kDot / 2, kDot, kDot));
        x += kDot + kSpacing;
    }
    if (const auto& ind = m_content.indicator) {
        glyph(ind->symbol, ind->symbolSize, ind->color);
        if (!ind->text.isEmpty()) {
            x += kTextGap;
            painter.setFont(countFont());
            painter.setPen(ind->whiteText ? QColor(Qt::white) : Palette::textSecondary());
            const double w = textWidth(ind->text);
            painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, ind->text);
            x += w;
        }
        x += kSpacing;
    }
    if (m_content.keepAwakeCup)
        glyph(QStringLiteral("cup.and.heat.waves.fill"), kCupSize, Palette::gold());
}

bool StatusWing::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const double mid = height() / 2.0;
        if (m_content.captureDot && QRectF(0, mid - kDot, kDot * 2, kDot * 2).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromUtf8(kCaptureTip), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void StatusWing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void StatusWing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.reset();
}

} // namespace kivro
