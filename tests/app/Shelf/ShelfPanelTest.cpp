#include "Kivro/Shelf/ShelfPanel.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfTile.h"

#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class ShelfPanelTest : public ::testing::Test {
protected:
    ShelfPanelTest()
        : settings(test::testHome() / "settings.json"), model(settings, status, hud, actions),
          fileActions(hud, model), panel(state, model, fileActions) {
        panel.resize(640, 150);
        panel.show();
    }
    QUrl file(const std::string& name) {
        const fs::path folder = test::testHome() / "files";
        fs::create_directories(folder);
        test::writeFile(folder / name, "x");
        return ShelfModel::fileUrl(folder / name);
    }

    Settings settings;
    NotchStatus status;
    HUDModel hud;
    AppActions actions;
    ShelfModel model;
    FileActions fileActions;
    NotchState state;
    ShelfPanel panel;
};

} // namespace

TEST_F(ShelfPanelTest, AnEmptyShelfInvitesADropAndTurnsAccentWhileADragIsOver) {
    EXPECT_EQ(panel.countText(), "0");
    EXPECT_FALSE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.emptyText(), "Drop files here. Tuk is hungry.");
    EXPECT_FALSE(panel.outlineTargeted());
    state.setDropTargeted(true);
    EXPECT_EQ(panel.emptyText(), "Let go. Tuk's got it.");
    EXPECT_TRUE(panel.outlineTargeted());
}

TEST_F(ShelfPanelTest, TilesFollowTheShelfAndClearKeepsTheFiles) {
    model.add({file("a.txt"), file("report.pdf")});
    panel.refreshNow();
    ASSERT_EQ(panel.tiles().size(), 2u);
    EXPECT_EQ(panel.tiles()[0]->item().name(), "report.pdf");
    EXPECT_EQ(panel.countText(), "2");
    EXPECT_TRUE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.emptyText().isEmpty());
    state.setDropTargeted(true);
    EXPECT_TRUE(panel.outlineTargeted()) << "the outline lies over the row";
    state.setDropTargeted(false);

    EXPECT_EQ(panel.tiles()[0]->menuEntries(),
              (QStringList{"Open", "Preview", "Show in Files", "", "Compress PDF", "Copy Text (OCR)",
                           "Compress to ZIP", "Rename…", "", "Copy Path", "", "Remove from Shelf"}));
    EXPECT_TRUE(panel.tiles()[0]->toolTip().endsWith("files/report.pdf"));
    panel.tiles()[1]->trigger("Remove from Shelf");
    panel.refreshNow();
    ASSERT_EQ(panel.tiles().size(), 1u);

    panel.clearButton()->click();
    panel.refreshNow();
    EXPECT_TRUE(panel.tiles().empty());
    EXPECT_EQ(panel.emptyText(), "Drop files here. Tuk is hungry.");
    EXPECT_TRUE(fs::exists(test::testHome() / "files" / "report.pdf")) << "nothing is deleted";
}

TEST_F(ShelfPanelTest, ALongNameWrapsToTwoLinesAndIsCut) {
    model.add({file(std::string(40, 'w') + " " + std::string(60, 'x') + ".txt")});
    panel.refreshNow();
    const QStringList lines = panel.tiles()[0]->nameLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines.join("|").toStdString();
}
