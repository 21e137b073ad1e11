// "Show in Files" on a shelf tile selects the file through the file manager on a bus of the
// test's own.
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/Share.h"
#include "Kivro/Platform/linux/FileManagerShare.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfTile.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

TEST(ShelfReveal, ShowInFilesCallsShowItemsWithTheFilesURI) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::PrivateBus session("kivro-shelf-session");
    ASSERT_FALSE(session.address().isEmpty());
    test::FileManagerMock fileManager(session);
    ASSERT_TRUE(fileManager.ready());
    QList<QUrl> folders;
    Platform::setShare(
        std::make_unique<FileManagerShare>(session.connection(), [&](const QUrl& f) { folders << f; }));

    Settings settings(test::testHome() / "settings.json");
    NotchStatus status;
    HUDModel hud;
    AppActions actions;
    ShelfModel model(settings, status, hud, actions);
    FileActions fileActions(hud, model);
    const auto file = test::makeTempDir("shelf") / "Report 1.pdf";
    test::writeFile(file, "%PDF");
    model.add({ShelfModel::fileUrl(file)});
    ShelfTile tile(model, fileActions, model.shelf().items[0]);
    tile.trigger("Show in Files");
    for (int i = 0; i < 100 && !fileManager.calls().contains("ShowItems"); ++i)
        QTest::qWait(50);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    EXPECT_TRUE(fileManager.calls().contains(QString("ShowItems [\"%1\"]").arg(url.toEncoded())))
        << fileManager.calls().toStdString();
    EXPECT_TRUE(folders.isEmpty());
    Platform::setShare(nullptr);
}
