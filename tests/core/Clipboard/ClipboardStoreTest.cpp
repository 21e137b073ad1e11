#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {
const std::string kName = "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.png";

ClipItem text(std::string words) {
    ClipItem item;
    item.id = clipids::make();
    item.text = std::move(words);
    return item;
}
} // namespace

TEST(ClipboardStore, FolderAndFilesAreTheUsersAloneEvenUnderAWideUmask) {
    const mode_t old = ::umask(022);
    const fs::path dir = ClipboardStore::defaultDirectory();
    {
        ClipboardStore store(dir);
        EXPECT_TRUE(store.load().items.empty());
        ClipboardHistory history;
        history.record(text("hello"));
        store.save(history);
        EXPECT_TRUE(store.writeImage(kName, "png bytes"));
        EXPECT_TRUE(store.writeImage(kName, "other bytes")); // exists: left alone
    }
    EXPECT_EQ(files::permissions(dir), 0700u);
    EXPECT_EQ(files::permissions(dir / "history.json"), 0600u);
    EXPECT_EQ(files::permissions(dir / kName), 0600u);
    EXPECT_EQ(test::readFile(dir / kName), "png bytes");

    // Wider modes from an older version are narrowed at the next start.
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir / "history.json").c_str(), 0644);
    ::chmod((dir / kName).c_str(), 0644);
    ClipboardStore again(dir);
    EXPECT_EQ(again.load().items.at(0).text, "hello");
    EXPECT_EQ(files::permissions(dir), 0700u);
    EXPECT_EQ(files::permissions(dir / "history.json"), 0600u);
    EXPECT_EQ(files::permissions(dir / kName), 0600u);
    ::umask(old);
}

TEST(ClipboardStore, AnUndecodableHistoryIsMovedAsideBeforeAnySave) {
    const fs::path dir = test::makeTempDir("clip");
    const std::string truncated =
        R"({"items":[{"id":"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B","kind":"text","te)";
    test::writeFile(dir / "history.json", truncated);
    ClipboardStore store(dir);
    ClipboardHistory history = store.load();
    EXPECT_TRUE(history.items.empty());
    EXPECT_EQ(history.limit, 200);
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable"), truncated);
    store.save(history);
    store.flush();
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable"), truncated);
    EXPECT_EQ(test::readFile(dir / "history.json"), R"({"items":[],"limit":200})");
}

TEST(ClipboardStore, BurstsOfSavesEndWithTheNewest) {
    const fs::path dir = test::makeTempDir("clip");
    ClipboardStore store(dir);
    store.load();
    ClipboardHistory history;
    for (int i = 0; i < 50; ++i) {
        history.record(text(std::to_string(i)));
        store.save(history);
    }
    store.flush();
    EXPECT_EQ(ClipboardHistory::decode(test::readFile(dir / "history.json")), history);
}

TEST(ClipboardStore, ImageNamesThatAreNotUuidsNeverReachOutsideTheFolder) {
    const fs::path root = test::makeTempDir("clip");
    const fs::path dir = root / "Clipboard";
    test::writeFile(root / "x.png", "keep me");
    ClipboardStore store(dir);
    store.load();
    for (const char* name : {"../x.png", "/etc/passwd", "x.png", ""}) {
        EXPECT_FALSE(store.imagePath(name)) << name;
        EXPECT_FALSE(store.writeImage(name, "bytes")) << name;
        store.deleteImage(name);
    }
    EXPECT_EQ(test::readFile(root / "x.png"), "keep me");
    EXPECT_EQ(store.imagePath(kName), dir / kName);
}
