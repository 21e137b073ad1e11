#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "Kivro/Shelf/FileActionsMenu.h"

#include "ShelfRig.h"
#include "TestEnv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

QUrl url(const fs::path& path) {
    return ShelfModel::fileUrl(path);
}

std::vector<std::string> names(const ShelfModel& model) {
    std::vector<std::string> out;
    for (const ShelfItem& item : model.shelf().items)
        out.push_back(item.name());
    return out;
}

// What a model reports to beside its settings.
struct Surroundings {
    NotchStatus status;
    HUDModel hud;
    AppActions actions;
};

} // namespace

TEST(ShelfModel, SkinsGoToTheSkinLibraryAndTheRestToTheShelf) {
    Surroundings around;
    Settings settings(test::testHome() / "settings.json");
    ShelfModel model(settings, around.status, around.hud, around.actions);
    const fs::path folder = test::makeTempDir("drop");
    for (const char* name : {"a.txt", "b.pdf", "Fox.TukSkin"})
        test::writeFile(folder / name, "x");
    QStringList installed;
    around.actions.installSkin = [&](const QString& path) { installed << path; };
    std::vector<MascotSignal> pet;
    QObject::connect(&model, &ShelfModel::petSignal,
                     [&](const MascotSignal& signal) { pet.push_back(signal); });

    model.accept({url(folder / "a.txt"), url(folder / "Fox.TukSkin"), url(folder / "b.pdf")});
    QCoreApplication::processEvents();
    EXPECT_EQ(installed, QStringList{QString::fromStdString((folder / "Fox.TukSkin").string())});
    EXPECT_EQ(names(model), (std::vector<std::string>{"b.pdf", "a.txt"}));
    ASSERT_EQ(pet.size(), 1u);
    EXPECT_EQ(pet[0], MascotSignal::filesDropped(2));

    model.accept({url(folder / "a.txt"), QUrl("https://example.org/x")});
    QCoreApplication::processEvents();
    EXPECT_EQ(names(model).front(), "a.txt") << "a file already there moves to the front";
    EXPECT_EQ(pet.back(), MascotSignal::filesDropped(2))
        << "the count is of what was received, not of new items";

    model.accept({url(folder / "Fox.TukSkin")});
    QCoreApplication::processEvents();
    EXPECT_EQ(pet.size(), 2u) << "a skin alone does not feed the pet";
    around.actions.installSkin = nullptr;
    model.accept({url(folder / "Fox.tukskin")});
    QCoreApplication::processEvents();
    EXPECT_EQ(model.shelf().items.size(), 2u) << "with no skin library the skin is skipped";
}

TEST(ShelfModel, SurvivesARestartMinusDeletedFilesAndAnUnreadableValueGivesAnEmptyShelf) {
    Surroundings around;
    const fs::path settingsFile = test::testHome() / "settings.json";
    const fs::path folder = test::makeTempDir("restart");
    for (const char* name : {"keep.txt", "gone.txt", "odd\xFF\nname.txt"})
        test::writeFile(folder / name, "x");
    {
        Settings settings(settingsFile);
        ShelfModel model(settings, around.status, around.hud, around.actions);
        model.add({url(folder / "keep.txt"), url(folder / "gone.txt"), url(folder / "odd\xFF\nname.txt")});
    }
    fs::remove(folder / "gone.txt");
    {
        Settings settings(settingsFile);
        ShelfModel model(settings, around.status, around.hud, around.actions);
        EXPECT_EQ(names(model), (std::vector<std::string>{"odd\xFF\nname.txt", "keep.txt"}));
        EXPECT_EQ(ShelfModel::localPath(model.shelf().items[0]), folder / "odd\xFF\nname.txt");
        settings.set(Keys::shelf, QByteArray("{\"items\": 3}"));
    }
    Settings settings(settingsFile);
    ShelfModel model(settings, around.status, around.hud, around.actions);
    EXPECT_TRUE(model.shelf().items.empty());
}

TEST(ShelfModel, RevealCopyPathAndIcons) {
    Surroundings around;
    Settings settings(test::testHome() / "settings.json");
    ShelfModel model(settings, around.status, around.hud, around.actions);
    auto share = std::make_unique<FakeShare>();
    FakeShare* shared = share.get();
    Platform::setShare(std::move(share));
    const fs::path folder = test::makeTempDir("reveal");
    test::writeFile(folder / "a.txt", "a");
    model.add({url(folder / "a.txt")});
    const ShelfItem item = model.shelf().items[0];
    model.reveal({item});
    model.share({});
    ASSERT_EQ(shared->revealed.size(), 1u);
    EXPECT_EQ(shared->revealed[0], QList<QUrl>{url(folder / "a.txt")});
    EXPECT_FALSE(model.icon(item).isNull()) << "the file's icon while no thumbnail is made";
    Platform::setShare(nullptr);
}

TEST(ShelfModel, ThumbnailsArriveForImagesAndNeverForBrokenMedia) {
    Surroundings around;
    Settings settings(test::testHome() / "settings.json");
    ShelfModel model(settings, around.status, around.hud, around.actions);
    const fs::path folder = test::makeTempDir("thumbs");
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "red.png").string())));
    test::writeFile(folder / "broken.png", "not a png");
    test::writeFile(folder / "broken.pdf", "%PDF-1.4 nothing");
    test::writeFile(folder / "broken.mp4", std::string(4096, '\x01'));
    model.add({url(folder / "red.png"), url(folder / "broken.png"), url(folder / "broken.pdf"),
               url(folder / "broken.mp4")});
    QSignalSpy arrived(&model, &ShelfModel::thumbnailsChanged);
    for (const ShelfItem& item : model.shelf().items)
        model.icon(item);
    model.waitForThumbnails();
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(model.thumbnailsVersion(), 1);
    const QIcon icon = model.icon(model.shelf().items.back());
    const int pixels =
        int(ShelfModel::kThumbnailPoints * QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_EQ(icon.availableSizes().front().width(), pixels) << "fitted to 104 points at the screen's scale";
}

TEST(FileActionsMenu, EntriesFollowTheFilesKinds) {
    using Kind = FileActionsMenu::Kind;
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<Kind> kinds;
        QStringList tail;
    };
    const Case cases[] = {
        {"JPEG", {"a.jpeg"}, {Kind::image}, {"Compress to ZIP", "Rename…"}},
        {"PDF", {"a.pdf"}, {Kind::pdf}, {"Compress to ZIP", "Rename…"}},
        {"QuickTime movie", {"a.mov"}, {Kind::movie}, {"Compress to ZIP", "Rename…"}},
        {"folder", {"Photos"}, {Kind::other}, {"Compress to ZIP", "Rename…"}},
        {"no extension", {"README"}, {Kind::other}, {"Compress to ZIP", "Rename…"}},
        {"text", {"a.txt"}, {Kind::other}, {"Compress to ZIP", "Rename…"}},
        {"two images", {"a.png", "b.heic"}, {Kind::image, Kind::image}, {"Compress to ZIP"}},
        {"image and PDF", {"a.png", "b.pdf"}, {Kind::image, Kind::pdf}, {"Compress to ZIP"}},
        {"PNG named .pdf", {"shot.pdf"}, {Kind::pdf}, {"Compress to ZIP", "Rename…"}},
    };
    test::ShelfRig rig;
    for (const Case& c : cases) {
        QList<ShelfItem> items;
        for (const char* file : c.files) {
            Shelf shelf;
            shelf.add({std::string("file:///tmp/menu/") + file}, dates::now());
            items << shelf.items[0];
        }
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(FileActionsMenu::kindOf(ShelfModel::url(items[int(i)])), c.kinds[i]) << c.name;
        QStringList titles;
        for (const auto& entry : FileActionsMenu(rig.actions, items).entries())
            titles << entry.title;
        // The kind's own rows come first; zip and rename always close the block.
        EXPECT_EQ(titles.mid(titles.size() - c.tail.size()), c.tail) << c.name;
        EXPECT_EQ(titles.contains("Rename…"), c.files.size() == 1) << c.name;
    }
}
