#include "Kivro/Kit/Card.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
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

TEST(ElidedLabel, ALineLongerThanItsPlaceEndsInAnEllipsisAndItsTooltipHoldsItAll) {
    const QString text = QStringLiteral("Call Mum about the tickets for <Saturday> & the train home");
    ElidedLabel label(text, Palette::font(12), Palette::text());
    label.resize(label.sizeHint());
    label.show();
    EXPECT_EQ(label.shownText(), text);
    EXPECT_TRUE(label.toolTip().isEmpty()) << "nothing hidden, nothing to tell";

    label.resize(120, label.height());
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();
    EXPECT_NE(label.shownText(), text);
    EXPECT_EQ(label.toolTip(), plainToolTip(text));
    EXPECT_TRUE(label.toolTip().contains(text.toHtmlEscaped())) << "markup in the text is shown as text";

    label.setText(QStringLiteral("Call Mum"));
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(EmptyState, OneCentredBlockAtAReadableWidthWithItsOneAction) {
    QWidget pane;
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* state =
        new EmptyState(QStringLiteral("brain"), QStringLiteral("Memory is off"),
                       QStringLiteral("Turn it on in Settings. Kivro reads the text in the apps you "
                                      "use and keeps it on this computer."));
    layout->addWidget(state);
    EXPECT_EQ(state->action(), nullptr);
    QAbstractButton* action = state->setAction(QStringLiteral("Open Settings"));
    EXPECT_EQ(state->setAction(QStringLiteral("Open Settings")), action) << "one action";
    QSignalSpy clicks(action, &QAbstractButton::clicked);

    for (const QSize size : {QSize(770, 560), QSize(300, 400)}) {
        SCOPED_TRACE(size.width());
        pane.resize(size);
        pane.show();
        QCoreApplication::processEvents();
        const QRect block(state->block()->mapTo(&pane, QPoint()), state->block()->size());
        const int room = size.width() - 2 * EmptyState::kMargin;
        EXPECT_EQ(block.width(), std::min(room, EmptyState::kBlockWidth)) << "not a narrow column";
        EXPECT_LE(std::abs(block.center().x() - pane.rect().center().x()), 1);
        EXPECT_LE(std::abs(block.center().y() - pane.rect().center().y()), 1);
        for (const QWidget* part : {static_cast<QWidget*>(state->title()),
                                    static_cast<QWidget*>(state->detail()), static_cast<QWidget*>(action)})
            EXPECT_TRUE(QRect(QPoint(), block.size()).contains(part->geometry())) << "inside the block";
        EXPECT_GE(action->width(), action->sizeHint().width()) << "the button has its room";
    }
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    state->setDetail(QString());
    EXPECT_TRUE(state->detail()->isHidden());
}
