#include "PetFixture.h"

#include "Kivro/Base/MicLevel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"

#include <QApplication>

using namespace kivro;

namespace {
class TukViewTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        model = std::make_unique<PetModel>(settings, hudModel);
        skins = std::make_unique<SkinLibrary>(test::makeTempDir("skins"), *model, hudModel);
    }
    // Frames the view asks for while the clock runs `seconds` further, in small steps.
    int framesOver(TukView& view, double seconds) {
        const int before = view.frameCount();
        for (double done = 0; done < seconds - 1e-9; done += 0.01)
            clock->advance(0.01);
        QApplication::processEvents();
        return view.frameCount() - before;
    }
    // Paints of the view while the clock runs `seconds` further, with the events of each step
    // handled, so that no paint stands in for several.
    int paintsOver(TukView& view, double seconds) {
        int paints = 0;
        PaintCounter counter(paints);
        view.installEventFilter(&counter);
        for (double done = 0; done < seconds - 1e-9; done += 0.01) {
            clock->advance(0.01);
            QApplication::processEvents();
        }
        view.removeEventFilter(&counter);
        return paints;
    }
    struct PaintCounter : QObject {
        explicit PaintCounter(int& paints) : paints(paints) {}
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        int& paints;
    };
    std::unique_ptr<TukView> shown(Mood mood) {
        auto view = std::make_unique<TukView>(*model, *skins);
        view->setMood(mood);
        view->setSide(26);
        view->show();
        return view;
    }

    std::unique_ptr<PetModel> model;
    std::unique_ptr<SkinLibrary> skins;
};
} // namespace

TEST_F(TukViewTest, FramesFollowTheSchedule) {
    // Start just after a blink edge so a 4.3 s window holds exactly one blink and its end.
    clock->setDate(4.3 * 200000 + 0.2);
    auto idle = shown(Mood::idle);
    EXPECT_EQ(idle->frameCount(), 1) << "the first frame on showing";
    EXPECT_EQ(framesOver(*idle, 4.3), 2);
    EXPECT_EQ(framesOver(*idle, 43), 20);

    auto sleeping = shown(Mood::sleeping);
    EXPECT_EQ(framesOver(*sleeping, 60), 0);
    EXPECT_EQ(sleeping->frameCount(), 1);

    idle->hide();
    EXPECT_EQ(framesOver(*idle, 30), 0);

    TukView never(*model, *skins);
    never.setMood(Mood::dancing);
    EXPECT_EQ(framesOver(never, 5), 0) << "a view never shown never draws";

    auto tracking = shown(Mood::idle);
    tracking->setTracking(true);
    EXPECT_EQ(framesOver(*tracking, 1.0), 15);
}

TEST_F(TukViewTest, StillFramesAndFrozenTime) {
    auto view = shown(Mood::dancing);
    view->setTime(8.62);
    EXPECT_EQ(framesOver(*view, 5), 0);
    EXPECT_DOUBLE_EQ(view->currentFrame().t, 8.62);

    view->setTime(std::nullopt);
    view->setFrozen(true);
    EXPECT_GT(framesOver(*view, 1), 10) << "a lively mood keeps redrawing";
    EXPECT_EQ(view->currentFrame().t, 0) << "but its time stands still";
    view->setMood(Mood::idle);
    EXPECT_EQ(framesOver(*view, 10), 0);

    view->setFrozen(false);
    motion->set(true);
    EXPECT_EQ(view->schedule().kind, TukSchedule::Kind::still);
    EXPECT_EQ(view->currentFrame().t, 0);
    motion->set(false);
    EXPECT_EQ(view->schedule().kind, TukSchedule::Kind::blinks);
}

TEST_F(TukViewTest, DrawsOnlyTheEntriesWhoseFrameChanged) {
    auto view = shown(Mood::dancing);
    EXPECT_GE(paintsOver(*view, 1), 14) << "a dancing pet moves from frame to frame";

    view->setFrozen(true);
    paintsOver(*view, 0.1);
    const int entries = view->frameCount();
    EXPECT_EQ(paintsOver(*view, 2), 0) << "its time stands still: every frame is the one drawn";
    EXPECT_GT(view->frameCount() - entries, 20) << "while its entries keep coming";

    // Only the key presses move a typing pet whose time stands still.
    view->setMood(Mood::typing);
    paintsOver(*view, 0.1);
    model->keyPressed();
    EXPECT_GE(paintsOver(*view, 0.2), 2);

    // A sweaty pet, as a calm one, draws its blinks only.
    clock->setDate(4.3 * 100000 + 0.2);
    auto sweaty = shown(Mood::sweaty);
    paintsOver(*sweaty, 0.1);
    EXPECT_EQ(paintsOver(*sweaty, 4.3), 2);
}

TEST_F(TukViewTest, AFrameKeepsTheTimeOfItsEntryEvenWhenLate) {
    clock->setDate(4.3 * 300000 + 1.0);
    auto view = shown(Mood::idle);
    // One big jump: the timer fires late, yet the frame is drawn at the blink's own time.
    clock->advance(3.35);
    const double t = view->currentFrame().t;
    EXPECT_NEAR(std::fmod(t, 4.3), 0.0, 1e-6);
}

TEST_F(TukViewTest, GathersTheFrameFromTheViewAndThePet) {
    auto view = shown(Mood::love);
    EXPECT_EQ(view->accessibleName(), "Tuk, love");
    EXPECT_FALSE(view->currentFrame().extras) << "26 points";
    view->setSide(39);
    EXPECT_FALSE(view->currentFrame().extras);
    view->setSide(40);
    EXPECT_TRUE(view->currentFrame().extras);
    EXPECT_EQ(view->size(), QSize(40, 40));

    PetModel& pet = *model;
    pet.setCharacter(PetCharacter::candy);
    EXPECT_EQ(view->currentFrame().character, PetCharacter::candy);
    view->setCharacter(PetCharacter::classic);
    EXPECT_EQ(view->currentFrame().character, PetCharacter::classic);
    pet.setSkinID(QStringLiteral("no-such-skin"));
    EXPECT_FALSE(view->currentFrame().colors);

    // Nine presses within two seconds: heat 9/14, enough for the fire.
    clock->advance(1000);
    view->setMood(Mood::typing);
    for (int i = 0; i < 9; ++i) {
        clock->advance(0.2);
        pet.keyPressed();
    }
    TukFrame frame = view->currentFrame();
    EXPECT_EQ(frame.keyAges.size(), 9u);
    EXPECT_NEAR(frame.heat, 9.0 / 14, 1e-9);
    EXPECT_EQ(frame.typed, 9);
    EXPECT_EQ(view->accessibleName(), "Tuk, typing");
    // Screen readers call the pet by the name the user gave it.
    settings.set(Keys::petName, QStringLiteral("Pip"));
    EXPECT_EQ(view->accessibleName(), "Pip, typing");
    settings.remove(Keys::petName);
    EXPECT_EQ(view->accessibleName(), "Tuk, typing");

    EXPECT_FLOAT_EQ(view->currentFrame().micLevel, 0.0f);
    MicLevel level;
    pet.setMicLevel(&level);
    level.set(0.5f);
    EXPECT_FLOAT_EQ(view->currentFrame().micLevel, 0.5f);
    pet.setMicLevel(nullptr);
    pet.setCharacter(PetCharacter::retro);
    pet.setSkinID(std::nullopt);
}

TEST_F(TukViewTest, PaintsThroughThePainter) {
    auto view = shown(Mood::happy);
    view->setSide(64);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image);
    int opaque = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            opaque += qAlpha(image.pixel(x, y)) > 200;
    EXPECT_GT(opaque, 64 * 64 / 4);
}

namespace {
// Pixels of `image` on its four edges that are not fully transparent: a drawing cut by the edge.
int inkOnTheEdges(const QImage& image) {
    int ink = 0;
    for (int x = 0; x < image.width(); ++x)
        ink += (qAlpha(image.pixel(x, 0)) > 0) + (qAlpha(image.pixel(x, image.height() - 1)) > 0);
    for (int y = 1; y + 1 < image.height(); ++y)
        ink += (qAlpha(image.pixel(0, y)) > 0) + (qAlpha(image.pixel(image.width() - 1, y)) > 0);
    return ink;
}
} // namespace

TEST_F(TukViewTest, HatsAndEffectsStayInsideTheViewAtEverySizeTheAppDraws) {
    // The collapsed notch, the basket, Settings, the home tab, the skin editor's previews.
    const double sides[] = {30, 54, 60, 84, 88};
    // The tallest hats and the widest.
    const Hat hats[] = {Hat::none, Hat::santa, Hat::party, Hat::headphones};
    // The moods that leap, tilt, or float symbols, a bubble or confetti above the pet.
    const Mood moods[] = {Mood::celebrating, Mood::thinking, Mood::love, Mood::dancing, Mood::dizzy};
    PetGenome shiny = model->genome();
    shiny.shiny = true;
    TukView view(*model, *skins);
    view.setGenome(shiny);
    for (double side : sides)
        for (Hat hat : hats)
            for (PetCharacter character : allCharacters())
                for (Mood mood : moods)
                    for (double t : {0.22, 0.65, 1.12, 2.02, 4.7}) {
                        view.setSide(side);
                        view.setHat(hat);
                        view.setCharacter(character);
                        view.setMood(mood);
                        view.setTime(t);
                        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
                        image.fill(Qt::transparent);
                        view.render(&image);
                        EXPECT_EQ(inkOnTheEdges(image), 0)
                            << toString(hat) << " on " << toString(character) << ", " << toString(mood)
                            << " at " << t << " s, " << side << " wide";
                    }
}
