#include "KivroCore/Mascot/AgentActivity.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Mascot/Mood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace kivro;

TEST(Mood, RawValuesFollowDeclarationOrderAndRoundTrip) {
    const char* expected[] = {"idle",     "curious",  "happy", "love",        "eating", "burping",
                              "dancing",  "sleepy",   "sleeping", "alert",    "celebrating", "dizzy",
                              "working",  "thinking", "typing", "listening", "sweaty"};
    ASSERT_EQ(allMoods().size(), std::size(expected));
    for (std::size_t i = 0; i < allMoods().size(); ++i) {
        EXPECT_EQ(toString(allMoods()[i]), expected[i]);
        EXPECT_EQ(moodFromString(expected[i]), allMoods()[i]);
    }
}

TEST(Mood, OnlyExactRawTextsNameAMood) {
    for (const char* text : {"Sleeping", "", " idle", "idle ", "IDLE", "sleep"})
        EXPECT_FALSE(moodFromString(text)) << '"' << text << '"';
}

TEST(AgentActivity, RawValues) {
    EXPECT_EQ(agentActivityFromString("idle"), AgentActivity::idle);
    EXPECT_EQ(agentActivityFromString("thinking"), AgentActivity::thinking);
    EXPECT_EQ(agentActivityFromString("coding"), AgentActivity::coding);
    EXPECT_EQ(toString(AgentActivity::coding), "coding");
    EXPECT_FALSE(agentActivityFromString("Coding"));
    EXPECT_FALSE(agentActivityFromString("working"));
}

TEST(MascotSignal, ComparesKindAndPayload) {
    EXPECT_EQ(MascotSignal::battery(0.5, true), MascotSignal::battery(0.5, true));
    EXPECT_NE(MascotSignal::battery(0.5, true), MascotSignal::battery(0.5, false));
    EXPECT_NE(MascotSignal::battery(0.5, true), MascotSignal::battery(0.4, true));
    EXPECT_NE(MascotSignal::filesDropped(3), MascotSignal::filesDropped(4));
    EXPECT_NE(MascotSignal::filesDropped(3), MascotSignal::filesDraggedOut());
    EXPECT_EQ(MascotSignal::agentActivity(AgentActivity::coding), MascotSignal::agentActivity(AgentActivity::coding));
    EXPECT_NE(MascotSignal::agentActivity(AgentActivity::coding), MascotSignal::agentActivity(AgentActivity::idle));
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
