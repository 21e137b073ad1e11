#include "Kivro/Pet/TukPainter.h"

#include "Kivro/Kit/Palette.h"
#include "KivroCore/Mascot/PetSkin.h"

#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivro {

namespace {
constexpr double kPi = std::numbers::pi;

QColor hex(unsigned rgb) {
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha * c.alphaF(), 0.0, 1.0)));
    return c;
}

QColor hsb(double h, double sat, double b) {
    return QColor::fromHsvF(static_cast<float>(h - std::floor(h)), static_cast<float>(sat),
                            static_cast<float>(b));
}

double frac(double x) {
    return x - std::trunc(x);
}

QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    const double limit = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, std::min(radius, limit), std::min(radius, limit));
    return path;
}

void fill(QPainter& p, const QPainterPath& path, const QBrush& brush) {
    p.fillPath(path, brush);
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color) {
    p.fillPath(rounded(r, radius), color);
}

void fillEllipse(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath path;
    path.addEllipse(r);
    p.fillPath(path, color);
}

QPen linePen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

void stroke(QPainter& p, const QPainterPath& path, const QPen& pen) {
    p.strokePath(path, pen);
}

QLinearGradient verticalGradient(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// SplitMix64's output function: fixed pseudo-random properties per column and character place.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
constexpr std::uint64_t G = 0x9E3779B97F4A7C15ULL;

const QString& matrixGlyphs() {
    static const QString glyphs =
        QString::fromUtf8("01アイウエオカキクケコサシスセソタチツテトﾊﾐﾋｰｳｼﾅﾓﾆｻﾜﾂｵﾘｱﾎﾃﾏｹﾒｴｶｷﾑﾕﾗｾﾈｽﾀﾇﾍ");
    return glyphs;
}
const QString& codeGlyphs() {
    static const QString glyphs = QStringLiteral("abcdefghijklmnopqrstuvwxyz{}()=;<>/+*");
    return glyphs;
}

enum class Design { normal, mono, rounded };

// Text centred on a point. Drawn at a fixed pixel size and scaled, so fractional sizes stay exact.
void drawText(QPainter& p, const QString& text, QPointF center, double size, QFont::Weight weight,
              const QColor& color, Design design = Design::normal) {
    if (size <= 0)
        return;
    constexpr int kBase = 100;
    QFont font;
    if (design == Design::mono) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(kBase);
    font.setWeight(weight);
    p.save();
    p.translate(center);
    p.scale(size / kBase, size / kBase);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(-10 * kBase, -kBase, 20 * kBase, 2 * kBase), Qt::AlignCenter, text);
    p.restore();
}

struct BodyColors {
    QColor top;
    QColor bottom;
    QColor dark;
};

bool inEatingSet(Mood m) {
    return m == Mood::eating || m == Mood::working || m == Mood::burping || m == Mood::thinking;
}

// One stroke or fill of the face, so the glow can be laid under it.
struct Mark {
    QPainterPath path;
    bool filled;
    QColor color;
};

void drawMarks(QPainter& p, const std::vector<Mark>& marks, double line, std::optional<QColor> glow,
               double glowRadius) {
    if (glow) {
        // A soft halo from wider translucent strokes instead of a blur: cheap at any size.
        for (int pass = 2; pass >= 1; --pass) {
            const QColor c = withAlpha(*glow, 0.8 * 0.22);
            for (const Mark& m : marks) {
                const double width =
                    (m.filled ? 0 : line) + 2 * glowRadius * pass / 2.0 + (m.filled ? 0.5 : 0);
                p.strokePath(m.path, QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
        }
    }
    for (const Mark& m : marks) {
        if (m.filled)
            p.fillPath(m.path, m.color);
        else
            stroke(p, m.path, linePen(m.color, line));
    }
}
} // namespace

TukColors TukColors::fromSkin(const PetSkin& skin) {
    auto color = [](const std::optional<std::string>& text) -> std::optional<QColor> {
        const auto rgb = PetSkin::rgb(text);
        if (!rgb)
            return std::nullopt;
        return QColor::fromRgbF(static_cast<float>(rgb->red), static_cast<float>(rgb->green),
                                static_cast<float>(rgb->blue));
    };
    const QColor gray(142, 142, 147);
    return TukColors{color(skin.bodyTop).value_or(gray), color(skin.bodyBottom).value_or(gray),
                     color(skin.face), color(skin.cheeks), color(skin.glow)};
}

QColor TukPainter::glowColor() const {
    if (f.colors && f.colors->glow)
        return *f.colors->glow;
    return Palette::accent();
}

TukPainter::Reach TukPainter::reach(const TukFrame& frame) {
    // Measured by drawing every body in every mood over its whole animation, plus a little: the
    // body alone (a dance tilts the keyboard's corners), then what each addition needs.
    Reach r{0.04, 0.03, 0.04, 0.05};
    auto cover = [&r](const Reach& more) {
        r = {std::max(r.left, more.left), std::max(r.top, more.top), std::max(r.right, more.right),
             std::max(r.bottom, more.bottom)};
    };
    switch (frame.hat) {
    case Hat::none:
    case Hat::sunglasses:
        break;
    case Hat::party:
        cover({0, 0.33, 0, 0});
        break;
    case Hat::bow:
        cover({0, 0.07, 0, 0});
        break;
    case Hat::beanie:
    case Hat::pumpkin:
    case Hat::diya:
        cover({0, 0.23, 0, 0});
        break;
    case Hat::headphones:
        cover({0.09, 0, 0.09, 0});
        break;
    case Hat::halo:
        cover({0, 0.19, 0, 0});
        break;
    case Hat::crown:
        cover({0, 0.16, 0, 0});
        break;
    case Hat::flower:
        cover({0, 0.08, 0, 0});
        break;
    case Hat::santa:
        cover({0, 0.24, 0.19, 0});
        break;
    }
    if (frame.shiny)
        cover({0.1, 0.19, 0.07, 0});
    // Floating symbols, the thought bubble, flying keys and confetti.
    if (frame.extras)
        cover({0.09, 0.33, 0.24, 0.05});
    return r;
}

namespace {
// Anti-aliasing reaches half a pixel past a shape's edge.
constexpr double kAir = 1;

// The square of side `s` whose drawing stands on the floor of `room`, centred across it; spare
// room stays above the pet.
QRectF standing(const QRectF& room, double s, const TukPainter::Reach& r) {
    const double left = room.left() + (room.width() - (1 + r.left + r.right) * s) / 2 + r.left * s;
    const double top = room.bottom() - kAir - (1 + r.bottom) * s;
    return QRectF(left, top, s, s);
}
} // namespace

TukPainter::Reach TukPainter::reachOf(const TukFrame& frame) {
    // Drawn at a side of 128 with room for any reach: a pixel is under 0.01 of the side.
    constexpr int kSide = 128;
    constexpr int kRoom = kSide / 2;
    QImage image(kSide + 2 * kRoom, kSide + 2 * kRoom, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(kRoom, kRoom);
        drawSquare(painter, kSide, frame);
    }
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return {};
    auto past = [](int pixels) { return std::max(0.0, (pixels + 1.0) / kSide); };
    return {past(kRoom - minX), past(kRoom - minY), past(maxX + 1 - kRoom - kSide),
            past(maxY + 1 - kRoom - kSide)};
}

QRectF TukPainter::square(QSizeF size, const Reach& r) {
    const double s = std::max(0.0, std::min((size.width() - 2 * kAir) / (1 + r.left + r.right),
                                            (size.height() - 2 * kAir) / (1 + r.top + r.bottom)));
    return standing(QRectF(QPointF(0, 0), size), s, r);
}

QRectF TukPainter::canvas(const QRectF& square, const Reach& r) {
    const double s = square.width();
    return square.adjusted(-r.left * s - kAir, -r.top * s - kAir, r.right * s + kAir, r.bottom * s + kAir);
}

QRectF TukPainter::canvasIn(const QRectF& room, double side, const Reach& r) {
    if (square(room.size(), r).width() <= side)
        return room;
    return canvas(standing(room, side, r), r);
}

void TukPainter::draw(QPainter& painter, QSizeF size, const TukFrame& frame) {
    draw(painter, size, frame, reach(frame));
}

void TukPainter::draw(QPainter& painter, QSizeF size, const TukFrame& frame, const Reach& reach) {
    const QRectF place = square(size, reach);
    if (!(place.width() > 0))
        return;
    painter.save();
    painter.translate(place.topLeft());
    drawSquare(painter, place.width(), frame);
    painter.restore();
}

void TukPainter::drawSquare(QPainter& painter, double s, const TukFrame& frame) {
    TukPainter tp(painter, frame, s);
    const double t = frame.t;
    const double breath = 0.012 * std::sin(2.2 * t);
    double sq = breath, angle = 0, dx = 0, dy = 0;
    switch (frame.mood) {
    case Mood::love:
        sq = 0.02 * std::sin(5 * t);
        break;
    case Mood::eating:
        sq = 0.05 * std::abs(std::sin(14 * t));
        break;
    case Mood::burping:
        sq = -0.04 * std::abs(std::sin(10 * t));
        break;
    case Mood::dancing:
        sq = 0.035 * std::sin(8 * t);
        angle = 0.12 * std::sin(4 * t);
        dx = 0.05 * s * std::sin(4 * t);
        break;
    case Mood::alert:
        dx = 0.012 * s * std::sin(40 * t);
        break;
    case Mood::sweaty:
        dx = 0.006 * s * std::sin(30 * t);
        break;
    case Mood::celebrating:
        sq = 0.025 * std::cos(14 * t);
        dy = -0.1 * s * std::abs(std::sin(7 * t));
        break;
    case Mood::dizzy:
        angle = 0.2 * std::sin(6 * t);
        break;
    case Mood::working:
        dy = -0.01 * s * std::abs(std::sin(12 * t));
        break;
    case Mood::thinking:
        angle = 0.05 * std::sin(1.4 * t);
        break;
    case Mood::typing: {
        const double k = frame.keyAges.empty() ? 0.0 : std::max(0.0, 1 - frame.keyAges.back() / 0.15);
        sq = 0.03 * k;
        angle = (frame.heat - 0.5) * 0.06;
        dy = -0.035 * s * k;
        break;
    }
    default:
        break;
    }
    if (frame.anticipating)
        sq = 0.01 * std::sin(9 * t) - 0.035;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPointF base(0.5 * s + dx, 0.95 * s + dy);
    painter.translate(base);
    painter.rotate(angle * 180.0 / kPi);
    painter.translate(-base);

    Rects rects;
    switch (frame.character) {
    case PetCharacter::classic:
        rects = tp.drawClassic(sq, base);
        break;
    case PetCharacter::retro:
        rects = tp.drawCompact(sq, base);
        break;
    case PetCharacter::candy:
        rects = tp.drawCandy(sq, base);
        break;
    }
    const Face face = tp.drawScreen(rects.screen);
    if (frame.hat != Hat::none)
        tp.drawHat(rects.body, face);
    if (frame.shiny)
        tp.drawSparkles(rects.body);
    if (frame.mood == Mood::sweaty)
        tp.drawSweat(rects.body);
    if (frame.extras)
        tp.drawExtras(rects.body);
    painter.restore();
}

// ---- bodies ------------------------------------------------------------------------------------

TukPainter::Rects TukPainter::drawClassic(double sq, QPointF base) {
    BodyColors c;
    if (f.colors)
        c = {f.colors->top, f.colors->bottom, withAlpha(f.colors->bottom, 0.9)};
    else
        c = {hsb(f.hue, 0.16, 0.93), hsb(f.hue, 0.24, 0.74), hsb(f.hue, 0.28, 0.5)};

    const double w = 0.92 * s * (1 + sq), h = 0.22 * s * (1 - sq);
    const QRectF kb(base.x() - w / 2, base.y() - h, w, h);
    QPainterPath keyboard;
    keyboard.moveTo(kb.left() + 0.07 * w, kb.top());
    keyboard.lineTo(kb.right() - 0.07 * w, kb.top());
    keyboard.lineTo(kb.right(), kb.bottom() - 0.2 * h);
    keyboard.quadTo(QPointF(kb.right(), kb.bottom()), QPointF(kb.right() - 0.04 * w, kb.bottom()));
    keyboard.lineTo(kb.left() + 0.04 * w, kb.bottom());
    keyboard.quadTo(QPointF(kb.left(), kb.bottom()), QPointF(kb.left(), kb.bottom() - 0.2 * h));
    keyboard.closeSubpath();
    fill(p, keyboard, verticalGradient(kb, c.top, c.bottom));

    const int rows = s >= 40 ? 3 : 2;
    for (int i = 0; i < rows; ++i) {
        const double y = kb.top() + (0.25 + 0.22 * i) * h;
        const double inset = (0.13 - 0.015 * i) * w;
        if (s >= 40) {
            const double g = 0.012 * w;
            const double k = (w - 2 * inset - 9 * g) / 10;
            for (int j = 0; j < 10; ++j)
                fillRounded(p, QRectF(kb.left() + inset + j * (k + g), y, k, 0.14 * h), 0.2 * k,
                            withAlpha(c.dark, 0.55));
        } else {
            p.fillRect(QRectF(kb.left() + inset, y, w - 2 * inset, std::max(0.12 * h, 1.0)),
                       withAlpha(c.dark, 0.5));
        }
    }

    const double mw = 0.66 * s * (1 + sq), mh = 0.56 * s * (1 - sq);
    const QRectF monitor(base.x() - mw / 2, kb.top() - mh - 0.015 * s, mw, mh);
    const QPainterPath monitorPath = rounded(monitor, 0.07 * mw);
    fill(p, monitorPath, verticalGradient(monitor, c.top, c.bottom));
    stroke(p, monitorPath, linePen(withAlpha(Qt::white, 0.3), std::max(0.5, 0.008 * s)));

    const QRectF screen(monitor.left() + 0.1 * mw, monitor.top() + 0.1 * mh, 0.8 * mw, 0.7 * mh);
    fillRounded(p, grown(screen, 0.03 * mw), 0.06 * mw, withAlpha(c.dark, 0.5));

    const QRectF slot(kb.right() - 0.3 * w, kb.top() + 0.06 * h, 0.18 * w, std::max(0.08 * h, 1.2));
    if (f.mood == Mood::eating || f.anticipating)
        drawDisk(slot, 0.12 * w);
    fillRounded(p, slot, slot.height() / 2, withAlpha(Qt::black, 0.55));

    const double d = 0.04 * mw;
    fillEllipse(p, QRectF(monitor.right() - 0.12 * mw, monitor.bottom() - 0.12 * mh, d, d),
                inEatingSet(f.mood) ? glowColor() : withAlpha(c.dark, 0.6));
    return {monitor, screen};
}

TukPainter::Rects TukPainter::drawCompact(double sq, QPointF base) {
    BodyColors c;
    if (f.colors)
        c = {f.colors->top, f.colors->bottom, withAlpha(f.colors->bottom, 0.9)};
    else
        c = {hsb(f.hue, 0.14, 0.96), hsb(f.hue, 0.2, 0.8), hsb(f.hue, 0.25, 0.55)};

    const double w = 0.7 * s * (1 + sq), h = 0.8 * s * (1 - sq);
    const QRectF body(base.x() - w / 2, base.y() - 0.02 * s - h, w, h);
    for (double x : {body.center().x() - 0.4 * w, body.center().x() + 0.2 * w})
        fillRounded(p, QRectF(x, body.bottom() - 0.01 * s, 0.2 * w, 0.04 * s), 0.02 * s, c.dark);

    const QPainterPath shell = rounded(body, 0.13 * w);
    fill(p, shell, verticalGradient(body, c.top, c.bottom));
    stroke(p, shell, linePen(withAlpha(Qt::white, 0.35), std::max(0.5, 0.008 * s)));

    const QRectF screen(body.left() + 0.13 * w, body.top() + 0.09 * h, 0.74 * w, 0.52 * h);
    fillRounded(p, grown(screen, 0.035 * w), 0.1 * w, withAlpha(c.dark, 0.55));

    const QRectF slot(body.center().x() - 0.02 * w, body.top() + 0.76 * h, 0.34 * w,
                      std::max(1.5, 0.035 * h));
    if (f.mood == Mood::eating || f.anticipating)
        drawDisk(slot, 0.22 * w);
    fillRounded(p, slot, slot.height() / 2, withAlpha(Qt::black, 0.6));

    const QRectF light(slot.right() - 0.07 * w, slot.bottom() + 0.035 * h, 0.05 * w,
                       std::max(1.0, 0.022 * h));
    const bool lit = inEatingSet(f.mood) && std::sin(20 * f.t) > -0.3;
    fillRounded(p, light, light.height() / 2, lit ? glowColor() : withAlpha(c.dark, 0.6));

    for (int n = 0; n < 3; ++n)
        fillRounded(p,
                    QRectF(body.left() + 0.13 * w + n * 0.05 * w, slot.top() - 0.01 * h,
                           std::max(1.0, 0.018 * w), 0.08 * h),
                    1, withAlpha(c.dark, 0.45));
    return {body, screen};
}

TukPainter::Rects TukPainter::drawCandy(double sq, QPointF base) {
    QColor top, bottom;
    if (f.colors) {
        top = f.colors->top;
        bottom = f.colors->bottom;
    } else {
        top = hsb(f.hue, 0.5, 1.0);
        bottom = hsb(f.hue, 0.88, 0.74);
    }
    const double w = 0.8 * s * (1 + sq), h = 0.76 * s * (1 - sq);
    const QRectF body(base.x() - w / 2, base.y() - 0.05 * s - h, w, h);
    const double midX = body.center().x();

    fillEllipse(p, QRectF(base.x() - 0.24 * w, base.y() - 0.07 * s, 0.48 * w, 0.07 * s),
                withAlpha(bottom, 0.85));

    const double r = 0.2 * w;
    QPainterPath shell;
    shell.moveTo(body.left() + r, body.top());
    shell.lineTo(body.right() - r, body.top());
    shell.quadTo(QPointF(body.right(), body.top()), QPointF(body.right(), body.top() + r));
    shell.lineTo(body.right() - 0.02 * w, body.bottom() - 0.3 * h);
    shell.quadTo(QPointF(body.right() - 0.06 * w, body.bottom()), QPointF(midX, body.bottom()));
    shell.quadTo(QPointF(body.left() + 0.06 * w, body.bottom()),
                 QPointF(body.left() + 0.02 * w, body.bottom() - 0.3 * h));
    shell.lineTo(body.left(), body.top() + r);
    shell.quadTo(QPointF(body.left(), body.top()), QPointF(body.left() + r, body.top()));
    shell.closeSubpath();
    fill(p, shell, verticalGradient(body, top, bottom));

    if (s >= 40) {
        p.save();
        p.setClipPath(shell, Qt::IntersectClip);
        for (int n = 0; n < 9; ++n)
            p.fillRect(
                QRectF(body.left() + (0.08 + 0.105 * n) * w, body.top() + 0.72 * h, 0.035 * w, 0.3 * h),
                withAlpha(Qt::white, 0.13));
        fillEllipse(p, QRectF(body.left() - 0.1 * w, body.top() - 0.25 * h, 0.9 * w, 0.55 * h),
                    withAlpha(Qt::white, 0.16));
        p.restore();
    }
    stroke(p, shell, linePen(withAlpha(Qt::white, 0.45), std::max(0.5, 0.009 * s)));

    const QRectF screen(body.left() + 0.15 * w, body.top() + 0.11 * h, 0.7 * w, 0.5 * h);
    stroke(p, rounded(grown(screen, 0.025 * w), 0.11 * w),
           linePen(withAlpha(Qt::white, 0.55), std::max(1.0, 0.02 * s)));

    const QRectF tray(midX - 0.16 * w, body.top() + 0.72 * h, 0.32 * w, std::max(1.5, 0.03 * h));
    if (f.mood == Mood::eating || f.anticipating)
        drawDisc(tray, 0.24 * w, bottom);
    fillRounded(p, tray, tray.height() / 2, withAlpha(Qt::black, 0.45));

    if (s >= 40) {
        const double d = 0.012 * s;
        for (double sigma : {-1.0, 1.0})
            for (double fx : {0.27, 0.305, 0.34})
                for (double y : {tray.center().y() - 0.03 * h, tray.center().y() + 0.02 * h})
                    fillEllipse(p, QRectF(midX + sigma * fx * w - d / 2, y - d / 2, d, d),
                                withAlpha(Qt::black, 0.3));
    }
    return {body, screen};
}

void TukPainter::drawDisc(const QRectF& tray, double d, const QColor& bottom) {
    const double progress = f.anticipating ? 0.0 : frac(1.4 * f.t);
    const double hgt = (1 - progress) * d;
    if (hgt <= 0)
        return;
    const QRectF disc(tray.center().x() - d / 2, tray.center().y() - hgt, d, hgt);
    QConicalGradient g(disc.center(), 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1.0 / 3, hex(0xB9E4FF));
    g.setColorAt(2.0 / 3, hex(0xFFC9E6));
    g.setColorAt(1, Qt::white);
    QPainterPath path;
    path.addEllipse(disc);
    p.fillPath(path, g);
    const QSizeF hole(disc.width() * 0.16, disc.height() * 0.16);
    fillEllipse(p, QRectF(disc.center() - QPointF(hole.width() / 2, hole.height() / 2), hole), bottom);
}

void TukPainter::drawDisk(const QRectF& slot, double size) {
    const double progress = f.anticipating ? 0.0 : frac(1.4 * f.t);
    const double v = (1 - progress) * size;
    if (v <= 0)
        return;
    const QRectF disk(slot.center().x() - size / 2, slot.center().y() - v, size, v);
    fillRounded(p, disk, 0.06 * size, hex(0x3E6BE0));
    p.fillRect(QRectF(disk.left() + 0.25 * size, disk.top(), 0.5 * size, std::min(0.3 * size, v)),
               hex(0xC9D2E0));
}

// ---- screen face -------------------------------------------------------------------------------

TukPainter::Face TukPainter::drawScreen(const QRectF& screen) {
    const double W = screen.width(), H = screen.height();
    const QPainterPath glass = rounded(screen, 0.1 * W);
    QRadialGradient g(screen.center(), std::max(0.7 * W, 0.001));
    g.setColorAt(0, hex(0x1F3A28));
    g.setColorAt(1, hex(0x0A120D));
    p.fillPath(glass, g);

    const Face face{screen.top() + 0.4 * H, 0.2 * W, 0.075 * W};
    if (f.boot && *f.boot < 0.72) {
        p.save();
        drawBoot(screen, *f.boot);
        p.restore();
    } else {
        const double alpha = f.boot ? std::clamp((*f.boot - 0.72) / 0.28, 0.0, 1.0) : 1.0;
        p.save();
        switch (f.mood) {
        case Mood::working:
            p.setClipPath(glass, Qt::IntersectClip);
            drawMatrix(screen);
            break;
        case Mood::typing:
        case Mood::listening:
            break;
        default:
            p.setOpacity(alpha);
            break;
        }
        drawFace(screen, face, alpha);
        if (f.mood == Mood::typing)
            drawTyped(screen);
        else if (f.mood == Mood::listening)
            drawWaveform(screen);
        p.restore();
    }

    if (s >= 40) {
        const QColor line = withAlpha(Qt::black, 0.22);
        for (double y = screen.top() + 0.01 * s; y < screen.bottom() - 0.005 * s; y += 0.018 * s)
            p.fillRect(QRectF(screen.left() + 0.03 * W, y, 0.94 * W, std::max(0.5, 0.004 * s)), line);
    }
    fillEllipse(p, QRectF(screen.left() + 0.08 * W, screen.top() + 0.06 * H, 0.3 * W, 0.14 * H),
                withAlpha(Qt::white, 0.07));
    return face;
}

void TukPainter::drawFace(const QRectF& screen, const Face& face, double) {
    const double W = screen.width(), H = screen.height();
    const double line = std::max(1.0, 0.03 * s);
    const double t = f.t;
    const Mood mood = f.mood;
    const QColor accent = glowColor();
    const bool working = mood == Mood::working;
    const bool typing = mood == Mood::typing;
    const QColor eyeColor = working ? withAlpha(Qt::white, 0.92) : accent;
    const double cx = screen.center().x();
    const double eyeY = typing ? screen.top() + 0.3 * H : face.eyeY;
    const double r = typing ? 0.85 * face.eyeSize : face.eyeSize;

    std::vector<Mark> marks;
    for (double side : {-1.0, 1.0}) {
        const double x = cx + side * face.spread, y = eyeY;
        QPainterPath path;
        switch (mood) {
        case Mood::happy:
        case Mood::dancing:
        case Mood::celebrating:
            path.moveTo(x - r, y + 0.3 * r);
            path.quadTo(QPointF(x, y - 1.2 * r), QPointF(x + r, y + 0.3 * r));
            marks.push_back({path, false, eyeColor});
            continue;
        case Mood::love: {
            const double e = 1.15 * r;
            path.moveTo(x, y + 0.8 * e);
            path.cubicTo(QPointF(x - 0.4 * e, y + 0.5 * e), QPointF(x - e, y + 0.2 * e),
                         QPointF(x - e, y - 0.2 * e));
            path.arcTo(QRectF(x - e, y - 0.75 * e, e, e), 180, -180);
            path.arcTo(QRectF(x, y - 0.75 * e, e, e), 180, -180);
            path.cubicTo(QPointF(x + e, y + 0.2 * e), QPointF(x + 0.4 * e, y + 0.5 * e),
                         QPointF(x, y + 0.8 * e));
            path.closeSubpath();
            marks.push_back({path, true, hex(0xFF6FA5)});
            continue;
        }
        case Mood::sleeping:
            path.moveTo(x - r, y);
            path.quadTo(QPointF(x, y + 0.9 * r), QPointF(x + r, y));
            marks.push_back({path, false, eyeColor});
            continue;
        case Mood::dizzy:
            path.moveTo(x - 0.8 * r, y - 0.8 * r);
            path.lineTo(x + 0.8 * r, y + 0.8 * r);
            path.moveTo(x + 0.8 * r, y - 0.8 * r);
            path.lineTo(x - 0.8 * r, y + 0.8 * r);
            marks.push_back({path, false, eyeColor});
            continue;
        default:
            break;
        }
        if (mood != Mood::thinking && std::fmod(t, 4.3) < 0.13) {
            path.moveTo(x - r, y);
            path.lineTo(x + r, y);
            marks.push_back({path, false, eyeColor});
            continue;
        }
        const double sizeFactor =
            (f.anticipating || mood == Mood::alert || mood == Mood::curious || mood == Mood::sweaty) ? 1.25
                                                                                                     : 1.0;
        const double k = mood == Mood::sleepy     ? 0.55
                         : mood == Mood::working  ? 0.5
                         : mood == Mood::thinking ? 0.85
                                                  : 1.0;
        double ox, oy;
        if (typing) {
            ox = 0.2 * r * std::sin(7 * t);
            oy = 0.35 * r;
        } else if (mood == Mood::thinking) {
            ox = 0.45 * r;
            oy = -0.4 * r;
        } else if (working) {
            ox = 0.3 * r * std::sin(5 * t);
            oy = 0.35 * r;
        } else {
            ox = std::clamp(f.look, -1.0, 1.0) * 0.45 * r;
            oy = std::clamp(f.lookY, -1.0, 1.0) * 0.35 * r;
        }
        const double ew = 1.5 * r * sizeFactor, eh = 2 * r * sizeFactor * k;
        const QRectF eye(x + ox - ew / 2, y + oy - eh / 2, ew, eh);
        marks.push_back({rounded(eye, ew / 4), true, eyeColor});
        if (mood == Mood::thinking && side > 0) {
            QPainterPath brow;
            brow.moveTo(x - 0.9 * r, y - 1.55 * r);
            brow.lineTo(x + 0.9 * r, y - 2.05 * r);
            marks.push_back({brow, false, eyeColor});
        }
    }

    const bool defaultFace = !working && !typing && mood != Mood::listening;
    if (defaultFace) {
        const double mx = cx, my = screen.top() + 0.73 * H, w = W, h = H, s2 = 0.75 * s;
        QPainterPath path;
        bool filled = true;
        auto ellipse = [&](double ew, double eh) { path.addEllipse(QPointF(mx, my), ew / 2, eh / 2); };
        auto smile = [&](double half, double dip) {
            path.moveTo(mx - half * w, my - 0.02 * h);
            path.quadTo(QPointF(mx, my + dip * h), QPointF(mx + half * w, my - 0.02 * h));
            filled = false;
        };
        if (f.anticipating) {
            ellipse(0.32 * w, 0.24 * h);
        } else {
            switch (mood) {
            case Mood::eating:
                ellipse(0.28 * w, (0.06 + 0.16 * std::abs(std::sin(14 * t))) * h);
                break;
            case Mood::burping:
                ellipse(0.12 * s2, 0.12 * s2);
                break;
            case Mood::alert:
            case Mood::dizzy:
                ellipse(0.09 * s2, 0.09 * s2);
                break;
            case Mood::sleepy:
            case Mood::sleeping:
                path.moveTo(mx - 0.05 * w, my);
                path.lineTo(mx + 0.05 * w, my);
                filled = false;
                break;
            case Mood::thinking:
                path.moveTo(mx - 0.05 * w, my + 0.02 * h);
                path.lineTo(mx + 0.07 * w, my - 0.03 * h);
                filled = false;
                break;
            case Mood::sweaty: {
                const double x0 = mx - 0.1 * w;
                path.moveTo(x0, my);
                path.lineTo(x0 + 0.05 * w, my + 0.04 * h);
                path.lineTo(x0 + 0.1 * w, my);
                path.lineTo(x0 + 0.15 * w, my + 0.04 * h);
                path.lineTo(x0 + 0.2 * w, my);
                filled = false;
                break;
            }
            case Mood::happy:
            case Mood::love:
            case Mood::celebrating:
            case Mood::dancing:
                smile(0.13, 0.14);
                break;
            default:
                smile(0.08, 0.08);
                break;
            }
        }
        marks.push_back({path, filled, accent});
    }

    const bool glow = s >= 40 && !working;
    drawMarks(p, marks, line, glow ? std::optional<QColor>(accent) : std::nullopt, 0.02 * s);

    if (defaultFace) {
        const QColor cheek = (f.colors && f.colors->cheeks) ? withAlpha(*f.colors->cheeks, 0.4)
                                                            : withAlpha(hex(0xFF6FA5), 0.3);
        for (double side : {-1.0, 1.0})
            fillRounded(p,
                        QRectF(cx + 1.6 * side * face.spread - face.eyeSize, face.eyeY + 1.3 * face.eyeSize,
                               2 * face.eyeSize, 0.8 * face.eyeSize),
                        0.3 * face.eyeSize, cheek);
        if (mood == Mood::thinking) {
            const int active = static_cast<int>(std::fmod(std::floor(3 * t), 3.0) + 3) % 3;
            const double d = std::max(1.2, 0.05 * W);
            for (int i = 0; i < 3; ++i)
                fillEllipse(p,
                            QRectF(screen.right() - 0.3 * W + 1.6 * d * i, screen.bottom() - 0.16 * H, d, d),
                            withAlpha(accent, i == active ? 1.0 : 0.3));
        }
    }
}

// ---- screen scenes -----------------------------------------------------------------------------

void TukPainter::drawBoot(const QRectF& screen, double progress) {
    const double W = screen.width(), H = screen.height();
    if (progress < 0.2)
        return;
    if (progress < 0.42) {
        const double q = (progress - 0.2) / 0.22;
        const double bw = std::min(1.0, 2 * q) * W;
        const double bh = std::max(1.0, 0.008 * s + std::max(0.0, 2 * q - 1) * 0.9 * H);
        const QRectF bar(screen.center().x() - bw / 2, screen.center().y() - bh / 2, bw, bh);
        // The glow around the warm-up line, as wider translucent layers.
        for (double grow : {0.03 * s, 0.015 * s})
            fillRounded(p, grown(bar, grow), (bh + 2 * grow) / 2, withAlpha(Qt::white, 0.18));
        fillRounded(p, bar, bh / 2, withAlpha(Qt::white, 0.95));
        return;
    }
    const double q = (progress - 0.42) / 0.3;
    p.fillPath(rounded(screen, 0.1 * W), withAlpha(Qt::white, std::max(0.0, 0.85 - 1.2 * q)));
    const double alpha = std::min(1.0, 2 * q);
    if (alpha <= 0)
        return;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    if (s >= 40)
        drawText(p, QStringLiteral("Hi!"), screen.center() + QPointF(0, 0), 0.36 * H * 1.12, QFont::Black,
                 withAlpha(glowColor(), 0.35), Design::mono);
    drawText(p, QStringLiteral("Hi!"), screen.center(), 0.36 * H, QFont::Black, glowColor(), Design::mono);
    p.restore();
}

void TukPainter::drawMatrix(const QRectF& screen) {
    const double W = screen.width(), H = screen.height();
    const double c = std::max(2.4, 0.045 * s);
    const int columns = std::max(4, static_cast<int>(std::floor(W / c)));
    const int rows = static_cast<int>(std::floor(H / c)) + 1;
    const double cw = W / columns;
    const auto tick = static_cast<std::int64_t>(std::floor(std::max(0.0, 8 * f.t)));
    const QColor accent = glowColor();
    const QString& glyphs = matrixGlyphs();
    for (int j = 0; j < columns; ++j) {
        const std::uint64_t B = static_cast<std::uint64_t>(j + 1) * G;
        const double speed = static_cast<double>(mix(B + G) % 6 + 4);
        const double offset = static_cast<double>(mix(B + 2 * G) % 97);
        const int trail = static_cast<int>(mix(B + 3 * G) % 5 + 4);
        const int head = static_cast<int>(std::floor(std::fmod(speed * f.t + offset, rows + trail)));
        for (int i = 0; i < trail; ++i) {
            const int row = head - i;
            if (row < 0 || row >= rows)
                continue;
            const QPointF center(screen.left() + (j + 0.5) * cw, screen.top() + (row + 0.5) * c);
            const QColor color =
                i == 0 ? withAlpha(Qt::white, 0.95) : withAlpha(accent, (1.0 - double(i) / trail) * 0.85);
            if (s >= 40) {
                const auto index =
                    static_cast<int>((17 * static_cast<std::int64_t>(row) + 131 * j + tick) % 54);
                drawText(p, glyphs.mid(index, 1), center, 0.95 * c, QFont::Bold, color, Design::mono);
            } else {
                p.fillRect(QRectF(center.x() - 0.18 * c, center.y() - 0.32 * c, 0.36 * c, 0.64 * c), color);
            }
        }
    }
}

void TukPainter::drawTyped(const QRectF& screen) {
    const double W = screen.width(), H = screen.height();
    const std::int64_t n = std::max<std::int64_t>(0, f.typed);
    const QRectF area(screen.left() + 0.12 * W, screen.top() + 0.5 * H, 0.76 * W, 0.4 * H);
    const int columns = s >= 40 ? 7 : 5;
    const int lines = s >= 40 ? 3 : 2;
    const double cw = area.width() / columns, ch = area.height() / lines;
    const std::int64_t current = n / columns;
    const std::int64_t first = std::max<std::int64_t>(current - lines + 1, 0);
    const std::int64_t cursorColumn = n % columns;
    const bool fresh = !f.keyAges.empty() && f.keyAges.back() < 0.15;
    const QColor accent = glowColor();
    for (std::int64_t l = first; l <= current; ++l) {
        const std::int64_t count = l < current ? columns : n % columns;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t k = l * columns + i;
            const std::uint64_t h = mix(static_cast<std::uint64_t>(k + 2) * G);
            if (h % 7 == 0)
                continue;
            const QPointF center(area.left() + (i + 0.5) * cw, area.top() + (l - first + 0.5) * ch);
            const QColor color = (k == n - 1 && fresh) ? QColor(Qt::white) : accent;
            if (s >= 40)
                drawText(p, codeGlyphs().mid(static_cast<int>(h % 37), 1), center, 0.95 * ch, QFont::Black,
                         color, Design::mono);
            else
                p.fillRect(QRectF(center.x() - 0.35 * cw, center.y() - 0.22 * ch, 0.7 * cw, 0.44 * ch),
                           color);
        }
    }
    const bool blinkHidden = static_cast<std::int64_t>(std::floor(2.5 * f.t)) % 2 != 0;
    if (fresh || !blinkHidden)
        p.fillRect(QRectF(area.left() + (cursorColumn + 0.5) * cw - 0.3 * cw,
                          area.top() + (current - first + 0.5) * ch - 0.36 * ch, 0.6 * cw, 0.72 * ch),
                   accent);
}

void TukPainter::drawWaveform(const QRectF& screen) {
    const double W = screen.width(), H = screen.height();
    const double level = std::clamp(std::isfinite(f.micLevel) ? f.micLevel : 0.0, 0.08, 1.0);
    const double strip = 0.56 * W;
    const int n = s >= 40 ? 9 : 5;
    const double pitch = strip / n;
    const double y0 = screen.top() + 0.74 * H;
    const double A = 0.3 * H * level;
    const double c = (n - 1) / 2.0;
    const QColor accent = glowColor();
    for (int i = 0; i < n; ++i) {
        const double e = (1 - std::abs(i - c) / n) * A;
        const double height =
            std::max(0.5 * pitch, (std::abs(std::sin((1.7 * i + 6) * f.t + i)) * 0.45 + 0.55) * e);
        fillRounded(p,
                    QRectF(screen.center().x() - strip / 2 + (i + 0.5) * pitch - 0.22 * pitch,
                           y0 - height / 2, 0.44 * pitch, height),
                    0.22 * pitch, accent);
    }
}

// ---- hats --------------------------------------------------------------------------------------

void TukPainter::drawHat(const QRectF& b, const Face& face) {
    const double W = b.width(), H = b.height(), midX = b.center().x(), t = f.t;
    const QColor gold = Palette::gold(), accent = Palette::accent();
    switch (f.hat) {
    case Hat::none:
        return;
    case Hat::party: {
        const double cx = midX - 0.18 * W, base = b.top() + 0.03 * s;
        QPainterPath cone;
        cone.moveTo(cx - 0.11 * s, base);
        cone.lineTo(cx + 0.03 * s, base - 0.3 * s);
        cone.lineTo(cx + 0.13 * s, base + 0.01 * s);
        cone.closeSubpath();
        QLinearGradient g(QPointF(cx, base), QPointF(cx, base - 0.3 * s));
        g.setColorAt(0, hex(0x5B9CF6));
        g.setColorAt(1, hex(0x9D7CF6));
        p.fillPath(cone, g);
        fillEllipse(p, QRectF(cx - 0.01 * s, base - 0.115 * s, 0.04 * s, 0.03 * s), gold);
        fillEllipse(p, QRectF(cx, base - 0.215 * s, 0.04 * s, 0.03 * s), gold);
        fillEllipse(p, QRectF(cx - 0.005 * s, base - 0.34 * s, 0.07 * s, 0.07 * s), hex(0xFF6FA5));
        return;
    }
    case Hat::bow: {
        const double cx = midX - 0.3 * W, y = b.top() + 0.04 * s, k = 0.075 * s;
        for (double m : {-1.0, 1.0}) {
            QPainterPath loop;
            loop.moveTo(cx, y);
            loop.quadTo(QPointF(cx + m * 0.6 * k, y - 1.4 * k), QPointF(cx + m * 1.6 * k, y - k));
            loop.quadTo(QPointF(cx + m * 1.8 * k, y + 0.8 * k), QPointF(cx, y));
            loop.closeSubpath();
            p.fillPath(loop, hex(0xFF5C8A));
        }
        fillEllipse(p, QRectF(cx - 0.4 * k, y - 0.5 * k, 0.8 * k, 0.8 * k), hex(0xE23D6D));
        return;
    }
    case Hat::beanie:
    case Hat::santa: {
        const bool santa = f.hat == Hat::santa;
        const QRectF brim(b.left() + 0.1 * W, b.top() - 0.02 * s, 0.8 * W, 0.07 * s);
        QPainterPath cap;
        cap.moveTo(brim.left() + 0.01 * s, brim.top() + 2);
        QPointF tip;
        if (santa) {
            tip = QPointF(brim.right() + 0.12 * s, brim.top() - 0.1 * s);
            cap.quadTo(QPointF(midX, b.top() - 0.34 * s), tip);
            cap.lineTo(brim.right() - 0.01 * s, brim.top() + 2);
        } else {
            cap.quadTo(QPointF(midX, b.top() - 0.28 * s), QPointF(brim.right() - 0.01 * s, brim.top() + 2));
        }
        cap.closeSubpath();
        p.fillPath(cap, santa ? hex(0xE0343B) : hex(0x3E6BE0));
        fillRounded(p, brim, brim.height() / 2, santa ? QColor(Qt::white) : hex(0x2B4FB5));
        const double d = 0.09 * s;
        const QPointF pom = santa ? tip : QPointF(midX, b.top() - 0.15 * s);
        fillEllipse(p, QRectF(pom.x() - d / 2, pom.y() - d / 2, d, d), Qt::white);
        return;
    }
    case Hat::headphones: {
        QPainterPath band;
        band.moveTo(b.left() + 0.02 * W, b.top() + 0.35 * H);
        band.quadTo(QPointF(midX, b.top() - 0.24 * s), QPointF(b.right() - 0.02 * W, b.top() + 0.35 * H));
        stroke(p, band, linePen(hex(0x2A2D33), 0.045 * s));
        for (double x : {b.left() - 0.05 * s, b.right() - 0.05 * s})
            fillRounded(p, QRectF(x, b.top() + 0.25 * H, 0.1 * s, 0.17 * s), 0.04 * s, accent);
        return;
    }
    case Hat::sunglasses: {
        const double Z = face.eyeSize;
        const QColor lens(17, 17, 20);
        for (double side : {-1.0, 1.0}) {
            const double x = midX + side * face.spread;
            fillRounded(p, QRectF(x - 1.35 * Z, face.eyeY - 0.95 * Z, 2.7 * Z, 1.9 * Z), 0.7 * Z, lens);
            fillEllipse(p, QRectF(x - 0.9 * Z, face.eyeY - 0.6 * Z, 0.7 * Z, 0.35 * Z),
                        withAlpha(Qt::white, 0.5));
        }
        QPainterPath bridge;
        bridge.moveTo(midX - face.spread + 1.3 * Z, face.eyeY - 0.3 * Z);
        bridge.lineTo(midX + face.spread - 1.3 * Z, face.eyeY - 0.3 * Z);
        stroke(p, bridge, linePen(lens, std::max(1.0, 0.02 * s), Qt::FlatCap));
        return;
    }
    case Hat::halo: {
        QPainterPath ring;
        ring.addEllipse(
            QRectF(midX - 0.3 * W, b.top() - 0.14 * s + 0.01 * s * std::sin(2 * t), 0.6 * W, 0.08 * s));
        stroke(p, ring, linePen(gold, std::max(1.5, 0.03 * s)));
        return;
    }
    case Hat::crown: {
        const double w = 0.24 * s, h = 0.13 * s, x0 = midX - 0.12 * s, base = b.top() + 0.01 * s;
        QPainterPath crown;
        crown.moveTo(x0, base);
        crown.lineTo(x0, base - h);
        crown.lineTo(x0 + 0.25 * w, base - 0.5 * h);
        crown.lineTo(x0 + 0.5 * w, base - 1.1 * h);
        crown.lineTo(x0 + 0.75 * w, base - 0.5 * h);
        crown.lineTo(x0 + w, base - h);
        crown.lineTo(x0 + w, base);
        crown.closeSubpath();
        p.fillPath(crown, gold);
        fillEllipse(p, QRectF(midX - 0.02 * s, base - 0.45 * h, 0.04 * s, 0.04 * s), hex(0xE23D6D));
        return;
    }
    case Hat::flower: {
        const double cx = midX + 0.34 * W, cy = b.top() + 0.03 * s, r = 0.04 * s;
        for (int k = 0; k < 5; ++k) {
            const double a = 0.5 * t + 2 * kPi * k / 5;
            fillEllipse(p, QRectF(cx + r * std::cos(a) - r, cy + r * std::sin(a) - r, 2 * r, 2 * r),
                        hex(0xFFB3D1));
        }
        fillEllipse(p, QRectF(cx - 0.7 * r, cy - 0.7 * r, 1.4 * r, 1.4 * r), gold);
        return;
    }
    case Hat::pumpkin: {
        for (int i = 0; i < 3; ++i)
            fillEllipse(p, QRectF(midX - 0.15 * s + 0.075 * s * i, b.top() - 0.14 * s, 0.15 * s, 0.2 * s),
                        i == 1 ? hex(0xFF8A1F) : hex(0xE8700C));
        fillRounded(p, QRectF(midX - 0.015 * s, b.top() - 0.2 * s, 0.03 * s, 0.07 * s), 0.01 * s,
                    hex(0x4E7A2A));
        return;
    }
    case Hat::diya: {
        const QRectF R(midX - 0.12 * s, b.top() - 0.07 * s, 0.24 * s, 0.09 * s);
        QPainterPath bowl;
        bowl.moveTo(R.left(), R.top());
        bowl.quadTo(QPointF(R.center().x(), R.bottom() + 0.06 * s), QPointF(R.right(), R.top()));
        bowl.closeSubpath();
        p.fillPath(bowl, hex(0xC8652B));
        QPainterPath flame;
        const QPointF root(R.center().x(), R.top());
        const QPointF tip(R.center().x() + 0.008 * s * std::sin(12 * t), R.top() - 0.13 * s);
        flame.moveTo(root);
        flame.quadTo(QPointF(R.center().x() + 0.06 * s, R.top() - 0.04 * s), tip);
        flame.quadTo(QPointF(R.center().x() - 0.06 * s, R.top() - 0.04 * s), root);
        flame.closeSubpath();
        QLinearGradient g(QPointF(R.center().x(), R.top() - 0.13 * s), root);
        g.setColorAt(0, hex(0xFFE27A));
        g.setColorAt(1, hex(0xFF8A1F));
        p.fillPath(flame, g);
        return;
    }
    }
}

// ---- effects -----------------------------------------------------------------------------------

void TukPainter::drawSparkles(const QRectF& b) {
    const double angles[] = {0.6, 2.7, 4.8};
    for (int k = 0; k < 3; ++k) {
        const double phase = frac(0.7 * f.t + k / 3.0);
        const double a = angles[k];
        const double x = b.center().x() + 0.6 * b.width() * std::cos(a);
        const double y = b.center().y() + 0.62 * b.height() * std::sin(a);
        const double r = 0.06 * s * std::sin(kPi * phase);
        if (r <= 0)
            continue;
        QPainterPath star;
        const QPointF c(x, y);
        star.moveTo(x, y - r);
        star.quadTo(c, QPointF(x + r, y));
        star.quadTo(c, QPointF(x, y + r));
        star.quadTo(c, QPointF(x - r, y));
        star.quadTo(c, QPointF(x, y - r));
        star.closeSubpath();
        p.fillPath(star, withAlpha(Qt::white, 0.9));
    }
}

void TukPainter::drawSweat(const QRectF& b) {
    const double phase = frac(0.8 * f.t);
    const double x = b.right() - 0.05 * b.width();
    const double y = b.top() + (0.12 + 0.4 * phase) * b.height();
    const double r = 0.05 * s;
    QPainterPath drop;
    drop.moveTo(x, y - 1.6 * r);
    drop.quadTo(QPointF(x + 1.6 * r, y + r), QPointF(x, y + r));
    drop.quadTo(QPointF(x - 1.6 * r, y + r), QPointF(x, y - 1.6 * r));
    drop.closeSubpath();
    p.fillPath(drop, withAlpha(hex(0x7CC8FF), 1 - 0.6 * phase));
}

void TukPainter::drawExtras(const QRectF& b) {
    const double t = f.t, W = b.width(), H = b.height(), midX = b.center().x();
    QString symbol;
    QColor symbolColor;
    switch (f.mood) {
    case Mood::love:
        symbol = QStringLiteral("\u2665");
        symbolColor = hex(0xFF6FA5);
        break;
    case Mood::dancing:
        symbol = QStringLiteral("\u266A");
        symbolColor = Palette::accent();
        break;
    case Mood::sleeping:
        symbol = QStringLiteral("z");
        symbolColor = Qt::white;
        break;
    case Mood::alert:
        symbol = QStringLiteral("!");
        symbolColor = Palette::gold();
        break;
    default:
        break;
    }
    if (!symbol.isEmpty()) {
        for (int i = 0; i < 2; ++i) {
            const double phase = frac(0.6 * t + 0.5 * i);
            const QPointF c(b.right() + 0.02 * s + 0.08 * s * phase + 0.02 * s * std::sin(3 * t + i),
                            b.top() + 0.02 * s - 0.25 * s * phase);
            drawText(p, symbol, c, (0.7 + 0.5 * phase) * 0.15 * s, QFont::Black,
                     withAlpha(symbolColor, 1 - phase));
        }
    }

    if (f.mood == Mood::typing) {
        static const char* const kLetters = "ASDFJKLGHQWERTYUIOPZXCVBNM";
        for (std::size_t i = 0; i < f.keyAges.size(); ++i) {
            const double age = f.keyAges[i];
            if (age >= 0.9 || age < 0)
                continue;
            const auto seed = static_cast<std::uint64_t>(i) +
                              static_cast<std::uint64_t>(std::floor(std::max(0.0, t - age) * 1000));
            const double sigma = mix(seed + G) % 2 == 1 ? 1.0 : -1.0;
            const double q = static_cast<double>(mix(seed + 2 * G) % 100) / 100.0;
            const QString letter = QString(QChar(kLetters[mix(seed + 3 * G) % 26]));
            const double pr = age / 0.9;
            p.save();
            p.setOpacity(p.opacity() * (1 - pr));
            p.translate(midX + W * (0.25 + 0.3 * q) * sigma * pr,
                        b.top() - 0.02 * s - 0.3 * s * pr + 0.12 * s * pr * pr);
            p.rotate(0.8 * sigma * pr * 180 / kPi);
            const double k = 0.085 * s;
            fillRounded(p, QRectF(-k / 2, -k / 2, k, k), 0.22 * k, hex(0xF4F4F6));
            fillRounded(p, QRectF(-k / 2 + 0.1 * k, -k / 2 + 0.1 * k - 0.05 * k, 0.8 * k, 0.8 * k), 0.16 * k,
                        Qt::white);
            drawText(p, letter, QPointF(0, -0.04 * k), 0.5 * k, QFont::Bold, hex(0x2A2D33), Design::rounded);
            p.restore();
        }
        if (f.heat >= 0.6)
            drawText(p, QStringLiteral("\U0001F525"), QPointF(b.left() - 0.02 * s, b.top() - 0.02 * s),
                     (1 + 0.08 * std::sin(14 * t)) * 0.16 * s, QFont::Normal, Qt::black);
    }

    if (f.mood == Mood::thinking) {
        const double r1 = 0.018 * s, r2 = 0.026 * s;
        fillEllipse(p, QRectF(b.right() - 0.02 * s - r1, b.top() - 0.01 * s - r1, 2 * r1, 2 * r1),
                    withAlpha(Qt::white, 0.9));
        fillEllipse(p, QRectF(b.right() + 0.02 * s - r2, b.top() - 0.06 * s - r2, 2 * r2, 2 * r2),
                    withAlpha(Qt::white, 0.9));
        const QRectF cloud(b.right() - 0.02 * s, b.top() - 0.22 * s, 0.26 * s, 0.13 * s);
        fillRounded(p, cloud, cloud.height() / 2, withAlpha(Qt::white, 0.92));
        const double d = 0.034 * s;
        for (int k = 0; k < 3; ++k)
            fillEllipse(
                p,
                QRectF(cloud.left() + 0.045 * s + 0.06 * s * k,
                       cloud.center().y() - 0.017 * s - 0.015 * s * std::max(0.0, std::sin(6 * t - 0.8 * k)),
                       d, d),
                hex(0x16161A));
    }

    if (f.mood == Mood::celebrating) {
        const QColor colors[] = {Palette::accent(), Palette::gold(), hex(0xFF6FA5), hex(0x5B9CF6)};
        for (int i = 0; i < 10; ++i) {
            const double phase = frac(i / 10.0 + 0.9 * t);
            const double a = 0.63 * i;
            const QPointF c(midX + 0.45 * s * phase * std::cos(3 * a),
                            b.top() - 0.1 * s + 0.5 * s * phase * phase - 0.2 * s * std::sin(a));
            fillRounded(p, QRectF(c.x() - 0.02 * s, c.y() - 0.02 * s, 0.04 * s, 0.06 * s), 0.01 * s,
                        withAlpha(colors[i % 4], 1 - phase));
        }
    }

    if (f.mood == Mood::burping) {
        for (int k = 0; k < 3; ++k) {
            const double phase = frac(1.5 * t + k / 3.0);
            const double r = (1 + phase) * 0.025 * s;
            QPainterPath ring;
            ring.addEllipse(QPointF(midX + 0.1 * s + 0.03 * s * k, b.top() + 0.5 * H - 0.4 * s * phase), r,
                            r);
            p.strokePath(ring, QPen(withAlpha(Qt::white, 0.7 * (1 - phase)), 1));
        }
    }
}

} // namespace kivro
