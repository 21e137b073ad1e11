#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/fake/FakeClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
class HUDModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        m_clock = clock.get();
        Platform::setClock(std::move(clock));
    }
    FakeClock& clock() { return *m_clock; }

    HUDModel model;
    const HUDModel::HUD a{"bell.fill", std::nullopt, QString("Stand up"), Palette::gold()};
    const HUDModel::HUD b{"mic.slash.fill", 0.5, std::nullopt, std::nullopt};

private:
    FakeClock* m_clock = nullptr;
};
} // namespace

TEST_F(HUDModelTest, NewerMessageKeepsItsFullTimeAndTheOlderTimerCannotClearIt) {
    model.show(a, 3);
    clock().advance(1);
    model.show(b, 3);
    clock().advance(2); // a's timer would have fired here
    ASSERT_TRUE(model.current());
    EXPECT_EQ(*model.current(), b);
    clock().advance(0.999);
    EXPECT_TRUE(model.current());
    clock().advance(0.002);
    EXPECT_FALSE(model.current());
}

TEST_F(HUDModelTest, EqualMessageTwiceNotifiesOnceAndRestartsTheTimer) {
    QSignalSpy changes(&model, &HUDModel::currentChanged);
    model.show(a, 2);
    clock().advance(1.5);
    model.show(a, 2);
    EXPECT_EQ(changes.count(), 1);
    clock().advance(1.9);
    EXPECT_TRUE(model.current());
    clock().advance(0.2);
    EXPECT_FALSE(model.current());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(HUDModelTest, HidingAtOnceCancelsTheTimerAndALaterShowWorks) {
    model.show(a, 2);
    model.hideNow();
    EXPECT_FALSE(model.current());
    model.show(b, 1);
    clock().advance(0.5);
    ASSERT_TRUE(model.current());
    EXPECT_EQ(*model.current(), b);
    clock().advance(0.6);
    EXPECT_FALSE(model.current());
}

TEST_F(HUDModelTest, MessagesDifferingInOneFieldAreDifferent) {
    const HUDModel::HUD untinted{a.symbol, a.value, a.label, std::nullopt};
    EXPECT_NE(a, untinted);
    const HUDModel::HUD noLabel{a.symbol, a.value, std::nullopt, a.tint};
    EXPECT_NE(a, noLabel);
    EXPECT_EQ(a, HUDModel::HUD(a));

    QSignalSpy changes(&model, &HUDModel::currentChanged);
    model.setCurrent(std::nullopt); // absent over absent is silent
    EXPECT_EQ(changes.count(), 0);
}
