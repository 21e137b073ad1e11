// Revealing files through a python3-dbusmock file manager on a bus of the test's own, and the
// folder fallback when no file manager serves the bus.
#include "Kivro/Platform/linux/FileManagerShare.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/fake/FakeShare.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

class FileManagerShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveDbusmock())
            GTEST_SKIP() << "python3-dbusmock is not installed";
    }
};

} // namespace

TEST_F(FileManagerShareTest, ShowItemsGetsEachFileAsAURI) {
    test::PrivateBus session("kivro-share-session");
    ASSERT_FALSE(session.address().isEmpty());
    test::FileManagerMock fileManager(session);
    ASSERT_TRUE(fileManager.ready());
    QList<QUrl> opened;
    FileManagerShare share(session.connection(), [&](const QUrl& folder) { opened << folder; });
    const auto file = test::makeTempDir("Downloads") / "Tuk the Mochi #1.png";
    test::writeFile(file, "png");
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    share.reveal({url});
    for (int i = 0; i < 100 && !fileManager.calls().contains("ShowItems"); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(fileManager.calls().contains(QString("ShowItems [\"%1\"] \"\"").arg(url.toEncoded())))
        << fileManager.calls().toStdString();
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileManagerShareTest, SharingTheCardShowsItsFile) {
    test::PrivateBus session("kivro-share-card");
    ASSERT_FALSE(session.address().isEmpty());
    test::FileManagerMock fileManager(session);
    ASSERT_TRUE(fileManager.ready());
    Platform::setShare(std::make_unique<FileManagerShare>(session.connection(), [](const QUrl&) {}));
    Settings settings(test::testHome() / "settings.json");
    HUDModel hud;
    PetModel pet(settings, hud);
    SkinLibrary skins(test::makeTempDir("skins"), pet, hud);
    const auto written = PetCard::render(pet, skins);
    ASSERT_TRUE(written.has_value());
    PetCard::share(pet, skins, hud);
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(written->string())).toEncoded();
    for (int i = 0; i < 100 && !fileManager.calls().contains("ShowItems"); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(fileManager.calls().contains(QString("ShowItems [\"%1\"]").arg(uri)))
        << fileManager.calls().toStdString();
    Platform::setShare(std::make_unique<FakeShare>());
}

TEST_F(FileManagerShareTest, WithoutAFileManagerTheFolderOpensOnce) {
    test::PrivateBus session("kivro-share-empty");
    ASSERT_FALSE(session.address().isEmpty());
    QList<QUrl> opened;
    FileManagerShare share(session.connection(), [&](const QUrl& folder) { opened << folder; });
    const auto folder = test::makeTempDir("Downloads");
    const QUrl a = QUrl::fromLocalFile(QString::fromStdString((folder / "Fox.tukskin").string()));
    const QUrl b = QUrl::fromLocalFile(QString::fromStdString((folder / "Fox 2.tukskin").string()));
    share.reveal({a, b});
    for (int i = 0; i < 100 && opened.isEmpty(); ++i)
        QTest::qWait(50);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

TEST(Share, ShowPassesOnlyListsOfLocalFiles) {
    auto fake = std::make_unique<FakeShare>();
    FakeShare* share = fake.get();
    Platform::setShare(std::move(fake));
    Share::show({});
    Share::show({QUrl("https://example.org/tuk.png")});
    Share::show({QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/b.png")});
    EXPECT_TRUE(share->revealed.empty());
    Share::show({QUrl::fromLocalFile("/tmp/a.png")});
    ASSERT_EQ(share->revealed.size(), 1u);
    EXPECT_EQ(share->revealed[0], QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png")});
}
