#include "Kivro/Pet/ClipFrame.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Kit/NotchShape.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "KivroCore/Mascot/Species.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro {

namespace {

constexpr double kNotchWidth = 330;
constexpr double kNotchHeight = 280;
constexpr double kPetSide = 220;
constexpr double kFileIconSize = 46;
constexpr double kHandSize = 50;
constexpr double kShadowRadius = 6;

QColor white(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

QImage symbolImage(const QString& symbol, double size, const QColor& color) {
    QImage image = Symbols::pixmap(symbol, size, color, ClipFrame::kScale).toImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A soft copy of `image`'s alpha in `color`, grown by `radius` pixels on every side: two box blurs
// come close enough to a Gaussian for a drop shadow.
QImage blurredShadow(const QImage& image, int radius, const QColor& color) {
    const int w = image.width() + 2 * radius;
    const int h = image.height() + 2 * radius;
    std::vector<float> alpha(static_cast<std::size_t>(w) * h, 0.f);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            alpha[static_cast<std::size_t>(y + radius) * w + x + radius] = qAlpha(line[x]) / 255.f;
    }
    const int r = std::max(1, radius / 2);
    std::vector<float> tmp(alpha.size());
    auto pass = [&](bool horizontal) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                int n = 0;
                for (int k = -r; k <= r; ++k) {
                    const int xx = horizontal ? x + k : x;
                    const int yy = horizontal ? y : y + k;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    sum += alpha[static_cast<std::size_t>(yy) * w + xx];
                    ++n;
                }
                tmp[static_cast<std::size_t>(y) * w + x] = sum / std::max(n, 1);
            }
        alpha.swap(tmp);
    };
    for (int i = 0; i < 2; ++i) {
        pass(true);
        pass(false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = static_cast<int>(
                std::lround(alpha[static_cast<std::size_t>(y) * w + x] * color.alphaF() * 255));
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

// Draws `image` (at its device pixel ratio) centred on `centre`.
void drawCentred(QPainter& p, const QImage& image, QPointF centre) {
    const QSizeF size = image.deviceIndependentSize();
    p.drawImage(
        QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
        image);
}

} // namespace

ClipPet ClipPet::of(const PetModel& pet, const SkinLibrary& skins) {
    ClipPet out;
    out.genome = pet.genome();
    out.stage = pet.brain().stats.stage();
    out.level = pet.brain().stats.level();
    out.hat = pet.hat();
    out.name = pet.name();
    out.character = pet.character();
    if (const auto skin = skins.skin(pet.skinID()))
        out.colors = TukColors::fromSkin(*skin);
    return out;
}

ClipAssets ClipAssets::load() {
    ClipAssets assets;
    assets.file = symbolImage(QStringLiteral("doc.fill"), kFileIconSize, Qt::white);
    assets.hand = symbolImage(QStringLiteral("hand.point.up.left.fill"), kHandSize, Qt::white);
    assets.handShadow =
        blurredShadow(assets.hand, static_cast<int>(kShadowRadius * ClipFrame::kScale), QColor(0, 0, 0, 84));
    assets.menu = Palette::font(11, QFont::Medium);
    assets.chip = Palette::font(13, QFont::Bold);
    assets.headline = Palette::font(34, QFont::Black);
    assets.subline = Palette::font(15, QFont::DemiBold);
    return assets;
}

ClipStudio::Beat ClipFrame::beat() const {
    return ClipStudio::beat(m_scene, m_t, m_pet.level);
}

QString ClipFrame::headline(ClipStudio::Scene scene) {
    switch (scene) {
    case ClipStudio::Scene::snack:
        return QStringLiteral("It eats your files.");
    case ClipStudio::Scene::dance:
        return QStringLiteral("It dances to your music.");
    case ClipStudio::Scene::pet:
        return QStringLiteral("Pet it. It loves you back.");
    case ClipStudio::Scene::agent:
        return QStringLiteral("It cheers when your AI agent finishes.");
    case ClipStudio::Scene::levelUp:
        return QStringLiteral("Feed it. Watch it grow.");
    }
    return {};
}

QString ClipFrame::subline(const QString& name, const PetGenome& genome) {
    const QString host = QUrl(QStringLiteral(KIVRO_DOWNLOAD_URL)).host();
    return name + QStringLiteral(" the ") + qs(displayName(genome.species)) + QStringLiteral(" \u00B7 ") +
           host;
}

void ClipFrame::paint(QPainter& p) const {
    paint(p, beat());
}

void ClipFrame::paint(QPainter& p, const ClipStudio::Beat& beat) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, kSide, kSide);
    const double h = hue(m_pet.genome.species);

    p.fillRect(frame, QColor(11, 11, 14));
    QRadialGradient glow(QPointF(kSide * 0.5, kSide * 0.35), 320);
    glow.setColorAt(0, QColor::fromHsvF(h, 0.7, 0.9, 0.4));
    glow.setColorAt(1, QColor::fromHsvF(h, 0.7, 0.9, 0));
    p.fillRect(frame, glow);

    // The mock menu bar. Its first menu is the desktop's file manager.
    const QRectF bar(0, 0, kSide, 26);
    p.fillRect(bar, white(0.07));
    p.setFont(m_assets.menu);
    p.setPen(white(0.5));
    const QRectF barText = bar.adjusted(18, 0, -18, 0);
    p.drawText(barText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QStringLiteral("Files   File   Edit   View"));
    p.drawText(barText, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("9:41"));

    const QPointF notchOrigin((kSide - kNotchWidth) / 2, 0);
    p.save();
    p.translate(notchOrigin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(NotchShape{12, 40, true}.path(QRectF(0, 0, kNotchWidth, kNotchHeight)));

    TukFrame pet;
    pet.mood = beat.mood;
    pet.hue = h;
    pet.shiny = m_pet.genome.shiny;
    pet.stage = m_pet.stage;
    pet.hat = m_pet.hat;
    pet.character = m_pet.character;
    pet.colors = m_pet.colors;
    // A fixed instant: the frame is the same however long it takes to draw.
    pet.t = m_t + 0.5;
    pet.look = beat.look;
    pet.anticipating = beat.open;
    pet.extras = true;
    // The pet stands 14 above the frame's bottom; its hat and effects stay inside the frame.
    // The pet stays one size through the clip whatever its moods draw.
    const TukPainter::Reach reach = TukPainter::reach(pet);
    const QRectF petCanvas =
        TukPainter::canvasIn(QRectF(0, 0, kNotchWidth, kNotchHeight - 14), kPetSide, reach);
    p.save();
    p.translate(petCanvas.topLeft());
    TukPainter::draw(p, petCanvas.size(), pet, reach);
    p.restore();

    if (beat.chip) {
        const QString text = qs(*beat.chip);
        const QFontMetricsF metrics(m_assets.chip);
        const QSizeF size(metrics.horizontalAdvance(text) + 24, metrics.height() + 12);
        const QRectF chip(kNotchWidth + 70 - size.width(), 40, size.width(), size.height());
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accent());
        p.drawRoundedRect(chip, size.height() / 2, size.height() / 2);
        p.setFont(m_assets.chip);
        p.setPen(Qt::black);
        p.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    p.restore();

    if (beat.file) {
        const double progress = *beat.file;
        p.save();
        p.translate(470 - 200 * progress, 110 + 110 * progress);
        p.rotate(200 * progress);
        p.scale(1 - 0.6 * progress, 1 - 0.6 * progress);
        drawCentred(p, m_assets.file, QPointF(0, 0));
        p.restore();
    }

    if (beat.hand) {
        const double v = *beat.hand;
        const QPointF centre = v > 1 ? QPointF(230, 240) : QPointF(60 + 170 * v, 330 - 90 * v);
        drawCentred(p, m_assets.handShadow, centre);
        drawCentred(p, m_assets.hand, centre);
    }

    // The tagline from the bottom up: the subline 34 points above the edge, the headline 8 above it.
    const QFontMetricsF subMetrics(m_assets.subline);
    const double sublineTop = kSide - 34 - subMetrics.height();
    p.setFont(m_assets.subline);
    p.setPen(QColor::fromHsvF(h, 0.45, 1.0));
    // The name is the user's own text: drawn as it is, never interpreted.
    p.drawText(QRectF(0, sublineTop, kSide, subMetrics.height()), Qt::AlignHCenter | Qt::TextSingleLine,
               subMetrics.elidedText(subline(m_pet.name, m_pet.genome), Qt::ElideRight, kSide - 60));
    const QRectF headlineBox(30, 0, kSide - 60, kSide);
    const QRectF needed =
        QFontMetricsF(m_assets.headline)
            .boundingRect(headlineBox, Qt::AlignHCenter | Qt::TextWordWrap, headline(m_scene));
    p.setFont(m_assets.headline);
    p.setPen(Qt::white);
    p.drawText(QRectF(30, sublineTop - 8 - needed.height(), kSide - 60, needed.height()),
               Qt::AlignHCenter | Qt::TextWordWrap, headline(m_scene));
    p.restore();
}

QImage ClipFrame::render() const {
    QImage image;
    renderInto(image);
    return image;
}

void ClipFrame::renderInto(QImage& image) const {
    const int pixels = static_cast<int>(kSide * kScale);
    if (image.size() != QSize(pixels, pixels) || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    QPainter painter(&image);
    paint(painter);
}

} // namespace kivro
