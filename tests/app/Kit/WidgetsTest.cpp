#include "Kivro/Kit/Card.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
void hover(QWidget& w, bool on) {
    if (on) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &leave);
    }
}
} // namespace

TEST(PillButton, ProminentStaysAccentWithBlackContentWhileHovered) {
    PillButton button("Share", "square.and.arrow.up", true);
    hover(button, true);
    EXPECT_TRUE(button.isHovering());
    EXPECT_EQ(button.fillColor(), Palette::accent());
    EXPECT_EQ(button.contentColor(), QColor(Qt::black));
}

TEST(PillButton, PlainSwitchesBetweenTheTwoWellsOnHover) {
    PillButton button("Later", "clock", false);
    EXPECT_EQ(button.fillColor(), Palette::well());
    hover(button, true);
    EXPECT_EQ(button.fillColor(), Palette::wellHover());
    hover(button, false);
    EXPECT_EQ(button.fillColor(), Palette::well());
    EXPECT_EQ(button.contentColor(), Palette::text());
}

TEST(PillButton, ClicksOutsideTheCapsuleMissAndInsideRunTheAction) {
    PillButton button("Go", "play.fill", false);
    button.resize(button.sizeHint());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // (0, 0) would mean the centre
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);
}

TEST(IconButton, SizeElevenFillsItsFrameAndItsCircleIsTheHitArea) {
    IconButton button("gearshape.fill", "Settings", 11, Palette::textSecondary());
    EXPECT_NEAR(button.circle().width(), 23.1, 1e-9);
    EXPECT_NEAR(button.circle().center().x(), 26.4 / 2, 1e-9);
    EXPECT_EQ(button.size(), QSize(27, 24)); // 26.4 × 23.1 rounded up to whole pixels
    EXPECT_EQ(button.toolTip(), "Settings");

    EXPECT_EQ(button.glyphColor(), Palette::textSecondary());
    hover(button, true);
    EXPECT_EQ(button.glyphColor(), Palette::text());

    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // (0, 0) would mean the centre
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.circle().center().toPoint());
    EXPECT_EQ(clicks.count(), 1);
}

TEST(Card, PadsItsContentOnEveryEdge) {
    auto* label = new QLabel("Hello");
    Card card(label, 12);
    card.resize(200, 100);
    card.show();
    EXPECT_EQ(label->geometry().topLeft(), QPoint(12, 12));
}
