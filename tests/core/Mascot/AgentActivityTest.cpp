#include "KivroCore/Mascot/AgentActivity.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(AgentActivity, RawValues) {
    EXPECT_EQ(toString(AgentActivity::coding), "coding");
}
