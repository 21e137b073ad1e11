#include "Kivro/Pet/TukPainter.h"
#include "Kivro/Kit/Palette.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Mascot/PetSkin.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kivro;

namespace {
// Draws `frame` with the pet's square of side `side` filling the image (what reaches past it is
// cut), magnified `zoom` times so small sizes can be probed.
QImage render(const TukFrame& frame, double side = 230, int zoom = 1) {
    QImage image(static_cast<int>(side * zoom), static_cast<int>(side * zoom),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    const TukPainter::Reach reach = TukPainter::reach(frame);
    const QRectF canvas = TukPainter::canvas(QRectF(0, 0, side, side), reach);
    painter.translate(canvas.topLeft());
    TukPainter::draw(painter, canvas.size(), frame, reach);
    return image;
}

TukFrame retro(Mood mood = Mood::idle, double t = 1.0) {
    TukFrame frame;
    frame.mood = mood;
    frame.character = PetCharacter::retro;
    frame.hue = 0.55;
    frame.t = t;
    frame.extras = true;
    return frame;
}

// Pixels that differ between two images inside `box`.
int differing(const QImage& a, const QImage& b, QRect box = {}) {
    if (box.isNull())
        box = a.rect();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

// Geometry of the retro body at side s without squash, as the painter lays it out.
struct RetroLayout {
    double s, w, h, left, top;
    explicit RetroLayout(double side)
        : s(side), w(0.7 * side), h(0.8 * side), left(0.5 * side - w / 2),
          top(0.95 * side - 0.02 * side - h) {}
    QRectF screen() const { return {left + 0.13 * w, top + 0.09 * h, 0.74 * w, 0.52 * h}; }
};
} // namespace

TEST(TukPainterTest, OpenEyedMoodsBlinkAt862ButThinkingDoesNot) {
    const RetroLayout g(230);
    const QRectF screen = g.screen();
    const double r = 0.075 * screen.width();
    // Inside the left eye, above the blink line.
    const QPoint probe(static_cast<int>(screen.center().x() - 0.2 * screen.width()),
                       static_cast<int>(screen.top() + 0.4 * screen.height() - 0.6 * r));
    for (Mood mood : {Mood::idle, Mood::curious, Mood::alert, Mood::sweaty}) {
        EXPECT_GT(qGreen(render(retro(mood, 1.0)).pixel(probe)), 200) << toString(mood);
        EXPECT_LT(qGreen(render(retro(mood, 8.62)).pixel(probe)), 170) << toString(mood);
    }
    const double thinkingTop = screen.top() + 0.4 * screen.height() - 0.4 * r - 0.85 * r + 2;
    const QPoint thinking(static_cast<int>(screen.center().x() - 0.2 * screen.width() + 0.45 * r),
                          static_cast<int>(thinkingTop + 2));
    EXPECT_GT(qGreen(render(retro(Mood::thinking, 8.62)).pixel(thinking)), 200);
}

TEST(TukPainterTest, KeyRowsSplitIntoKeysFrom40) {
    // Dark runs along the middle of the first key row of the classic keyboard, drawn 10 × larger.
    auto keysInFirstRow = [](double side) {
        TukFrame frame = retro(Mood::idle, 0.0);
        frame.character = PetCharacter::classic;
        const int zoom = 10;
        const QImage image = render(frame, side, zoom);
        const double h = 0.22 * side, w = 0.92 * side;
        const double top = 0.95 * side - h;
        const double rowMid =
            side >= 40 ? top + 0.25 * h + 0.07 * h : top + 0.25 * h + std::max(0.12 * h, 1.0) / 2;
        const int y = static_cast<int>(rowMid * zoom);
        const int x0 = static_cast<int>((0.5 * side - w / 2 + 0.1 * w) * zoom);
        const int x1 = static_cast<int>((0.5 * side + w / 2 - 0.1 * w) * zoom);
        int lightest = 0, darkest = 255;
        for (int x = x0; x < x1; ++x) {
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        const int threshold = (lightest + darkest) / 2;
        int runs = 0;
        bool inRun = false;
        for (int x = x0; x < x1; ++x) {
            const bool dark = qGray(image.pixel(x, y)) < threshold;
            if (dark && !inRun)
                ++runs;
            inRun = dark;
        }
        return runs;
    };
    EXPECT_EQ(keysInFirstRow(39), 1);
    EXPECT_EQ(keysInFirstRow(40), 10);
}

TEST(TukPainterTest, MoodExtrasOnlyWhenAsked) {
    TukFrame with = retro(Mood::love, 0.3);
    TukFrame without = with;
    without.extras = false;
    // The floating heart rises from the top right corner of the body.
    const RetroLayout g(40);
    const int zoom = 10;
    const QRect corner(static_cast<int>((g.left + g.w - 0.02 * 40) * zoom), 0,
                       static_cast<int>(0.3 * 40 * zoom), static_cast<int>((g.top + 0.05 * 40) * zoom));
    EXPECT_GT(differing(render(with, 40, zoom), render(without, 40, zoom), corner), 50);
}

TEST(TukPainterTest, FireFromAHeatOf06) {
    auto fire = [](int presses) {
        TukFrame frame = retro(Mood::typing, 5.0);
        // Every press inside the last 2 s but older than 0.9 s, so no key cap is flying.
        for (int i = presses - 1; i >= 0; --i)
            frame.keyAges.push_back(0.95 + 0.1 * i);
        frame.heat = presses / 14.0;
        const RetroLayout g(230);
        const QImage image = render(frame);
        const QPoint at(static_cast<int>(g.left - 0.02 * 230), static_cast<int>(g.top - 0.02 * 230));
        int warm = 0;
        for (int y = at.y() - 15; y <= at.y() + 15; ++y)
            for (int x = std::max(0, at.x() - 15); x <= at.x() + 15; ++x) {
                const QRgb c = image.pixel(x, y);
                if (qAlpha(c) > 128 && qRed(c) > 180 && qGreen(c) < 170 && qBlue(c) < 120)
                    ++warm;
            }
        return warm;
    };
    EXPECT_GT(fire(9), 20);
    EXPECT_EQ(fire(8), 0);
}

TEST(TukPainterTest, ShinyStarsTwinkle) {
    TukFrame shiny = retro(Mood::idle, 0.0);
    shiny.shiny = true;
    TukFrame plain = shiny;
    plain.shiny = false;
    const RetroLayout g(230);
    const QPointF star(g.left + g.w / 2 + 0.6 * g.w * std::cos(0.6),
                       g.top + g.h / 2 + 0.62 * g.h * std::sin(0.6));
    const QRect around(static_cast<int>(star.x() - 0.06 * 230), static_cast<int>(star.y() - 0.06 * 230),
                       static_cast<int>(0.12 * 230), static_cast<int>(0.12 * 230));
    EXPECT_EQ(differing(render(shiny), render(plain), around), 0) << "the first star has no size at t = 0";
    EXPECT_GT(differing(render(shiny), render(plain)), 0) << "the other two are a third of a cycle apart";
    shiny.t = plain.t = 0.714;
    EXPECT_GT(differing(render(shiny), render(plain), around), 40) << "the first star is at its largest";
}

TEST(TukPainterTest, BootFlashAt042) {
    const RetroLayout g(230);
    const QRectF screen = g.screen();
    const QPoint probe(static_cast<int>(screen.left() + 0.2 * screen.width()),
                       static_cast<int>(screen.top() + 0.8 * screen.height()));
    TukFrame booting = retro();
    booting.boot = 0.42;
    const QRgb flash = render(booting).pixel(probe);
    EXPECT_GT(qGray(flash), 190);
    booting.boot = 0.1;
    EXPECT_LT(qGray(render(booting).pixel(probe)), 60) << "dark glass";
    EXPECT_LT(qGray(render(retro()).pixel(probe)), 60) << "booted: the face, not the flash";
}

TEST(TukPainterTest, EveryHatShows) {
    for (PetCharacter character : allCharacters()) {
        TukFrame bare = retro(Mood::happy, 1.0);
        bare.character = character;
        const QImage none = render(bare);
        for (Hat hat : allHats()) {
            if (hat == Hat::none)
                continue;
            TukFrame dressed = bare;
            dressed.hat = hat;
            EXPECT_GT(differing(render(dressed), none), 100)
                << toString(hat) << " on " << toString(character);
        }
    }
}

TEST(TukPainterTest, SkinColoursAndFallbacks) {
    PetSkin skin;
    skin.bodyTop = "not a colour";
    skin.bodyBottom = "#202020";
    const TukColors colors = TukColors::fromSkin(skin);
    EXPECT_EQ(colors.top, QColor(142, 142, 147));
    EXPECT_EQ(colors.bottom, QColor(0x20, 0x20, 0x20));
    EXPECT_FALSE(colors.glow);
    EXPECT_FALSE(colors.cheeks);
    skin.glow = "#FF0000";
    EXPECT_EQ(TukColors::fromSkin(skin).glow, QColor(255, 0, 0));
}

TEST(TukPainterTest, EveryCharacterAndMoodDrawsAtEverySize) {
    for (double side : {16.0, 39.0, 40.0, 230.0})
        for (PetCharacter character : allCharacters())
            for (Mood mood : allMoods()) {
                TukFrame frame = retro(mood, 2.5);
                frame.character = character;
                frame.extras = side >= 40;
                frame.typed = 23;
                frame.keyAges = {0.5, 0.1};
                frame.heat = 0.7;
                const QImage image = render(frame, side);
                int opaque = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        opaque += qAlpha(image.pixel(x, y)) > 200;
                EXPECT_GT(opaque, image.width() * image.height() / 4) << toString(mood) << " at " << side;
            }
}

TEST(TukPainterTest, NothingLeavesTheCanvasInAnyMoodWithAnyHatOrBody) {
    constexpr int kSide = 48;
    constexpr double kPi = std::numbers::pi;
    for (Hat hat : allHats())
        for (PetCharacter character : allCharacters())
            for (Mood mood : allMoods())
                for (bool shiny : {false, true})
                    for (bool extras : {false, true})
                        for (int k = 0; k < 12; ++k) {
                            // Each at the top of a celebration's leap; the other motions in all phases.
                            TukFrame frame = retro(mood, (kPi / 2 + kPi * k) / 7);
                            frame.hat = hat;
                            frame.character = character;
                            frame.shiny = shiny;
                            frame.extras = extras;
                            frame.keyAges = {0.05, 0.3, 0.6, 0.85};
                            frame.heat = 0.9;
                            frame.anticipating = k % 4 == 0;
                            QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
                            image.fill(Qt::transparent);
                            {
                                QPainter painter(&image);
                                TukPainter::draw(painter, QSizeF(kSide, kSide), frame);
                            }
                            int ink = 0;
                            for (int i = 0; i < kSide; ++i)
                                ink += (qAlpha(image.pixel(i, 0)) > 0) +
                                       (qAlpha(image.pixel(i, kSide - 1)) > 0) +
                                       (qAlpha(image.pixel(0, i)) > 0) +
                                       (qAlpha(image.pixel(kSide - 1, i)) > 0);
                            EXPECT_EQ(ink, 0) << toString(hat) << " on " << toString(character) << ", "
                                              << toString(mood) << (shiny ? ", shiny" : "")
                                              << (extras ? ", with effects" : "") << ", frame " << k;
                        }
}
