#include "KivroCore/Notch/NotchGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>

using namespace kivro;

namespace kivro {
// Readable failure messages.
void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
} // namespace kivro

namespace {

struct GeometryCase {
    const char* name;
    ScreenMetrics metrics;
    bool hasNotch;
    double notchWidth, barHeight, centerX, screenTop;
    Size collapsed, expanded, canvas;
    double shapeTop;
    Rect panelFrame, visibleCollapsed, visibleExpanded;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

ScreenMetrics metrics(Rect frame, Rect visible, double safeTop = 0, std::optional<double> left = std::nullopt,
                      std::optional<double> right = std::nullopt) {
    return ScreenMetrics{frame, visible, safeTop, left, right};
}

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, IsBuiltFromTheDisplay) {
    const GeometryCase& c = GetParam();
    NotchGeometry g(c.metrics, 64);
    EXPECT_EQ(g.hasNotch, c.hasNotch);
    EXPECT_EQ(g.notchWidth, c.notchWidth);
    EXPECT_EQ(g.barHeight, c.barHeight);
    EXPECT_EQ(g.centerX, c.centerX);
    EXPECT_EQ(g.screenTop, c.screenTop);
    EXPECT_EQ(g.wing, 64);
    EXPECT_EQ(g.expandedWidth, 560);
    EXPECT_EQ(g.expandedContentHeight, 192);
    EXPECT_EQ(g.collapsedSize(), c.collapsed);
    EXPECT_EQ(g.expandedSize(), c.expanded);
    EXPECT_EQ(g.canvas(), c.canvas);
    EXPECT_EQ(g.shapeTop(), c.shapeTop);
    EXPECT_EQ(g.panelFrame(), c.panelFrame);
    EXPECT_EQ(g.visibleRect(false), c.visibleCollapsed);
    EXPECT_EQ(g.visibleRect(true), c.visibleExpanded);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Displays, Geometry,
    ::testing::Values(
        GeometryCase{"notched_display",
                     metrics({0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 661, 661),
                     true, 190, 32, 756, 982,
                     {318, 32}, {560, 224}, {636, 264}, 982,
                     {438, 718, 636, 264}, {597, 950, 318, 32}, {476, 758, 560, 224}},
        GeometryCase{"display_without_a_housing",
                     metrics({0, 0, 1920, 1080}, {0, 0, 1920, 1055}),
                     false, 0, 25, 960, 1080,
                     {152, 30}, {560, 222}, {636, 262}, 1055,
                     {642, 793, 636, 262}, {884, 1025, 152, 30}, {680, 833, 560, 222}},
        GeometryCase{"top_areas_without_an_inset_are_a_pill",
                     metrics({0, 0, 1512, 982}, {0, 0, 1512, 949}, 0, 661, 661),
                     false, 0, 33, 756, 982,
                     {152, 30}, {560, 222}, {636, 262}, 949,
                     {438, 687, 636, 262}, {680, 919, 152, 30}, {476, 727, 560, 222}},
        GeometryCase{"inset_with_one_top_area_is_a_pill",
                     metrics({0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 661, std::nullopt),
                     false, 0, 32, 756, 982,
                     {152, 30}, {560, 222}, {636, 262}, 950,
                     {438, 688, 636, 262}, {680, 920, 152, 30}, {476, 728, 560, 222}},
        GeometryCase{"top_areas_wider_than_the_display",
                     metrics({100, 0, 1000, 800}, {100, 0, 1000, 770}, 30, 600, 500),
                     true, 0, 30, 700, 800,
                     {128, 30}, {560, 222}, {636, 262}, 800,
                     {382, 538, 636, 262}, {636, 770, 128, 30}, {420, 578, 560, 222}},
        GeometryCase{"no_top_panel_puts_the_pill_flush_at_the_top",
                     metrics({0, 0, 1920, 1080}, {0, 0, 1920, 1080}),
                     false, 0, 24, 960, 1080,
                     {152, 30}, {560, 222}, {636, 262}, 1080,
                     {642, 818, 636, 262}, {884, 1050, 152, 30}, {680, 858, 560, 222}},
        GeometryCase{"menu_bar_shorter_than_24",
                     metrics({0, 0, 1920, 1080}, {0, 40, 1920, 1020}),
                     false, 0, 24, 960, 1080,
                     {152, 30}, {560, 222}, {636, 262}, 1060,
                     {642, 798, 636, 262}, {884, 1030, 152, 30}, {680, 838, 560, 222}},
        GeometryCase{"secondary_display_left_of_and_above_the_primary",
                     metrics({-1280, 200, 1280, 1024}, {-1280, 200, 1280, 996}),
                     false, 0, 28, -640, 1224,
                     {152, 30}, {560, 222}, {636, 262}, 1196,
                     {-958, 934, 636, 262}, {-716, 1166, 152, 30}, {-920, 974, 560, 222}},
        GeometryCase{"wide_housing_widens_the_expanded_panel",
                     metrics({0, 0, 1800, 1000}, {0, 0, 1800, 960}, 40, 600, 600),
                     true, 600, 40, 900, 1000,
                     {728, 40}, {752, 232}, {828, 272}, 1000,
                     {486, 728, 828, 272}, {536, 960, 728, 40}, {524, 768, 752, 232}},
        GeometryCase{"housing_at_the_expanded_width_boundary",
                     metrics({0, 0, 1808, 1000}, {0, 0, 1808, 960}, 40, 700, 700),
                     true, 408, 40, 904, 1000,
                     {536, 40}, {560, 232}, {636, 272}, 1000,
                     {586, 728, 636, 272}, {636, 960, 536, 40}, {624, 768, 560, 232}},
        GeometryCase{"housing_one_point_past_the_boundary",
                     metrics({0, 0, 1808, 1000}, {0, 0, 1808, 960}, 40, 700, 699),
                     true, 409, 40, 904.5, 1000,
                     {537, 40}, {561, 232}, {637, 272}, 1000,
                     {586, 728, 637, 272}, {636, 960, 537, 40}, {624, 768, 561, 232}}));
// clang-format on

TEST(DefaultGeometry, IsAPillAtTheOrigin) {
    NotchGeometry g;
    EXPECT_FALSE(g.hasNotch);
    EXPECT_EQ(g.headerHeight(), 30);
    EXPECT_EQ(g.collapsedSize(), (Size{152, 30}));
    EXPECT_EQ(g.expandedSize(), (Size{560, 222}));
    EXPECT_EQ(g.shapeTop(), 0);
    EXPECT_EQ(g.panelFrame(), (Rect{-318, -262, 636, 262}));
    EXPECT_EQ(NotchGeometry::flare, 8);
    EXPECT_EQ(NotchGeometry::pillHeight, 30);
}

TEST(DefaultGeometry, DerivesEverythingFromItsFields) {
    NotchGeometry g;
    g.wing = 300; // a large wing: the expanded panel stays 24 wider than the collapsed bar
    EXPECT_EQ(g.collapsedSize(), (Size{624, 30}));
    EXPECT_EQ(g.expandedSize(), (Size{648, 222}));
    g.expandedContentHeight = 100;
    EXPECT_EQ(g.canvas(), (Size{724, 170}));
    NotchGeometry notched(metrics({0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 661, 661), 64);
    EXPECT_EQ(notched.headerHeight(), 32);
    EXPECT_NE(notched, NotchGeometry());
    EXPECT_EQ(notched, NotchGeometry(metrics({0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 661, 661), 64));
}

struct HitCase {
    const char* name;
    Point point;
    bool expanded;
    double slop;
    bool inside;
};

void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class HitTest : public ::testing::TestWithParam<HitCase> {};

// The notched display's collapsed shape is (597, 950, 318, 32), its expanded one (476, 758, 560, 224).
TEST_P(HitTest, UsesTheVisibleShapeGrownBySlop) {
    NotchGeometry g(metrics({0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 661, 661), 64);
    const HitCase& c = GetParam();
    EXPECT_EQ(g.contains(c.point, c.expanded, c.slop), c.inside);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Points, HitTest,
                         ::testing::Values(HitCase{"left_edge_inside", {597, 960}, false, 0, true},
                                           HitCase{"bottom_edge_inside", {700, 950}, false, 0, true},
                                           HitCase{"right_edge_outside", {915, 960}, false, 0, false},
                                           HitCase{"top_edge_outside", {700, 982}, false, 0, false},
                                           HitCase{"bottom_left_corner_inside", {597, 950}, false, 0, true},
                                           HitCase{"slop_4_reaches_left", {593, 960}, false, 4, true},
                                           HitCase{"slop_4_stops_left", {592.9, 960}, false, 4, false},
                                           HitCase{"slop_4_reaches_right", {918.9, 960}, false, 4, true},
                                           HitCase{"slop_4_stops_right", {919, 960}, false, 4, false},
                                           HitCase{"slop_4_reaches_top", {756, 985.9}, false, 4, true},
                                           HitCase{"slop_4_stops_top", {756, 986}, false, 4, false},
                                           HitCase{"near_slop_40_below", {756, 910}, false, 40, true},
                                           HitCase{"near_slop_40_above", {756, 1022}, false, 40, false},
                                           HitCase{"panel_area_expanded", {756, 800}, true, 4, true},
                                           HitCase{"panel_area_collapsed", {756, 800}, false, 4, false},
                                           HitCase{"negative_slop_shrinks", {598, 960}, false, -2, false},
                                           HitCase{"shrunk_to_nothing", {756, 966}, false, -20, false},
                                           HitCase{"not_a_number", {nan, 960}, false, 4, false}));

TEST(ScreenMetrics, CompareAbsentWidthsOnlyWithAbsentOnes) {
    ScreenMetrics a = metrics({0, 0, 10, 10}, {0, 0, 10, 8}, 2, 3, std::nullopt);
    ScreenMetrics b = a;
    EXPECT_EQ(a, b);
    b.auxiliaryRightWidth = 0;
    EXPECT_NE(a, b);
    b.auxiliaryRightWidth.reset();
    b.visibleFrame.size.height = 9;
    EXPECT_NE(a, b);
}

TEST(Rect, FollowsDesktopRectangleRules) {
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.midX(), 25);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxY(), 60);
    EXPECT_EQ(r.midY(), 40);
    // A negative size extends the other way.
    Rect flipped{40, 60, -30, -40};
    EXPECT_EQ(flipped.minX(), 10);
    EXPECT_EQ(flipped.maxY(), 60);
    EXPECT_EQ(flipped.width(), 30);
    EXPECT_EQ(flipped, r);
    EXPECT_TRUE(flipped.contains({10, 20}));
    EXPECT_FALSE(flipped.contains({40, 60}));
    EXPECT_EQ(r.insetBy(-5, -5), (Rect{5, 15, 40, 50}));
    EXPECT_EQ(r.insetBy(15, 0), (Rect{25, 20, 0, 40}));
    // Shrinking past nothing gives the null rectangle, which holds no point.
    EXPECT_TRUE(r.insetBy(16, 0).isNull());
    EXPECT_TRUE(Rect::null().insetBy(-100, -100).isNull());
    EXPECT_FALSE(Rect::null().contains({0, 0}));
    EXPECT_EQ(Rect::null(), Rect::null());
    EXPECT_NE(Rect::null(), Rect{});
    // An empty rectangle holds no point, not even its origin.
    EXPECT_FALSE((Rect{5, 5, 0, 10}).contains({5, 6}));
}

} // namespace
