#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/StoreFile.h"

#include "StoreFixtures.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iostream>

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

ClipItem image(std::string name) {
    ClipItem item = text(std::move(name));
    item.kind = ClipItem::Kind::image;
    return item;
}

std::string imageName() {
    return clipids::make() + ".png";
}
} // namespace

TEST(ClipboardStore, FolderAndFilesAreTheUsersAloneEvenUnderAWideUmask) {
    const mode_t old = ::umask(022);
    const fs::path dir = ClipboardStore::directoryIn(paths::productFolder());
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

TEST(ClipboardStore, WhatIsNoRegularFileIsSetAsideWithoutBeingRead) {
    const fs::path dir = test::makeTempDir("clip");
    const fs::path file = dir / "history.json";
    for (test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::name(kind));
        fs::remove_all(dir);
        if (!test::makeNotAFile(file, kind)) {
            std::cout << "cannot make a " << test::name(kind) << " here\n";
            continue;
        }
        test::CoreLogCapture log;
        ClipboardStore store(dir);
        const ClipboardHistory history = store.load();
        EXPECT_TRUE(history.items.empty());
        EXPECT_EQ(history.limit, 200);
        EXPECT_EQ(test::typeAt(dir / "history.json.unreadable"), test::fileType(kind));
        EXPECT_NE(log.text().find("clipboard history " + file.string() + " could not be read"),
                  std::string::npos)
            << log.text();
        store.save(history);
        store.flush();
        EXPECT_EQ(test::readFile(file), R"({"items":[],"limit":200})");
    }
}

TEST(ClipboardStore, ItemsThatCannotBeReadLeaveTheOthersAndACopyOfTheFile) {
    const fs::path dir = test::makeTempDir("clip");
    ClipboardHistory saved;
    saved.record(text("older"));
    saved.record(text("newer"));
    nlohmann::json json = nlohmann::json::parse(saved.encode());
    const nlohmann::json bad = {{"id", "not a uuid"}, {"kind", "text"}};
    json["items"].insert(json["items"].begin() + 1, bad);
    json["limit"] = -5;
    auto write = [&](mode_t mode) {
        test::writeFile(dir / "history.json", json.dump());
        ::chmod((dir / "history.json").c_str(), mode);
    };
    write(0600);
    ClipboardStore store(dir);
    ClipboardHistory history = store.load();
    EXPECT_EQ(history.items, saved.items);
    EXPECT_EQ(history.limit, 200) << "a limit below 1 would empty the history at the next copy";
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable"), json.dump());
    EXPECT_EQ(files::permissions(dir / "history.json.unreadable"), 0600u);
    history.record(text("newest"));
    EXPECT_EQ(history.items.size(), 3u);

    // A second damaged file keeps the first copy.
    json["items"][0]["text"] = "changed";
    write(0400);
    EXPECT_EQ(ClipboardStore(dir).load().items.size(), 2u);
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable"), json.dump());
    EXPECT_EQ(files::permissions(dir / "history.json.unreadable"), 0400u);
    EXPECT_NE(test::readFile(dir / "history.json.unreadable.1"), json.dump());
    EXPECT_EQ(files::permissions(dir / "history.json.unreadable.1"), 0600u);

    // Launches that meet the same damaged file again keep the copies as they are.
    const std::string first = test::readFile(dir / "history.json.unreadable.1");
    for (std::size_t launch = 0; launch < StoreFile::kKeptCopies + 1; ++launch)
        EXPECT_EQ(ClipboardStore(dir).load().items.size(), 2u);
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable"), json.dump());
    EXPECT_EQ(test::readFile(dir / "history.json.unreadable.1"), first);
    EXPECT_FALSE(fs::exists(dir / "history.json.unreadable.2"));
}

TEST(ClipboardStore, LeftoversOfAnInterruptedRunGoAndWhatIsNamedStays) {
    const fs::path dir = test::makeTempDir("clip");
    const std::string inHistory = imageName(), inCopy = imageName(), orphan = imageName(),
                      partial = imageName();
    ClipboardHistory history;
    history.record(image(inHistory));
    history.record(text("a text naming no image"));
    test::writeFile(dir / "history.json", history.encode());
    // A copy kept aside after damage: its images are kept with it.
    test::writeFile(dir / "history.json.unreadable", R"({"items":[{"text":")" + inCopy + R"(","kind":"ima)");
    for (const std::string& name : {inHistory, inCopy, orphan, partial})
        test::writeFile(dir / name, "png");
    // Small pictures kept beside the images go with theirs.
    const auto thumbnailOf = [](const std::string& image) { return image.substr(0, 36) + ".thumb.png"; };
    test::writeFile(dir / thumbnailOf(inHistory), "small png");
    test::writeFile(dir / thumbnailOf(orphan), "small png");
    test::writeFile(dir / ".history.json.tmp-ab12cd34", "393 KB of copied text");
    test::writeFile(dir / ".history.json.unreadable.tmp-0a1b2c3d", "a copy cut short");
    test::writeFile(dir / "notes.txt", "not ours");
    test::writeFile(dir / "photo.png", "not ours");
    test::writeFile(dir / ".other.json.tmp-ab12cd34", "another file's");

    EXPECT_EQ(ClipboardStore::removeLeftovers(dir), 5u);
    EXPECT_EQ(
        test::fileNames(dir),
        (std::set<std::string>{"history.json", "history.json.unreadable", inHistory, thumbnailOf(inHistory),
                               inCopy, "notes.txt", "photo.png", ".other.json.tmp-ab12cd34"}));
    EXPECT_EQ(ClipboardStore(dir).load(), history);

    // A history that cannot be read might name any image: none goes. (Root reads every file.)
    if (::geteuid() == 0)
        return;
    test::writeFile(dir / orphan, "png");
    ::chmod((dir / "history.json").c_str(), 0);
    EXPECT_EQ(ClipboardStore::removeLeftovers(dir), 0u);
    EXPECT_TRUE(fs::exists(dir / orphan));
}

TEST(ClipboardStore, EachChangeCostsItsOwnLineAndTheJournalIsMergedOnceItOutgrowsTheFile) {
    const fs::path dir = test::makeTempDir("journal");
    ClipboardHistory expected;
    expected.limit = ClipboardHistory::maxLimit;
    for (int i = 0; i < 2000; ++i)
        expected.record(text("seeded " + std::to_string(i)));
    {
        ClipboardStore store(dir);
        store.load();
        store.save(expected);
    }
    const std::string file = test::readFile(dir / "history.json");

    // Changes of every kind: the file stays as it was, the journal grows by their lines alone.
    ClipboardStore store(dir);
    ASSERT_EQ(store.load(), expected);
    std::size_t lines = 0;
    const auto change = [&](ClipboardChange c) {
        lines += c.encode().size() + 1;
        std::vector<ClipboardChange> one{c};
        expected.apply(one);
        store.append(std::move(c));
    };
    ClipboardChange record;
    record.item = text("a new copy");
    change(record);
    record.item = text("seeded 5"); // copied again: moved up under its own id
    change(record);
    ClipboardChange pin;
    pin.kind = ClipboardChange::Kind::pin;
    pin.id = expected.items[3].id;
    pin.pinned = true;
    change(pin);
    ClipboardChange remove;
    remove.kind = ClipboardChange::Kind::remove;
    remove.id = expected.items[7].id;
    change(remove);
    store.flush();
    EXPECT_EQ(test::readFile(dir / "history.json"), file);
    EXPECT_EQ(fs::file_size(dir / "history.journal"), lines);
    EXPECT_EQ(expected.items[0].text, "seeded 5");
    EXPECT_EQ(ClipboardStore(dir).load(), expected);

    // A line a crash cut short is passed over, and the next change starts a line of its own.
    {
        std::ofstream journal(dir / "history.journal", std::ios::app);
        journal << R"({"record":{"id":"A2C5B0F4-8C1E-4A53)";
    }
    ClipboardStore reopened(dir);
    EXPECT_EQ(reopened.load(), expected);
    ClipboardChange clear;
    clear.kind = ClipboardChange::Kind::clearUnpinned;
    expected.apply({clear});
    reopened.append(clear);
    reopened.flush();
    EXPECT_EQ(ClipboardStore(dir).load(), expected);

    // Once the journal holds more than the file, the two are merged into the file.
    for (int i = 0; fs::exists(dir / "history.journal"); ++i) {
        ASSERT_LT(i, 10000);
        record.item = text("copy " + std::to_string(i) + std::string(500, 'x'));
        expected.apply({record});
        reopened.append(record);
        reopened.flush();
    }
    EXPECT_EQ(ClipboardHistory::decode(test::readFile(dir / "history.json")), expected);
}
