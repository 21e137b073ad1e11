#include "Kivro/Kit/NotchShape.h"

#include <gtest/gtest.h>

#include <QPainterPath>

using namespace kivro;

namespace {
// The end points of the outline's segments (a curve's end, not its control points).
std::vector<QPointF> vertices(const QPainterPath& path) {
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) {
            out.push_back(path.elementAt(i + 2));
            i += 2;
        } else {
            out.push_back(e);
        }
    }
    return out;
}
} // namespace

TEST(NotchShape, AttachedOutlineFollowsItsPointsFromItsOwnOrigin) {
    const NotchShape shape{8, 12, true};
    // The rectangle's origin is ignored: the outline always starts at (0, 0).
    const QPainterPath path = shape.path(QRectF(100, 50, 334, 32));
    const std::vector<QPointF> expected = {
        {0, 0},    {8, 8},    // flare into the left side
        {8, 20},   {20, 32},  // down, round the bottom-left corner
        {314, 32}, {326, 20}, // along the bottom, round the bottom-right corner
        {326, 8},  {334, 0},  // up, flare out
        {0, 0},               // closed
    };
    EXPECT_EQ(vertices(path), expected);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 334, 32));
}

TEST(NotchShape, BottomRadiusIsClampedByHeightWidthAndZero) {
    // Narrower than twice the flare: radius 0, and the path still closes.
    const NotchShape tight{8, 12, true};
    EXPECT_EQ(tight.bottomRadius(QRectF(0, 0, 12, 30)), 0);
    const QPainterPath narrow = tight.path(QRectF(0, 0, 12, 30));
    EXPECT_EQ(narrow.elementAt(0), narrow.currentPosition());

    // A radius wider than half the inner width is cut to it.
    const NotchShape wide{8, 100, true};
    EXPECT_DOUBLE_EQ(wide.bottomRadius(QRectF(0, 0, 56, 200)), (56 - 16) * 0.5);
    // And to the height below the flare.
    EXPECT_DOUBLE_EQ(wide.bottomRadius(QRectF(0, 0, 560, 30)), 30 - 8);
}

TEST(NotchShape, DetachedOutlineIsARoundedRectangleAndACapsuleAtLargeRadii) {
    const QRectF pill(10, 20, 152, 30);
    const NotchShape capsule{0, 99, false};
    const QPainterPath path = capsule.path(pill);
    EXPECT_EQ(path.boundingRect(), pill);
    // A capsule's ends are round: the corner of the rectangle is outside, the end's middle inside.
    EXPECT_FALSE(path.contains(QPointF(10.5, 20.5)));
    EXPECT_TRUE(path.contains(QPointF(10.5, 35)));
    EXPECT_TRUE(path.contains(QPointF(25, 20.5)));

    const NotchShape rounded{0, 4, false};
    EXPECT_TRUE(rounded.path(pill).contains(QPointF(12, 22)));
    EXPECT_FALSE(rounded.path(pill).contains(QPointF(10.2, 20.2)));
}
