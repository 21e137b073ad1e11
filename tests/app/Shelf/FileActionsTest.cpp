#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "KivroCore/Shelf/ZipArchive.h"

#include "ShelfRig.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class FileActionsTest : public ::testing::Test {
protected:
    FileActionsTest() { shelf.removeAll(); }
    static QUrl url(const fs::path& path) { return ShelfModel::fileUrl(path); }
    static std::set<std::string> namesIn(const fs::path& folder) { return test::fileNames(folder); }

    // Stands in for an image action: one output per input, written slowly so batches overlap.
    FileActions::Work slowCopy() {
        return [this](const fs::path& input) {
            return actions.writeOutput(input, std::nullopt, "png", [&](const fs::path& temp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                test::writeFile(temp, test::readFile(input));
            });
        };
    }

    QStringList alerts;
    QStringList asked;
    std::optional<QString> typed;
    test::ShelfRig rig{{[this](const QString& details) { alerts << details; },
                        [this](const QString& name) -> std::optional<QString> {
                            asked << name;
                            return typed;
                        }},
                       [] { return test::testHome() / "Downloads"; },
                       [](const fs::path&) { return true; }};
    ShelfModel& shelf = rig.shelf;
    FileActions& actions = rig.actions;
};

} // namespace

TEST_F(FileActionsTest, SixteenBatchesOnOneSourceGiveSixteenOutputs) {
    const fs::path folder = test::makeTempDir("batches");
    test::writeFile(folder / "photo.png", "pixels");
    for (int i = 0; i < 16; ++i)
        actions.run(QStringLiteral("Converting…"), {url(folder / "photo.png")}, slowCopy());
    QTRY_COMPARE_WITH_TIMEOUT(shelf.shelf().items.size(), std::size_t(16), 10000);
    const std::set<std::string> names = namesIn(folder);
    EXPECT_EQ(names.size(), 17u);
    EXPECT_TRUE(names.contains("photo 2.png"));
    EXPECT_TRUE(names.contains("photo 17.png"));
    for (const std::string& name : names)
        EXPECT_EQ(test::readFile(folder / name), "pixels") << name;
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
}

TEST_F(FileActionsTest, AFailureStopsTheBatchKeepsEarlierOutputsAndRemovesTheHalfWrittenOne) {
    const fs::path folder = test::makeTempDir("failing");
    for (const char* name : {"a.png", "b.png", "c.png"})
        test::writeFile(folder / name, name);
    std::atomic<int> calls = 0;
    actions.run(QStringLiteral("Converting…"),
                {url(folder / "a.png"), url(folder / "b.png"), url(folder / "c.png")},
                [&](const fs::path& input) {
                    ++calls;
                    return actions.writeOutput(input, std::nullopt, "jpeg", [&](const fs::path& temp) {
                        test::writeFile(temp, "half");
                        if (input.filename() == "b.png")
                            throw FileActions::ActionError("Couldn't read the image");
                    });
                });
    QTRY_COMPARE(alerts.size(), 1);
    EXPECT_EQ(alerts.front(), "Couldn't read the image");
    EXPECT_EQ(calls.load(), 2) << "the third file is not processed";
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.jpeg", "a.png", "b.png", "c.png"}));
    EXPECT_TRUE(shelf.shelf().items.empty()) << "nothing goes on the shelf";
}

TEST_F(FileActionsTest, ZipPutsTheArchiveOnTheShelfAndAFailedZipLeavesNoFile) {
    const fs::path folder = test::makeTempDir("zip");
    test::writeFile(folder / "a.txt", "a");
    test::writeFile(folder / "b.txt", "b");
    test::writeFile(folder / "Archive.zip", "taken");
    actions.zip({url(folder / "a.txt"), url(folder / "b.txt")});
    QTRY_COMPARE(shelf.shelf().items.size(), std::size_t(1));
    EXPECT_EQ(shelf.shelf().items[0].name(), "Archive 2.zip");

    // The archive's plan is made, then a file vanishes before it is read.
    const auto entries = ziparchive::plan({folder / "a.txt", folder / "b.txt"});
    fs::remove(folder / "b.txt");
    EXPECT_THROW(actions.writeNamedOutput(folder / "a.txt", "Archive", "zip",
                                          [&](const fs::path& temp) { ziparchive::write(entries, temp); }),
                 ZipError);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Archive 2.zip", "Archive.zip", "a.txt"}));

    actions.zip({url(folder / "gone.txt")});
    QTRY_COMPARE(alerts.size(), 1);
    EXPECT_EQ(alerts.front(), "zip failed");
}

TEST_F(FileActionsTest, RenameMovesTheFileAndKeepsTheShelfItem) {
    const fs::path folder = test::makeTempDir("rename");
    test::writeFile(folder / "notes.txt", "n");
    test::writeFile(folder / "other.txt", "o");
    shelf.add({url(folder / "other.txt"), url(folder / "notes.txt")});
    const ShelfItem before = shelf.shelf().items[0];

    struct Case {
        const char* typed;
        const char* alert; // empty: no alert
        bool renamed;
    };
    const Case cases[] = {
        {"", "", false},
        {"notes.txt", "", false},
        {"a/b.txt", "", false},
        {"other.txt", "\u201Cother.txt\u201D already exists", false},
        {"  plan.txt  ", "", true},
    };
    for (const Case& c : cases) {
        alerts.clear();
        typed = QString::fromUtf8(c.typed);
        actions.rename(shelf.shelf().items[0]);
        EXPECT_EQ(alerts.join(""), QString::fromUtf8(c.alert)) << c.typed;
        EXPECT_EQ(fs::exists(folder / "plan.txt"), c.renamed) << c.typed;
    }
    EXPECT_EQ(asked.front(), "notes.txt");
    const ShelfItem after = shelf.shelf().items[0];
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.added, before.added);
    EXPECT_EQ(after.name(), "plan.txt");
    EXPECT_EQ(test::readFile(folder / "other.txt"), "o");

    typed = QString(300, QLatin1Char('x'));
    actions.rename(shelf.shelf().items[0]);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front().contains("File name too long")) << alerts.front().toStdString();

    alerts.clear();
    typed = std::nullopt;
    actions.rename(shelf.shelf().items[0]);
    EXPECT_TRUE(alerts.isEmpty()) << "cancelled";
}
