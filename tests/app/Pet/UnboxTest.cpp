#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "Kivro/Pet/BoxShape.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/UnboxScene.h"
#include "Kivro/Pet/UnboxStep.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace kivro;

namespace {

constexpr QSizeF kBox(220, 140);

class UnboxStepTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        pet = std::make_unique<PetModel>(settings, hudModel);
        skins = std::make_unique<SkinLibrary>(test::makeTempDir("skins"), *pet, hudModel);
        step = std::make_unique<UnboxStep>([this] { ++nexts; }, *pet, *skins, settings);
        QObject::connect(pet.get(), &PetModel::signalHandled, step.get(),
                         [this](const MascotSignal& signal) { signals_.push_back(signal.kind()); });
        step->show();
    }
    void tapScene() { QTest::mouseClick(step->scene(), Qt::LeftButton, {}, step->scene()->rect().center()); }

    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> skins;
    std::unique_ptr<UnboxStep> step;
    std::vector<MascotSignal::Kind> signals_;
    int nexts = 0;
};

} // namespace

TEST(BoxShapeTest, ProbesOfTheFlapsAndPeanuts) {
    const auto closed = BoxShape::layout(kBox, 0, std::nullopt);
    EXPECT_TRUE(closed.tape.has_value());
    EXPECT_FALSE(closed.opening.has_value());
    EXPECT_FALSE(closed.darkFlaps);

    const auto ajar = BoxShape::layout(kBox, 0.05, std::nullopt);
    EXPECT_FALSE(ajar.tape.has_value());
    EXPECT_FALSE(ajar.opening.has_value());
    EXPECT_FALSE(ajar.darkFlaps);

    const auto open = BoxShape::layout(kBox, 1, std::nullopt);
    EXPECT_FALSE(open.tape.has_value());
    ASSERT_TRUE(open.opening.has_value());
    EXPECT_DOUBLE_EQ(open.opening->height(), 0.05 * kBox.height());
    EXPECT_DOUBLE_EQ(open.opening->bottom(), open.body.top());
    EXPECT_TRUE(open.darkFlaps);
    EXPECT_DOUBLE_EQ(open.rightFlap.at(3).x(), open.body.right() + 0.12 * kBox.width());
    EXPECT_DOUBLE_EQ(open.leftFlap.at(3).x(), open.body.left() - 0.12 * kBox.width());

    EXPECT_TRUE(BoxShape::layout(kBox, 1, 0.0).peanuts.empty());
    EXPECT_EQ(BoxShape::layout(kBox, 1, 0.64).peanuts.size(), 8u);
    EXPECT_EQ(BoxShape::layout(kBox, 1, 0.65).peanuts.size(), 9u);
    EXPECT_DOUBLE_EQ(BoxShape::layout(kBox, 1, 1.8).peanuts.front().opacity, 0);
}

TEST(BoxShapeTest, TheClosedBoxShowsItsTapeInPaint) {
    QImage image(220, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BoxShape::paint(painter, kBox, 0, std::nullopt);
    painter.end();
    const auto layout = BoxShape::layout(kBox, 0, std::nullopt);
    const QColor tape = image.pixelColor(layout.tape->center().toPoint());
    EXPECT_NEAR(tape.red(), 0xE9, 12);
    EXPECT_NEAR(tape.green(), 0xCF, 12);
    EXPECT_NEAR(tape.blue(), 0x94, 16);
    EXPECT_EQ(image.pixelColor(110, 10).alpha(), 0) << "nothing above a closed box";
}

TEST_F(UnboxStepTest, TheBoxOpensAndRevealsThePetAfter3_8Seconds) {
    EXPECT_EQ(step->title()->text(), "Your new computer has arrived.");
    EXPECT_TRUE(step->openButton()->isEnabled());
    EXPECT_FALSE(step->scene()->phase().petOpacity > 0) << "the pet is hidden in the closed box";
    EXPECT_TRUE(step->scene()->isAnimating());

    tapScene();
    step->openButton()->click();
    EXPECT_EQ(step->title()->text(), "Unboxing\u2026");
    EXPECT_FALSE(step->openButton()->isEnabled());
    tapScene();
    clock->advance(3.7);
    EXPECT_FALSE(step->isRevealed());
    EXPECT_TRUE(signals_.empty()) << "a tap before the reveal does nothing";
    clock->advance(0.1);
    ASSERT_TRUE(step->isRevealed());
    EXPECT_EQ(signals_, std::vector<MascotSignal::Kind>{MascotSignal::Kind::celebrate});
    EXPECT_TRUE(step->scene()->phase().liveMood);
    EXPECT_DOUBLE_EQ(step->scene()->phase().petY(), 125);

    tapScene();
    EXPECT_EQ(signals_.back(), MascotSignal::Kind::petted);
    EXPECT_EQ(step->rarityLine()->text(), QString::fromStdString(unboxRarityLine(pet->genome())));
    EXPECT_EQ(step->revealTitle()->text(),
              QString::fromStdString(unboxTitle(pet->genome(), pet->character())));
    EXPECT_EQ(step->chip()->accessibleName(), RarityChip::text(pet->genome().rarity(), pet->genome().shiny));
}

TEST_F(UnboxStepTest, ReturnMovesOnOnlyOnceRevealed) {
    QTest::keyClick(step.get(), Qt::Key_Return);
    EXPECT_EQ(nexts, 0);
    step->open();
    clock->advance(3.8);
    ASSERT_TRUE(step->isRevealed());
    step->nameField()->setFocus();
    QTest::keyClick(step->nameField(), Qt::Key_Return);
    EXPECT_EQ(nexts, 1);
    step->doneButton()->click();
    EXPECT_EQ(nexts, 2);
}

TEST_F(UnboxStepTest, EveryKeystrokeNamesThePetAndEmptyReadsAsTuk) {
    step->open();
    clock->advance(3.8);
    QLineEdit* name = step->nameField();
    EXPECT_EQ(name->text(), "Tuk");
    name->clear();
    QTest::keyClicks(name, "Bo");
    EXPECT_EQ(settings.find(Keys::petName).value_or(QString()), "Bo");
    EXPECT_EQ(pet->name(), "Bo");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(settings.find(Keys::petName).value_or(QString()), "B");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_TRUE(settings.contains(Keys::petName));
    EXPECT_EQ(settings.find(Keys::petName).value_or("unset"), "");
    EXPECT_EQ(pet->name(), "Tuk");
}

TEST_F(UnboxStepTest, PickingABodyChangesThePetAndTheTitleAtOnce) {
    step->open();
    clock->advance(3.8);
    step->characters()->button(2)->click();
    EXPECT_EQ(pet->character(), allCharacters()[2]);
    EXPECT_TRUE(
        step->revealTitle()->text().contains(QString::fromUtf8(std::string(title(allCharacters()[2])))));
    EXPECT_EQ(UnboxScene::petFrame(*pet, *skins, step->scene()->phase(), 0).character, allCharacters()[2]);
    step->hide();
    EXPECT_FALSE(step->scene()->isAnimating()) << "no frames while the page is hidden";
}

// The tour's page is 448 points wide. A limited edition's long title stays whole on it: set a
// little smaller, with its chip on the line below; a plain title keeps its chip beside it.
TEST_F(UnboxStepTest, ALongTitleIsNeverCutAndAShortOneKeepsItsChipBeside) {
    struct Case {
        PetGenome genome;
        PetCharacter character;
        bool chipBeside;
    };
    const Case cases[] = {
        {{42, Species::frost, true}, PetCharacter::retro, false},
        {{42, Species::mochi, false}, PetCharacter::classic, true},
    };
    for (const Case& c : cases) {
        settings.set(Keys::petGenome, QByteArray::fromStdString(c.genome.encoded()));
        PetModel unboxed(settings, hudModel);
        unboxed.setCharacter(c.character);
        UnboxStep page([] {}, unboxed, *skins, settings);
        page.resize(448, 412);
        page.show();
        page.open();
        clock->advance(3.8);
        ASSERT_TRUE(page.isRevealed());
        page.layout()->activate();
        QLabel* title = page.revealTitle();
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width())
            << "the title is cut";
        const QRect chip(page.chip()->mapTo(&page, QPoint()), page.chip()->size());
        const QRect titleBox(title->mapTo(&page, QPoint()), title->size());
        EXPECT_TRUE(page.rect().contains(chip));
        EXPECT_TRUE(page.rect().contains(titleBox));
        EXPECT_FALSE(chip.intersects(titleBox));
        if (c.chipBeside)
            EXPECT_NEAR(chip.center().y(), titleBox.center().y(), 2);
        else
            EXPECT_GT(chip.top(), titleBox.bottom());
    }
}
