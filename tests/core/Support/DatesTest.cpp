#include "KivroCore/Support/Dates.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(Dates, ReferenceSecondsAreCountedFrom2001) {
    EXPECT_DOUBLE_EQ(dates::unixSeconds(dates::fromReferenceSeconds(0)), 978307200.0);
    EXPECT_DOUBLE_EQ(dates::referenceSeconds(dates::fromUnixSeconds(978307200.5)), 0.5);
}

TEST(Dates, Iso8601RoundTrips) {
    auto t = dates::fromUnixSeconds(1797402005.25);
    EXPECT_EQ(dates::iso8601(t), "2026-12-16T06:20:05Z");
    EXPECT_EQ(dates::iso8601(t, true), "2026-12-16T06:20:05.250Z");
    auto parsed = dates::parseIso8601("2026-12-16T06:20:05.250Z");
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ(dates::unixSeconds(*parsed), 1797402005.25);
    auto offset = dates::parseIso8601("2026-12-16T07:20:05+01:00");
    ASSERT_TRUE(offset);
    EXPECT_DOUBLE_EQ(dates::unixSeconds(*offset), 1797402005.0);
}

TEST(Dates, RejectsMalformedIso8601) {
    for (const char* bad : {"", "2026-12-16", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
                            "2026-12-16T06:20:05", "2026-12-16T06:20:05Zjunk", "2026-12-16T06:20:05.Z"})
        EXPECT_FALSE(dates::parseIso8601(bad)) << bad;
}

TEST(Dates, FormatsWithIcuPatternsInAGivenZone) {
    auto t = dates::fromUnixSeconds(1797402005.0); // 06:20 UTC
    EXPECT_EQ(dates::format(t, "yyyy-MM-dd HH:mm", "en_US_POSIX", "UTC"), "2026-12-16 06:20");
    EXPECT_EQ(dates::format(t, "HH:mm", "en_US_POSIX", "Asia/Tokyo"), "15:20");
    EXPECT_EQ(dates::format(t, "EEEE d MMMM", "en_US_POSIX", "UTC"), "Wednesday 16 December");
}
