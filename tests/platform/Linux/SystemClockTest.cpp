#include "Kivro/Platform/linux/SystemClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

TEST(SystemClock, ATimerCountingSleepFiresOnceOnTimeAndNotAfterItIsDropped) {
    SystemClock clock;
    int fired = 0;
    int dropped = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    auto timer = clock.scheduleCountingSleep(0.2, [&] { ++fired; });
    auto cancelled = clock.scheduleCountingSleep(0.1, [&] { ++dropped; });
    cancelled.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 20000));
    EXPECT_GE(elapsed.elapsed(), 190);
    QTest::qWait(400);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(dropped, 0);
}
