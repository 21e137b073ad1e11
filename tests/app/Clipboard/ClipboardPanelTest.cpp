#include "Kivro/Clipboard/ClipboardPanel.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Clipboard/ClipRow.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSystemClipboard.h"
#include "KivroCore/Support/RelativeDate.h"

#include "PngOf.h"
#include "TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

// The process clock replaced for the life of a test: the rows' ages are read from it.
struct InstalledClock {
    InstalledClock() {
        auto owned = std::make_unique<FakeClock>();
        clock = owned.get();
        Platform::setClock(std::move(owned));
    }
    ~InstalledClock() { Platform::setClock(nullptr); }
    FakeClock* clock;
};

class ClipboardPanelTest : public ::testing::Test {
protected:
    ClipboardPanelTest()
        : settings(test::testHome() / "settings.json"),
          model(settings, hud, clipboard, test::testHome() / "Clipboard"), panel(state, model, actions) {
        model.setSourceApp({});
        panel.resize(600, 300);
        panel.show();
    }
    void copied(const QByteArray& text) {
        clipboard.offer({{"text/plain", text}});
        model.poll();
        panel.refreshNow();
    }
    QStringList shown() {
        QStringList out;
        for (ClipRow* row : panel.rows())
            out << QString::fromStdString(row->item().text);
        return out;
    }

    // A change made on another turn of the event loop, as the poll makes it.
    void copiedLater(const QByteArray& text) {
        clipboard.offer({{"text/plain", text}});
        model.poll();
        QCoreApplication::processEvents();
    }

    InstalledClock installed;
    FakeClock& clock = *installed.clock;
    Settings settings;
    HUDModel hud;
    FakeSystemClipboard clipboard;
    ClipboardModel model;
    NotchState state;
    AppActions actions;
    ClipboardPanel panel;
};

} // namespace

TEST_F(ClipboardPanelTest, EmptyHistoryNamesTheLimitAndHasNoClear) {
    EXPECT_EQ(panel.emptyText(), "Copy something. Tuk keeps your last 200.");
    EXPECT_FALSE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.searchField()->placeholderText(), "Search clipboard");
}

TEST_F(ClipboardPanelTest, SearchListsPinnedFirstAndSaysWhenNothingMatches) {
    copied("alpha");
    copied("beta");
    copied("gamma");
    model.togglePin(model.history().items[2]); // alpha
    panel.refreshNow();
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("  ");
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("A");
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("mm");
    EXPECT_EQ(shown(), (QStringList{"gamma"}));
    panel.searchField()->setText("zzz");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(panel.emptyText(), "No matches");
    EXPECT_TRUE(panel.clearButton()->isVisibleTo(&panel));

    panel.searchField()->clear();
    panel.clearButton()->click();
    panel.refreshNow();
    EXPECT_EQ(shown(), (QStringList{"alpha"}));
}

TEST_F(ClipboardPanelTest, ReturnPicksTheFirstShownRow) {
    copied("older");
    copied("pinned one");
    copied("newest");
    model.togglePin(model.history().items[1]);
    panel.refreshNow();
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    EXPECT_EQ(clipboard.written->text(), "pinned one");
    panel.refreshNow();
    EXPECT_EQ(shown().front(), "pinned one");
    EXPECT_EQ(model.history().items.size(), 3u);

    panel.searchField()->setText("nothing like it");
    const int writes = clipboard.writes;
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    EXPECT_EQ(clipboard.writes, writes);
}

TEST_F(ClipboardPanelTest, RowsShowPinsWhenHoveredAndOpenOnlyWebLinks) {
    copied(" https://a.b ");
    copied("https://a.b/page");
    copied("javascript:alert(1)");
    copied("note");
    model.togglePin(model.history().items[0]);
    panel.refreshNow();
    auto rows = panel.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->pinShown());
    EXPECT_FALSE(rows[1]->pinShown());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(rows[1], &enter);
    EXPECT_TRUE(rows[1]->pinShown());
    EXPECT_EQ(rows[0]->menuEntries(), (QStringList{"Copy", "Unpin", "", "Delete"}));
    EXPECT_EQ(rows[2]->menuEntries(), (QStringList{"Copy", "Pin", "Open Link", "", "Delete"}));
    EXPECT_FALSE(ClipRow::openableLink(rows[3]->item())) << "surrounding spaces";
    EXPECT_EQ(rows[1]->item().kind, ClipItem::Kind::text);
    EXPECT_EQ(rows[0]->toolTip(), "");
    rows[3]->trigger("Delete");
    panel.refreshNow();
    EXPECT_EQ(panel.rows().size(), 3u);
}

TEST_F(ClipboardPanelTest, AChangeWaitsWhileHiddenAndTouchesOnlyItsOwnRowWhenShown) {
    copied("alpha");
    copied("beta");
    copied("gamma");
    const std::vector<ClipRow*> before = panel.rows();
    ASSERT_EQ(before.size(), 3u);

    panel.hide();
    copiedLater("delta");
    model.togglePin(model.history().items[2]); // beta
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rows(), before) << "nothing made or moved while hidden";
    EXPECT_EQ(panel.findChildren<ClipRow*>().size(), 3);
    EXPECT_EQ(shown(), (QStringList{"gamma", "beta", "alpha"}));

    panel.show();
    EXPECT_EQ(shown(), (QStringList{"beta", "delta", "gamma", "alpha"}));
    const std::vector<ClipRow*> after = panel.rows();
    EXPECT_EQ(after[0], before[1]) << "the pinned row moved up, the same row";
    EXPECT_TRUE(after[0]->pinShown());
    EXPECT_EQ(std::count(before.begin(), before.end(), after[1]), 0) << "one new row, for the new item";
    EXPECT_EQ(after[2], before[0]);
    EXPECT_EQ(after[3], before[2]);

    // Shown: a new copy adds its row on the next turn and leaves the others be.
    copiedLater("epsilon");
    EXPECT_EQ(shown(), (QStringList{"beta", "epsilon", "delta", "gamma", "alpha"}));
    const std::vector<ClipRow*> latest = panel.rows();
    EXPECT_EQ(std::vector<ClipRow*>(latest.begin() + 2, latest.end()),
              std::vector<ClipRow*>(after.begin() + 1, after.end()));

    // A search hides rows and clearing it brings the same ones back.
    panel.searchField()->setText("lph");
    EXPECT_EQ(shown(), (QStringList{"alpha"}));
    panel.searchField()->clear();
    EXPECT_EQ(panel.rows(), latest);

    // A deleted item's row goes; the rest stay.
    latest[4]->trigger("Delete");
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rows(), std::vector<ClipRow*>(latest.begin(), latest.begin() + 4));
}

TEST_F(ClipboardPanelTest, AnImageRowShowsItsThumbnailOnceItIsMade) {
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 220));
    clipboard.offer({{"image/png", test::pngOf(picture)}});
    model.poll();
    model.finishCapturing();
    panel.refreshNow();
    ASSERT_EQ(panel.rows().size(), 1u);
    ClipRow* row = panel.rows()[0];
    auto* icon = row->findChild<QLabel*>("icon");
    const auto middle = [icon] {
        const QImage shown = icon->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    EXPECT_NE(middle(), QColor(20, 140, 220)) << "the placeholder until it is made";
    model.waitForThumbnails();
    EXPECT_EQ(middle(), QColor(20, 140, 220));
    EXPECT_EQ(panel.rows()[0], row);
}

TEST_F(ClipboardPanelTest, AgesTickWhileShownAtThePaceOfTheirUnitAndNotWhileHidden) {
    copied("note");
    const ClipItem item = model.history().items[0];
    clock.setDate(dates::referenceSeconds(item.date) + 50.5);
    panel.hide();
    panel.show();
    ClipRow* row = panel.rows()[0];
    EXPECT_EQ(row->timeText(), QString::fromStdString(dates::relativeNarrow(
                                   item.date, dates::fromReferenceSeconds(clock.date()))));
    const QString at50 = row->timeText();
    EXPECT_TRUE(at50.contains("50")) << at50.toStdString();
    EXPECT_EQ(clock.pendingCount(), 1);

    clock.advance(1);
    EXPECT_TRUE(row->timeText().contains("51")) << row->timeText().toStdString();
    clock.advance(9);
    const QString minute = row->timeText();
    EXPECT_TRUE(minute.contains("1") && !minute.contains("60")) << minute.toStdString();
    EXPECT_NE(minute, at50);

    // Past a minute it waits for the next minute, not the next second.
    clock.advance(30);
    EXPECT_EQ(row->timeText(), minute);
    clock.advance(31);
    EXPECT_TRUE(row->timeText().contains("2")) << row->timeText().toStdString();

    panel.hide();
    EXPECT_EQ(clock.pendingCount(), 0);
    const QString hidden = row->timeText();
    clock.advance(300);
    EXPECT_EQ(row->timeText(), hidden);
    panel.show();
    EXPECT_TRUE(row->timeText().contains("7")) << row->timeText().toStdString();
}
