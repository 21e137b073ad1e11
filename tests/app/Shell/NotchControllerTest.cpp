#include "FakeDesktop.h"

#include "Kivro/App/ShellPlug.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Shell/NotchController.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"

#include "TestEnv.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace kivro;

namespace {
const ScreenInfo kSide{2, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};

class KeyRecorder final : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

class NotchControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install({test::mainDisplay(), kSide});
        QObject::connect(&pet, &PetModel::signalHandled, &receiver,
                         [this](const MascotSignal& signal) { petSignals.push_back(signal); });
    }
    int petSignalCount(MascotSignal::Kind kind) const {
        return static_cast<int>(std::count_if(petSignals.begin(), petSignals.end(),
                                              [kind](const MascotSignal& s) { return s.kind() == kind; }));
    }

    NotchController& started() {
        controller = std::make_unique<NotchController>(NotchEnvironment{settings, hud, status, actions});
        connectNotchToPet(*controller, pet);
        controller->start();
        return *controller;
    }
    NotchWindow* window(std::uint32_t id) const {
        auto it = controller->windows().find(id);
        return it == controller->windows().end() ? nullptr : it->second.get();
    }
    void moveTo(QPointF at) { desktop.pointer->moveTo(at); }
    void press(QPointF at) {
        desktop.pointer->press(at);
        desktop.pointer->release();
    }
    // A fast zigzag of `strokes` turns between `x` and `x + 40` at height `y`, 0.1 s apart.
    void zigzag(double x, double y, int strokes) {
        for (int i = 0; i <= strokes; ++i) {
            moveTo(QPointF(i % 2 ? x + 40 : x, y));
            desktop.clock->advance(0.1);
        }
    }

    test::FakeDesktop desktop;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    PetModel pet{settings, hud};
    std::unique_ptr<NotchController> controller;
    QObject receiver;
    std::vector<MascotSignal> petSignals;
};
} // namespace

TEST_F(NotchControllerTest, OneNotchOnTheMainDisplayOrOnEveryDisplay) {
    started();
    ASSERT_EQ(controller->windows().size(), 1u);
    ASSERT_NE(window(1), nullptr);
    EXPECT_TRUE(window(1)->isVisible());

    settings.set(Keys::notchAllDisplays, true);
    ASSERT_EQ(controller->windows().size(), 2u);
    // The side display has no top panel: its pill is centred on it, flush against its top.
    EXPECT_EQ(window(2)->panel().geometry(), QRect(2560 - 76, 0, 152, 30));

    settings.set(Keys::notchAllDisplays, false);
    EXPECT_EQ(controller->windows().size(), 1u);
    EXPECT_EQ(window(2), nullptr);
}

TEST_F(NotchControllerTest, ADisplayThatCannotBeToldApartGetsNoNotch) {
    const ScreenInfo anonymous{std::nullopt, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    desktop.screens->setScreens({anonymous, kSide}, anonymous);
    started();
    EXPECT_TRUE(controller->windows().empty());
    settings.set(Keys::notchAllDisplays, true);
    ASSERT_EQ(controller->windows().size(), 1u);
    EXPECT_NE(window(2), nullptr);
}

TEST_F(NotchControllerTest, AllDisplaysIsReadLikeAnyStoredSwitch) {
    settings.set(SettingKey<QString>{"notchAllDisplays"}, "YES");
    started();
    EXPECT_EQ(controller->windows().size(), 2u);
    settings.set(SettingKey<qint64>{"notchAllDisplays"}, 0);
    EXPECT_EQ(controller->windows().size(), 1u);
}

TEST_F(NotchControllerTest, DisablingClosesEveryNotchAndEnablingMakesThemAnew) {
    started();
    window(1)->open(NotchTab::chat, false);
    settings.set(Keys::notchEnabled, false);
    EXPECT_TRUE(controller->windows().empty());
    settings.set(Keys::notchEnabled, true);
    ASSERT_NE(window(1), nullptr);
    EXPECT_FALSE(window(1)->state().expanded());
    EXPECT_EQ(window(1)->state().tab(), NotchTab::home);
}

TEST_F(NotchControllerTest, OnlyNotchSettingsRebuild) {
    started();
    QSignalSpy rebuilt(controller.get(), &NotchController::rebuilt);
    settings.set(Keys::petQuiet, true);
    EXPECT_EQ(rebuilt.count(), 0);
    settings.set(Keys::notchExpandOnHover, false);
    EXPECT_EQ(rebuilt.count(), 1);
    settings.set(SettingKey<QString>{"notchExpandOnHover"},
                 "no"); // not a Boolean: counts as on, a change again
    EXPECT_EQ(rebuilt.count(), 2);
}

TEST_F(NotchControllerTest, ADisplayChangeMovesTheNotch) {
    started();
    desktop.screens->setScreens({{1, QRect(0, 0, 2560, 1440), QRect(0, 32, 2560, 1408)}}, std::nullopt);
    // With no main display there is no notch.
    EXPECT_TRUE(controller->windows().empty());
    desktop.screens->setScreens({{1, QRect(0, 0, 2560, 1440), QRect(0, 32, 2560, 1408)}},
                                ScreenInfo{1, QRect(0, 0, 2560, 1440), QRect(0, 32, 2560, 1408)});
    // A 32-high top panel: the pill sits just below it.
    ASSERT_NE(window(1), nullptr);
    EXPECT_EQ(window(1)->panel().geometry(), QRect(1280 - 76, 32, 152, 30));
}

TEST_F(NotchControllerTest, AFullScreenWindowHidesItsDisplaysNotchAfterTheCheck) {
    settings.set(Keys::notchAllDisplays, true);
    started();
    window(1)->open(NotchTab::home, false);
    desktop.windows->fullScreen = {test::mainDisplay().geometry};
    desktop.windows->activateOther(5);
    desktop.clock->advance(0.449);
    EXPECT_TRUE(window(1)->isVisible());
    desktop.clock->advance(0.002);
    EXPECT_FALSE(window(1)->isVisible());
    EXPECT_FALSE(window(1)->state().expanded());
    EXPECT_TRUE(window(2)->isVisible());

    desktop.windows->fullScreen.clear();
    emit desktop.windows->desktopChanged();
    desktop.clock->advance(0.45);
    EXPECT_TRUE(window(1)->isVisible());
}

// While the desktop's screenshot tool looks, no notch is on the screen, whatever the pointer or
// the windows do; it comes back once every tool that asked is done.
TEST_F(NotchControllerTest, ANotchSteppedAsideStaysOffTheScreenUntilEveryAskerIsDone) {
    settings.set(Keys::notchAllDisplays, true);
    started();
    window(1)->open(NotchTab::tools, false);
    controller->stepAside();
    controller->stepAside();
    for (std::uint32_t id : {1u, 2u}) {
        EXPECT_FALSE(window(id)->isVisible()) << id;
        EXPECT_FALSE(window(id)->state().expanded()) << id;
    }
    moveTo(QPointF(960, 15));
    desktop.clock->advance(0.2);
    desktop.windows->activateOther(5);
    desktop.clock->advance(0.5);
    EXPECT_FALSE(window(1)->isVisible()) << "neither hover nor a full-screen check shows it";
    EXPECT_FALSE(window(1)->state().expanded());

    controller->comeBack();
    EXPECT_FALSE(window(1)->isVisible()) << "one tool still looks";
    controller->comeBack();
    EXPECT_TRUE(window(1)->isVisible());
    EXPECT_TRUE(window(2)->isVisible());
    EXPECT_FALSE(window(1)->state().expanded());
    controller->comeBack(); // one too many changes nothing
    EXPECT_TRUE(window(1)->isVisible());
}

TEST_F(NotchControllerTest, EveryActivationGetsItsOwnCheck) {
    started();
    desktop.windows->activateOther(5);
    desktop.clock->advance(0.3);
    desktop.windows->fullScreen = {test::mainDisplay().geometry};
    desktop.windows->activateOther(6);
    desktop.clock->advance(0.16); // the first check runs now, not pushed back by the second
    EXPECT_FALSE(window(1)->isVisible());
}

TEST_F(NotchControllerTest, AClickOutsideCollapsesEvenAStickyNotchAClickInsideDoesNot) {
    started();
    window(1)->open(NotchTab::clipboard, false);
    press(QPointF(700, 200));
    EXPECT_TRUE(window(1)->state().expanded());
    press(QPointF(677, 200)); // within the 4-point slop
    EXPECT_TRUE(window(1)->state().expanded());
    press(QPointF(100, 700));
    EXPECT_FALSE(window(1)->state().expanded());
}

TEST_F(NotchControllerTest, EscapeCollapsesAndIsTakenOnlyWhileANotchIsOpen) {
    started();
    KeyRecorder field;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &escape);
    EXPECT_EQ(field.escapes, 1);

    window(1)->open(NotchTab::chat, false);
    QCoreApplication::sendEvent(&field, &escape);
    EXPECT_EQ(field.escapes, 1);
    EXPECT_FALSE(window(1)->state().expanded());
}

TEST_F(NotchControllerTest, ShakingNearANotchMakesThePetReactOnce) {
    started();
    zigzag(940, 150, 8);
    EXPECT_EQ(petSignalCount(MascotSignal::Kind::shaken), 1);
}

TEST_F(NotchControllerTest, ShakingFarFromANotchDoesNothing) {
    started();
    zigzag(940, 900, 8);
    EXPECT_EQ(petSignalCount(MascotSignal::Kind::shaken), 0);
}

TEST_F(NotchControllerTest, ShakingWhileDraggingFilesAsksForTheBasketAtThePointer) {
    started();
    QSignalSpy basket(controller.get(), &NotchController::basketRequested);
    desktop.pointer->press(QPointF(940, 600));
    desktop.pointer->beginDrag();
    zigzag(940, 600, 5);
    ASSERT_EQ(basket.count(), 1);
    EXPECT_EQ(basket.at(0).at(0).toPointF(), desktop.pointer->position());
    EXPECT_EQ(petSignalCount(MascotSignal::Kind::shaken), 0);
}

TEST_F(NotchControllerTest, TellsWhenThePointerComesNearAndGoesAwayOnce) {
    started();
    moveTo(QPointF(960, 65)); // 35 below the pill
    moveTo(QPointF(965, 66));
    moveTo(QPointF(960, 400));
    moveTo(QPointF(960, 500));
    EXPECT_EQ(petSignals,
              (std::vector<MascotSignal>{MascotSignal::cursorNear(true), MascotSignal::cursorNear(false)}));
}

TEST_F(NotchControllerTest, GazeIsTheClampedOffsetFromTheNotch) {
    started();
    // 450 below the bottom of the 24-high bar at the notch's centre line: look 0, lookY 1.
    moveTo(QPointF(959.5, 24 + 450 - 0.5));
    EXPECT_TRUE(pet.lookActive());
    EXPECT_NEAR(pet.look(), 0, 1e-9);
    EXPECT_NEAR(pet.lookY(), 1, 1e-9);
    moveTo(QPointF(100, 0));
    EXPECT_EQ(pet.look(), -1);
    // The gaze rests 1.2 s after the last move.
    desktop.clock->advance(1.1);
    EXPECT_TRUE(pet.lookActive());
    desktop.clock->advance(0.2);
    EXPECT_FALSE(pet.lookActive());
}

TEST_F(NotchControllerTest, EveryPointerEventWakesASleepingPet) {
    started();
    pet.send(MascotSignal::userIdle(900));
    ASSERT_EQ(pet.mood(), Mood::sleeping);
    desktop.pointer->release();
    EXPECT_EQ(pet.mood(), Mood::idle);
    EXPECT_EQ(pet.brain().idleSeconds, 0);
}

TEST_F(NotchControllerTest, ReleasingTheButtonOnlyEndsTheDrag) {
    started();
    QSignalSpy ended(controller.get(), &NotchController::dragEnded);
    pet.pointerMoved(0.25, 0.5);
    desktop.pointer->release();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(pet.look(), 0.25);
    EXPECT_TRUE(petSignals.empty());
}

TEST_F(NotchControllerTest, OpenPicksTheNotchUnderThePointerElseTheFirst) {
    settings.set(Keys::notchAllDisplays, true);
    started();
    desktop.pointer->place(QPointF(2500, 500));
    controller->open(NotchTab::shelf, false);
    EXPECT_TRUE(window(2)->state().expanded());
    EXPECT_FALSE(window(1)->state().expanded());
    EXPECT_EQ(controller->anchorView(), &window(2)->view());

    settings.set(Keys::notchAllDisplays, false);
    controller->open(NotchTab::clipboard, true);
    EXPECT_TRUE(window(1)->state().expanded());
    EXPECT_EQ(window(1)->state().tab(), NotchTab::clipboard);

    controller->collapseAll();
    EXPECT_FALSE(window(1)->state().expanded());
    EXPECT_EQ(controller->anchorView(), &window(1)->view());
}

TEST_F(NotchControllerTest, HoverExpandsThroughTheControllerAndHonoursTheSetting) {
    started();
    moveTo(QPointF(960, 15));
    desktop.clock->advance(0.15);
    EXPECT_TRUE(window(1)->state().expanded());
    moveTo(QPointF(960, 700));
    desktop.clock->advance(0.26);
    EXPECT_FALSE(window(1)->state().expanded());

    settings.set(Keys::notchExpandOnHover, false);
    moveTo(QPointF(960, 15));
    desktop.clock->advance(1);
    EXPECT_FALSE(window(1)->state().expanded());
}
