#include "KivroCore/Mascot/Mood.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace kivro;

TEST(Mood, RawValuesFollowDeclarationOrderAndRoundTrip) {
    const char* expected[] = {"idle",    "curious",  "happy",    "love",      "eating",      "burping",
                              "dancing", "sleepy",   "sleeping", "alert",     "celebrating", "dizzy",
                              "working", "thinking", "typing",   "listening", "sweaty"};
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
