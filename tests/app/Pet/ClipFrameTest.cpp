#include "Kivro/Pet/ClipFrame.h"
#include "KivroCore/Mascot/PetGenome.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kivro;
using ClipStudio::Scene;

namespace {

ClipPet somePet() {
    ClipPet pet;
    pet.genome = PetGenome::hatch(7);
    pet.stage = 1;
    pet.level = 6;
    pet.hat = Hat::crown;
    pet.name = QStringLiteral("Biscuit");
    return pet;
}

QImage drawn(const ClipFrame& frame, const ClipStudio::Beat& beat) {
    QImage image(1080, 1080, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    frame.paint(painter, beat);
    painter.end();
    return image;
}

// The box around every pixel that differs between the two images.
QRect difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(ClipFrame, SameInputsGiveTheSameImage) {
    const ClipPet pet = somePet();
    const ClipAssets assets = ClipAssets::load();
    for (Scene scene : ClipStudio::allScenes()) {
        const QImage first = ClipFrame(scene, 1.3, pet, assets).render();
        const QImage second = ClipFrame(scene, 1.3, pet, assets).render();
        ASSERT_EQ(first.size(), QSize(1080, 1080));
        EXPECT_TRUE(first == second) << ClipStudio::toString(scene);
    }
    // Time moves the pet: another instant is another picture.
    EXPECT_FALSE(ClipFrame(Scene::dance, 1.3, pet, assets).render() ==
                 ClipFrame(Scene::dance, 2.1, pet, assets).render());
}

TEST(ClipFrame, FileIconFliesFromTheRightIntoThePet) {
    const ClipPet pet = somePet();
    const ClipAssets assets = ClipAssets::load();
    // Snack at 2 s: the pet eats, and no prop is drawn.
    const ClipFrame frame(Scene::snack, 2, pet, assets);
    ClipStudio::Beat bare = frame.beat();
    ASSERT_FALSE(bare.file || bare.hand || bare.chip);
    const QImage without = drawn(frame, bare);
    for (const auto& [progress, centre, side] :
         {std::tuple{0.0, QPoint(940, 220), 92.0}, std::tuple{1.0, QPoint(540, 440), 92 * 0.4}}) {
        ClipStudio::Beat withFile = bare;
        withFile.file = progress;
        const QRect box = difference(without, drawn(frame, withFile));
        ASSERT_FALSE(box.isEmpty()) << progress;
        EXPECT_NEAR(box.center().x(), centre.x(), 8) << progress;
        EXPECT_NEAR(box.center().y(), centre.y(), 8) << progress;
        // Shrunk to 40 % at the end (turned, so its box may grow by up to √2).
        EXPECT_LE(box.width(), side * 1.45 + 4) << progress;
        EXPECT_GE(box.width(), side * 0.5) << progress;
    }
}

TEST(ClipFrame, ChipAndHandFollowTheBeat) {
    const ClipPet pet = somePet();
    const ClipAssets assets = ClipAssets::load();
    const ClipFrame frame(Scene::agent, 4, pet, assets);
    ClipStudio::Beat beat = frame.beat();
    ASSERT_EQ(beat.chip, "\u2713  Task done");
    const QImage chip = drawn(frame, beat);
    beat.chip.reset();
    const QImage bare = drawn(frame, beat);
    // The chip sticks out right of the notch, 40 points below its top.
    const QRect chipBox = difference(bare, chip);
    EXPECT_NEAR(chipBox.right(), (435 + 70) * 2, 4);
    EXPECT_NEAR(chipBox.top(), 80, 4);
    EXPECT_EQ(chip.pixelColor(chipBox.right() - 20, chipBox.center().y()), QColor(0xA6, 0xF2, 0x5C));

    // A hand past 1 rests where a hand at exactly 1 does.
    beat.hand = 1.05;
    const QImage resting = drawn(frame, beat);
    beat.hand = 1.0;
    EXPECT_TRUE(resting == drawn(frame, beat));
    beat.hand = 0.0;
    const QRect entering = difference(bare, drawn(frame, beat));
    EXPECT_NEAR(entering.center().x(), 120, 12);
    EXPECT_NEAR(entering.center().y(), 660, 12);
}

TEST(ClipFrame, TaglineNamesThePetAsPlainText) {
    const PetGenome genome = PetGenome::hatch(7);
    const QString line = ClipFrame::subline(QStringLiteral("<b>Bo</b>"), genome);
    EXPECT_TRUE(line.startsWith(QStringLiteral("<b>Bo</b> the "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" \u00B7 "))) << line.toStdString();
    EXPECT_EQ(ClipFrame::headline(Scene::levelUp), QStringLiteral("Feed it. Watch it grow."));
}
