#include "Kivro/Shelf/Basket.h"
#include "Kivro/App/ShelfPlug.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"
#include "Kivro/Shelf/ShelfModel.h"

#include "Contrast.h"
#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// The basket hides on the process clock: the tests move it by hand, so a loaded machine that
// runs late can neither hide it early nor keep it up.
FakeClock* installClock() {
    auto clock = std::make_unique<FakeClock>();
    FakeClock* fake = clock.get();
    Platform::setClock(std::move(clock));
    return fake;
}

class BasketTest : public ::testing::Test {
protected:
    BasketTest()
        : clock(installClock()), settings(test::testHome() / "settings.json"), pet(settings, hud),
          skins(test::makeTempDir("skins"), pet, hud), shelf(settings, status, hud, actions) {
        auto fake = std::make_unique<FakeWindowSystem>();
        windows = fake.get();
        Platform::setWindowSystem(std::move(fake));
        basket.reset(makeBasket(settings, shelf, pet, skins));
    }
    ~BasketTest() override { basket.reset(); }

    FakeClock* clock;
    Settings settings;
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    PetModel pet;
    SkinLibrary skins;
    ShelfModel shelf;
    FakeWindowSystem* windows = nullptr;
    std::unique_ptr<Basket> basket;
};

} // namespace

TEST_F(BasketTest, TheSettingSwitchesItAndATextCountsAsOn) {
    EXPECT_TRUE(basket->enabled()) << "unset";
    settings.set(Keys::basketEnabled, false);
    basket->show({500, 300});
    EXPECT_EQ(basket->panel(), nullptr);
    settings.set(SettingKey<QString>{"basketEnabled"}, "nope");
    EXPECT_TRUE(basket->enabled());
}

TEST_F(BasketTest, ShowsAboveThePointerAndHidesAfterTheDrag) {
    basket->dragEnded();
    EXPECT_EQ(basket->panel(), nullptr) << "a mouse up with no basket does nothing";
    basket->show({500, 300});
    QWidget* panel = basket->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(395, 126, 210, 150)) << "bottom edge 24 above the pointer";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(windows->prepared.contains(panel));
    EXPECT_EQ(basket->view()->text(), "Drop here");

    basket->dragEnded();
    clock->advance(0.3);
    EXPECT_TRUE(panel->isVisible());
    clock->advance(0.1);
    EXPECT_FALSE(panel->isVisible()) << "0.35 s after the mouse up";
}

TEST_F(BasketTest, ADropGoesToTheShelfThanksAndHidesLater) {
    const fs::path folder = test::makeTempDir("basket");
    test::writeFile(folder / "a.txt", "a");
    test::writeFile(folder / "b.txt", "b");
    basket->show({800, 600});
    basket->state().setTargeted(true);
    EXPECT_EQ(basket->view()->textColor(), Palette::accent());
    basket->state().setTargeted(false);
    EXPECT_EQ(basket->view()->textColor(), Palette::text()) << "a hover that ends without a drop";
    basket->state().setTargeted(true);
    EXPECT_TRUE(basket->view()->pet()->isVisible());
    // What the view's drop handler hands over.
    emit basket->view()->dropped(
        {ShelfModel::fileUrl(folder / "a.txt"), ShelfModel::fileUrl(folder / "b.txt")});
    basket->state().setTargeted(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(shelf.shelf().items.size(), 2u);
    EXPECT_EQ(basket->view()->text(), "Got them! On the shelf.");
    EXPECT_EQ(static_cast<TukView*>(basket->view()->pet())->mood(), Mood::eating);
    EXPECT_TRUE(basket->hidePending());
    clock->advance(0.85);
    EXPECT_TRUE(basket->panel()->isVisible()) << "0.9 s after a drop";

    basket->show({800, 600});
    EXPECT_FALSE(basket->hidePending()) << "a new shake cancels the hide";
    EXPECT_EQ(basket->view()->text(), "Drop here");

    emit basket->view()->dropped({ShelfModel::fileUrl(folder / "a.txt")});
    EXPECT_EQ(basket->view()->text(), "Got it! On the shelf.");
    basket->state().setTargeted(true);
    clock->advance(1.1);
    EXPECT_FALSE(basket->hidePending());
    EXPECT_TRUE(basket->panel()->isVisible()) << "a drag still over it keeps it up";
    basket->state().setTargeted(false);
    basket->dragEnded();
    clock->advance(0.85);
    EXPECT_TRUE(basket->panel()->isVisible()) << "the mouse up after a drop waits as the drop did";
    clock->advance(0.1);
    EXPECT_FALSE(basket->panel()->isVisible());
}

// Without a compositor the window's translucent corners and shadow show as a black box: the window
// is cut to the rounded card. With one it shows whole, shadow and all.
TEST_F(BasketTest, WithoutACompositorTheWindowIsCutToItsRoundedCard) {
    for (const bool compositing : {false, true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositor");
        windows->compositing = compositing;
        basket->show({500, 300});
        QWidget* panel = basket->panel();
        ASSERT_NE(panel, nullptr);
        const QRegion mask = panel->mask();
        if (compositing) {
            EXPECT_TRUE(mask.isEmpty());
            continue;
        }
        const QRect card = panel->rect().adjusted(8, 8, -8, -8);
        EXPECT_TRUE(card.adjusted(-1, -1, 1, 1).contains(mask.boundingRect())) << mask.boundingRect().x();
        EXPECT_TRUE(mask.boundingRect().contains(card.adjusted(1, 1, -1, -1)));
        EXPECT_TRUE(mask.contains(card.center()));
        // The rounded corners and the margin where the shadow falls are left out.
        for (const QPoint outside : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight(),
                                     QPoint(2, panel->height() / 2)})
            EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
        basket->dragEnded();
    }
}

// The card's dashed border shows where to drop: an outline reads at 3:1 against the card, over a
// light desktop or a dark one.
TEST_F(BasketTest, TheDashedBorderStandsOutFromTheCard) {
    basket->show({500, 300});
    BasketView* view = basket->view();
    ASSERT_TRUE(view);
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const double ratio = shot.devicePixelRatio();
    const QRectF card = BasketView::cardShape(view->size()).boundingRect();
    for (const QColor& desktop : {QColor(Qt::white), QColor(Qt::black)}) {
        SCOPED_TRACE(desktop.name().toStdString());
        // The card's fill beside its left edge, and the strongest pixel of the edge, inside the card.
        const int middle = int(card.center().y() * ratio);
        const QColor fill = test::laidOver(shot.pixelColor(int((card.left() + 12) * ratio), middle), desktop);
        double border = 0;
        for (int y = int((card.top() + 30) * ratio); y < int((card.bottom() - 30) * ratio); ++y)
            for (int x = int(card.left() * ratio); x < int((card.left() + 2) * ratio); ++x)
                border =
                    std::max(border, test::contrast(test::laidOver(shot.pixelColor(x, y), desktop), fill));
        EXPECT_GE(border, 3) << "against " << fill.name().toStdString();
    }
}
