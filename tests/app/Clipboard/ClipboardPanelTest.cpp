#include "Kivro/Clipboard/ClipboardPanel.h"
#include "Kivro/Clipboard/ClipRow.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Platform/fake/FakeSystemClipboard.h"
#include "Kivro/Settings/Settings.h"
#include "Kivro/Shell/NotchState.h"
#include "Kivro/Shell/PillButton.h"

#include "TestEnv.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

class ClipboardPanelTest : public ::testing::Test {
protected:
    ClipboardPanelTest()
        : settings(test::testHome() / "settings.json"),
          model(settings, clipboard, test::testHome() / "Clipboard"), panel(state, model) {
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

    Settings settings;
    FakeSystemClipboard clipboard;
    ClipboardModel model;
    NotchState state;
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
