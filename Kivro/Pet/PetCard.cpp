#include "Kivro/Pet/PetCard.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukPainter.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/Share.h"
#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Mascot/Species.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrl>

#include <algorithm>
#include <cmath>

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcPetCard, "com.nelu.kivro.petcard")

namespace {

constexpr double kPadding = 34;
constexpr double kPetSide = 230;
constexpr double kTileSpacing = 10;
constexpr double kTilePadY = 12;
constexpr double kTileRadius = 16;

QColor white(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

QFont kerned(QFont font, double spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Draws `text` centred horizontally on `centreX` with its line box starting at `top`; returns the
// line's height.
double drawLine(QPainter& p, const QString& text, const QFont& font, const QColor& color, double centreX,
                double top) {
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(color);
    const double width = metrics.horizontalAdvance(text);
    p.drawText(QPointF(centreX - width / 2, top + metrics.ascent()), text);
    return metrics.height();
}

} // namespace

PetCardView PetCardView::of(const PetModel& pet, const SkinLibrary& skins) {
    Content content;
    content.name = pet.name();
    content.genome = pet.genome();
    content.stats = pet.brain().stats;
    content.hat = pet.hat();
    content.character = pet.character();
    content.skin = skins.skin(pet.skinID());
    content.now = dates::fromReferenceSeconds(Platform::clock().date());
    content.calendar = Calendar::current();
    return PetCardView(std::move(content));
}

int PetCardView::daysTogether() const {
    const auto& hatched = m_content.stats.hatched;
    if (!hatched || !(*hatched <= m_content.now))
        return 1;
    const double seconds = (m_content.now - *hatched).count();
    // Whole calendar days: a guess from the seconds, then corrected across clock changes.
    int days = static_cast<int>(std::clamp(std::floor(seconds / 86400), 0.0, 1e6));
    auto reached = [&](int n) {
        const auto at = m_content.calendar.addingDays(*hatched, n);
        return at && *at <= m_content.now;
    };
    while (days > 0 && !reached(days))
        --days;
    while (reached(days + 1))
        ++days;
    return days + 1;
}

QString PetCardView::speciesLine() const {
    return (m_content.genome.shiny ? QStringLiteral("Shiny ") : QString()) +
           qs(displayName(m_content.genome.species)) + QStringLiteral(" \u00B7 Level ") +
           QString::number(m_content.stats.level());
}

QList<std::pair<qint64, QString>> PetCardView::tiles() const {
    const MascotStats& s = m_content.stats;
    const int days = daysTogether();
    return {{s.filesKivroed, QStringLiteral("files kivroed")},
            {s.burps, QStringLiteral("burps")},
            {s.pets, QStringLiteral("pets")},
            {s.longestStreak, QStringLiteral("day streak")},
            {days, days == 1 ? QStringLiteral("day together") : QStringLiteral("days together")}};
}

QString PetCardView::footer() {
    const QString host = QUrl(QStringLiteral(KIVRO_DOWNLOAD_URL)).host();
    return QStringLiteral("Your notch has a pet \u00B7 ") + host;
}

void PetCardView::paint(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(0, 0, kSide, kSide);
    p.fillRect(card, QColor(11, 11, 14));
    const double hueValue = hue(m_content.genome.species);
    QRadialGradient glow(QPointF(kSide * 0.5, kSide * 0.36), 330);
    glow.setColorAt(0, QColor::fromHsvF(hueValue, 0.7, 0.9, 0.45));
    glow.setColorAt(1, QColor::fromHsvF(hueValue, 0.7, 0.9, 0));
    p.fillRect(card, glow);

    const QRectF content = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const double centreX = content.center().x();

    // Fixed parts, then the two flexible spaces share what is left.
    const QFont kivroFont = kerned(Palette::font(15, QFont::Black), 3);
    const QFont nameFont = Palette::font(46, QFont::Black);
    const QFont speciesFont = Palette::font(19, QFont::DemiBold);
    const QFont valueFont = Palette::font(24, QFont::Bold);
    const QFont labelFont = Palette::font(11, QFont::Medium);
    const QFont footerFont = Palette::font(13, QFont::Medium);
    const QSizeF chip = RarityChip::sizeFor(m_content.genome.rarity(), m_content.genome.shiny);
    const double headerHeight = std::max(chip.height(), QFontMetricsF(kivroFont).height());
    const double nameHeight = 6 + QFontMetricsF(nameFont).height();
    const double speciesHeight = QFontMetricsF(speciesFont).height();
    const double tileHeight =
        2 * kTilePadY + QFontMetricsF(valueFont).height() + 3 + QFontMetricsF(labelFont).height();
    const double footerHeight = 18 + QFontMetricsF(footerFont).height();
    const double fixed = headerHeight + kPetSide + nameHeight + speciesHeight + tileHeight + footerHeight;
    const double flexible = std::max(0.0, (content.height() - fixed) / 2);

    double y = content.top();
    // Header: "KIVRO" on the left, the chip on the right.
    {
        const QFontMetricsF metrics(kivroFont);
        p.setFont(kivroFont);
        p.setPen(white(0.55));
        p.drawText(QPointF(content.left(), y + (headerHeight - metrics.height()) / 2 + metrics.ascent()),
                   QStringLiteral("KIVRO"));
        RarityChip::paint(p, QPointF(content.right() - chip.width(), y + (headerHeight - chip.height()) / 2),
                          m_content.genome.rarity(), m_content.genome.shiny);
    }
    y += headerHeight + flexible;

    TukFrame frame;
    frame.mood = Mood::happy;
    frame.hue = hueValue;
    frame.shiny = m_content.genome.shiny;
    frame.stage = m_content.stats.stage();
    frame.hat = m_content.hat;
    frame.character = m_content.character;
    if (m_content.skin)
        frame.colors = TukColors::fromSkin(*m_content.skin);
    frame.t = 0;
    frame.extras = true;
    // The hat may rise into the space above the pet's square, never into the header.
    const QRectF petRoom(content.left(), y - flexible, content.width(), flexible + kPetSide);
    const TukPainter::Reach reach = TukPainter::reachOf(frame);
    const QRectF petCanvas = TukPainter::canvasIn(petRoom, kPetSide, reach);
    p.save();
    p.translate(petCanvas.topLeft());
    TukPainter::draw(p, petCanvas.size(), frame, reach);
    p.restore();
    y += kPetSide;

    y += 6;
    const QString name = QFontMetricsF(nameFont).elidedText(m_content.name, Qt::ElideRight, content.width());
    y += drawLine(p, name, nameFont, Qt::white, centreX, y);
    y += drawLine(p, speciesLine(), speciesFont, QColor::fromHsvF(hueValue, 0.45, 1.0), centreX, y);
    y += flexible;

    const auto values = tiles();
    const double tileWidth = (content.width() - kTileSpacing * (values.size() - 1)) / values.size();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QRectF tile(content.left() + i * (tileWidth + kTileSpacing), y, tileWidth, tileHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.06));
        p.drawRoundedRect(tile, kTileRadius, kTileRadius);
        double ty = tile.top() + kTilePadY;
        ty += drawLine(p, QString::number(values[i].first), valueFont, Qt::white, tile.center().x(), ty) + 3;
        // A label too wide for its tile is elided rather than spilling into the next.
        const QString label =
            QFontMetricsF(labelFont).elidedText(values[i].second, Qt::ElideRight, tileWidth - 4);
        drawLine(p, label, labelFont, white(0.5), tile.center().x(), ty);
    }
    y += tileHeight + 18;
    drawLine(p, footer(), footerFont, white(0.4), centreX, y);
    p.restore();
}

QImage PetCardView::render() const {
    const int pixels = static_cast<int>(kSide * kScale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

namespace PetCard {

std::optional<fs::path> render(const PetModel& pet, const SkinLibrary& skins,
                               const std::optional<fs::path>& folder) {
    try {
        const QImage image = PetCardView::of(pet, skins).render();
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return std::nullopt;
        const fs::path target = folder.value_or(paths::downloadsFolder());
        files::createDirectories(target, 0755);
        const std::string suffix = " the " + displayName(pet.genome().species) + ".png";
        const std::string name =
            ClipStudio::safeNameComponent(pet.name().toStdString(), "Tuk", suffix.size()) + suffix;
        const fs::path file = target / name;
        files::atomicWrite(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                           0644);
        return file;
    } catch (const std::exception& e) {
        qCInfo(lcPetCard).noquote() << "cannot write the card:" << e.what();
        return std::nullopt;
    }
}

void share(PetModel& pet, const SkinLibrary& skins, HUDModel& hud) {
    const auto file = render(pet, skins);
    if (!file)
        return;
    pet.send(MascotSignal::celebrate());
    hud.show({QStringLiteral("photo.fill"), std::nullopt, QStringLiteral("Saved"), Palette::accent()}, 2);
    Share::show({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
}

} // namespace PetCard

} // namespace kivro
