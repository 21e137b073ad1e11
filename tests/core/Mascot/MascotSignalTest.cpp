#include "KivroCore/Mascot/MascotSignal.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kivro;

TEST(MascotSignal, ComparesKindAndPayload) {
    EXPECT_EQ(MascotSignal::battery(0.5, true), MascotSignal::battery(0.5, true));
    EXPECT_NE(MascotSignal::battery(0.5, true), MascotSignal::battery(0.5, false));
    EXPECT_NE(MascotSignal::battery(0.5, true), MascotSignal::battery(0.4, true));
    EXPECT_NE(MascotSignal::filesDropped(3), MascotSignal::filesDropped(4));
    EXPECT_NE(MascotSignal::filesDropped(3), MascotSignal::filesDraggedOut());
    EXPECT_EQ(MascotSignal::agentActivity(AgentActivity::coding),
              MascotSignal::agentActivity(AgentActivity::coding));
    EXPECT_NE(MascotSignal::agentActivity(AgentActivity::coding),
              MascotSignal::agentActivity(AgentActivity::idle));
    // Kinds that share a payload slot still differ by kind.
    EXPECT_NE(MascotSignal::musicPlaying(true), MascotSignal::cursorNear(true));
    EXPECT_NE(MascotSignal::userIdle(0.9), MascotSignal::cpuLoad(0.9));
    EXPECT_EQ(MascotSignal::petted(), MascotSignal::petted());
    EXPECT_NE(MascotSignal::petted(), MascotSignal::shaken());
}

TEST(MascotSignal, NotANumberPayloadEqualsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto idle = MascotSignal::userIdle(nan);
    EXPECT_FALSE(idle == idle);
    EXPECT_NE(MascotSignal::cpuLoad(nan), MascotSignal::cpuLoad(nan));
    EXPECT_NE(MascotSignal::battery(nan, false), MascotSignal::battery(nan, false));
}
