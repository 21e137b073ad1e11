#include "KivroCore/Mascot/AgentActivity.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(AgentActivity, RawValues) {
    EXPECT_EQ(agentActivityFromString("idle"), AgentActivity::idle);
    EXPECT_EQ(agentActivityFromString("thinking"), AgentActivity::thinking);
    EXPECT_EQ(agentActivityFromString("coding"), AgentActivity::coding);
    EXPECT_EQ(toString(AgentActivity::coding), "coding");
    EXPECT_FALSE(agentActivityFromString("Coding"));
    EXPECT_FALSE(agentActivityFromString("working"));
}
