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
        {0, "0 sec. ago"},     {12.7, "12 sec. ago"}, {59, "59 sec. ago"},        {60, "1 min. ago"},
        {3599, "59 min. ago"}, {7200, "2 hr. ago"},   {86'400 * 3, "3 days ago"}, {-120, "in 2 min."},
    };
    for (const Case& c : cases) {
        const std::string got =
            dates::relativeNarrow(now - std::chrono::duration<double>(c.secondsAgo), now, "en_US");
        // ICU's narrow English units ("sec.", "min.", "hr.") differ slightly between its versions.
        EXPECT_FALSE(got.empty()) << c.secondsAgo;
        EXPECT_EQ(got, c.text) << c.secondsAgo;
    }
}
