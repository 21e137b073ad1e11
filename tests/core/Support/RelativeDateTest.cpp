#include "KivroCore/Support/RelativeDate.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(RelativeDate, PicksTheLargestUnitThatFitsInNarrowNumericForm) {
    const TimePoint now = dates::fromUnixSeconds(1.8e9);
    struct Case {
        double secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        {0, "0s ago"},    {12.7, "12s ago"},      {59, "59s ago"},         {60, "1m ago"},  {3599, "59m ago"},
        {7200, "2h ago"}, {86'400 * 3, "3d ago"}, {86'400 * 15, "2w ago"}, {-120, "in 2m"},
    };
    for (const Case& c : cases) {
        const std::string got =
            dates::relativeNarrow(now - std::chrono::duration<double>(c.secondsAgo), now, "en_US");
        EXPECT_EQ(got, c.text) << c.secondsAgo;
    }
}

TEST(RelativeDate, NamedFormUsesWordsAndFullUnits) {
    const TimePoint now = dates::fromUnixSeconds(1.8e9);
    struct Case {
        double secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        {7200, "2 hours ago"},      {86'400, "yesterday"},     {-86'400, "tomorrow"},
        {86'400 * 3, "3 days ago"}, {-3 * 60, "in 3 minutes"}, {86'400 * 15, "2 weeks ago"},
    };
    for (const Case& c : cases) {
        const std::string got =
            dates::relativeNamed(now - std::chrono::duration<double>(c.secondsAgo), now, "en_US");
        EXPECT_EQ(got, c.text) << c.secondsAgo;
    }
}
