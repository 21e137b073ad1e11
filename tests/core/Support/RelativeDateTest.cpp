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

TEST(RelativeDate, NamedFormUsesTheLanguagesOwnPhrases) {
    const TimePoint now = dates::fromUnixSeconds(1.8e9);
    struct Case {
        double secondsAgo;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {0, "en_US", "now"},
        {300, "en_US", "5 minutes ago"},
        {3600, "en_US", "1 hour ago"},
        {7200, "en_US", "2 hours ago"},
        {-3 * 60, "en_US", "in 3 minutes"},
        {-86'400, "en_US", "tomorrow"},
        {86'400 * 15, "en_US", "2 weeks ago"},
        {86'400, "en_US", "yesterday"},
        {86'400 * 3, "en_US", "3 days ago"},
        {86'400 * 8, "en_US", "last week"},
        {31'536'000 * 2.5, "en_US", "2 years ago"},
        {300, "de_DE", "vor 5 Minuten"},
        {86'400, "de_DE", "gestern"},
        {86'400, "fr_FR", "hier"},
    };
    for (const Case& c : cases) {
        const std::string got =
            dates::relativeNamed(now - std::chrono::duration<double>(c.secondsAgo), now, c.locale);
        EXPECT_EQ(got, c.text) << c.secondsAgo << " " << c.locale;
    }
}

TEST(RelativeDate, TheNextChangeIsWhenTheTextFirstDiffers) {
    const TimePoint now = dates::fromUnixSeconds(1.8e9);
    struct Case {
        double secondsAgo;
        double changesIn;
    };
    const Case cases[] = {
        {0, 1},
        {12.25, 0.75},
        {59.5, 0.5},
        {60, 60},
        {61, 59},
        {3599, 1},
        {7200, 3600},
        {86'400 * 3 + 10, 86'400 - 10},
        {86'400 * 28, 86'400 * 2}, // four weeks become a month after 30 days
        {31'536'000 - 100, 100},   // eleven months become a year
        {31'536'000 * 2.5, 31'536'000 * 0.5},
        {-120.25, 0.25}, // "in 2m" drops to "in 1m"
        {-59.5, 0.5},
        {-0.5, 1.5}, // already "0s ago", until a second has passed
    };
    for (const Case& c : cases) {
        const TimePoint date = now - std::chrono::duration<double>(c.secondsAgo);
        const TimePoint next = dates::nextRelativeChange(date, now);
        EXPECT_NEAR(std::chrono::duration<double>(next - now).count(), c.changesIn, 1e-3) << c.secondsAgo;
        // The text holds until then and differs just after.
        const auto shortly = std::chrono::milliseconds(5);
        EXPECT_EQ(dates::relativeNarrow(date, next - shortly, "en_US"),
                  dates::relativeNarrow(date, now, "en_US"))
            << c.secondsAgo;
        EXPECT_NE(dates::relativeNarrow(date, next + shortly, "en_US"),
                  dates::relativeNarrow(date, now, "en_US"))
            << c.secondsAgo;
    }
}
