#include "KivroCore/Support/SettingsStore.h"
#include "KivroCore/Support/Files.h"

#include "KivroCore/Support/Paths.h"
#include "ScratchDisk.h"
#include "StoreFixtures.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <iostream>

using namespace kivro;
namespace fs = std::filesystem;

TEST(SettingsStore, KeepsTypesApartAcrossReopening) {
    fs::path file = SettingsStore::fileIn(paths::configFolder());
    {
        SettingsStore store(file);
        store.setBool("notchEnabled", false);
        store.setInt("briefMorningMinute", 480);
        store.setDouble("volume", 2.0);
        store.setString("petName", "Tuk");
        store.setData("petGenome", std::string("\x00\xff{\"a\"}", 7));
        store.setList("shelf", {"a", 1});
        store.setDictionary("window", {{"x", 1}});
        store.setDate("briefLastMorning", dates::fromReferenceSeconds(800000000.5));
    }
    EXPECT_EQ(*files::permissions(file), 0600u);
    EXPECT_EQ(*files::permissions(file.parent_path()), 0700u);

    SettingsStore store(file);
    EXPECT_EQ(store.boolValue("notchEnabled"), false);
    EXPECT_EQ(store.intValue("briefMorningMinute"), 480);
    EXPECT_EQ(store.doubleValue("volume"), 2.0);
    EXPECT_FALSE(store.intValue("volume")) << "a double is not an integer, even when whole";
    EXPECT_EQ(store.doubleValue("briefMorningMinute"), 480.0);
    EXPECT_EQ(store.stringValue("petName"), "Tuk");
    EXPECT_EQ(store.dataValue("petGenome"), std::string("\x00\xff{\"a\"}", 7));
    EXPECT_FALSE(store.dictionaryValue("petGenome")) << "data is not a dictionary";
    EXPECT_EQ(*store.listValue("shelf"), SettingsStore::Json({"a", 1}));
    EXPECT_EQ(*store.dictionaryValue("window"), SettingsStore::Json({{"x", 1}}));
    EXPECT_EQ(store.dateValue("briefLastMorning"), dates::fromReferenceSeconds(800000000.5));
    EXPECT_FALSE(store.dictionaryValue("briefLastMorning")) << "a date is not a dictionary";
    EXPECT_FALSE(store.doubleValue("briefLastMorning"));
    EXPECT_FALSE(store.dateValue("volume")) << "a number is not a date";
}

TEST(SettingsStore, AnotherTypeOrAbsenceGivesTheDefault) {
    SettingsStore store(SettingsStore::fileIn(paths::configFolder()));
    store.setString("notchEnabled", "yes");
    EXPECT_TRUE(store.boolValue("notchEnabled", true));
    EXPECT_FALSE(store.boolValue("missing", false));
    EXPECT_EQ(store.stringValue("missing", "Tuk"), "Tuk");
    store.remove("notchEnabled");
    EXPECT_FALSE(store.contains("notchEnabled"));
}

TEST(SettingsStore, KeepsACorruptFileAsideAndStartsEmpty) {
    fs::path file = SettingsStore::fileIn(paths::configFolder());
    for (const char* bad : {"{\"a\": tru", "[1,2]", "\xff\xfe garbage"}) {
        test::writeFile(file, bad);
        SettingsStore store(file);
        EXPECT_TRUE(store.keys().empty());
        EXPECT_EQ(test::readFile(fs::path(file.string() + ".corrupt")), bad);
        store.setBool("x", true);
        EXPECT_EQ(SettingsStore(file).boolValue("x"), true);
    }
}

TEST(SettingsStore, WhatIsNoRegularFileIsSetAsideWithoutBeingRead) {
    const fs::path file = SettingsStore::fileIn(paths::configFolder());
    const fs::path aside = file.string() + ".corrupt";
    for (test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::name(kind));
        fs::remove_all(file.parent_path());
        if (!test::makeNotAFile(file, kind)) {
            std::cout << "cannot make a " << test::name(kind) << " here\n";
            continue;
        }
        test::CoreLogCapture log;
        SettingsStore store(file);
        EXPECT_TRUE(store.keys().empty());
        EXPECT_EQ(test::typeAt(aside), test::fileType(kind)) << "moved aside as it was";
        EXPECT_NE(log.text().find("settings file " + file.string() + " could not be read"), std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("not a regular file"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("kept aside as " + aside.string()), std::string::npos) << log.text();
        store.setBool("x", true);
        EXPECT_EQ(test::typeAt(file), fs::file_type::regular);
        EXPECT_EQ(SettingsStore(file).boolValue("x"), true);
    }
}

TEST(SettingsStore, EachDamagedFileIsKeptWithItsModeUpToFiveCopies) {
    const fs::path file = SettingsStore::fileIn(paths::configFolder());
    auto aside = [&](const char* suffix) { return fs::path(file.string() + ".corrupt" + suffix); };
    auto damage = [&](int n, mode_t mode) {
        test::writeFile(file, "{\"n\": " + std::to_string(n));
        ::chmod(file.c_str(), mode);
        SettingsStore store(file);
        EXPECT_TRUE(store.keys().empty());
    };
    damage(1, 0600);
    damage(2, 0640);
    EXPECT_EQ(test::readFile(aside("")), "{\"n\": 2");
    EXPECT_EQ(test::readFile(aside(".1")), "{\"n\": 1");
    EXPECT_EQ(files::permissions(aside("")), 0640u);
    EXPECT_EQ(files::permissions(aside(".1")), 0600u);

    for (int n = 3; n <= 7; ++n)
        damage(n, 0600);
    const char* kept[] = {"", ".1", ".2", ".3", ".4"};
    for (int age = 0; age < 5; ++age)
        EXPECT_EQ(test::readFile(aside(kept[age])), "{\"n\": " + std::to_string(7 - age)) << kept[age];
    EXPECT_FALSE(fs::exists(aside(".5")));
}

TEST(SettingsStore, AFolderOpenToOthersBecomesTheUsersAlone) {
    const fs::path file = SettingsStore::fileIn(paths::configFolder());
    files::createDirectories(file.parent_path(), 0755);
    test::writeFile(file, "{\"a\": 1}");
    SettingsStore store(file);
    EXPECT_EQ(files::permissions(file.parent_path()), 0700u);
    EXPECT_EQ(store.intValue("a"), 1);
}

TEST(SettingsStore, RefusesAFileNestedDeeperThanSixtyFourLevels) {
    fs::path file = SettingsStore::fileIn(paths::configFolder());
    auto nested = [](std::size_t levels) { // an object holding `levels` - 1 arrays
        return "{\"deep\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    // 100,000 levels (200 KB): once loaded, every later write overflowed the stack.
    const std::string deep = nested(100'000);
    test::writeFile(file, deep);
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.keys().empty());
        store.setBool("x", true);
        EXPECT_TRUE(store.lastError().empty());
    }
    EXPECT_EQ(test::readFile(fs::path(file.string() + ".corrupt")), deep);
    EXPECT_EQ(SettingsStore(file).boolValue("x"), true);

    // Brackets inside strings do not count; 64 levels load.
    const std::string fine = "{\"text\": \"" + std::string(1000, '[') +
                             "\", \"deep\": " + std::string(63, '[') + std::string(63, ']') + "}";
    test::writeFile(file, fine);
    EXPECT_TRUE(SettingsStore(file).contains("deep"));
    test::writeFile(file, nested(65));
    EXPECT_FALSE(SettingsStore(file).contains("deep"));
}

TEST(SettingsStore, RefusesValuesJsonCannotHold) {
    SettingsStore store(SettingsStore::fileIn(paths::configFolder()));
    store.setDouble("x", NAN);
    EXPECT_FALSE(store.contains("x"));
    store.setDate("when", dates::fromReferenceSeconds(INFINITY));
    EXPECT_FALSE(store.contains("when"));
    store.setString("bad", std::string("ok\xff", 3)); // invalid UTF-8 must not break the file
    EXPECT_TRUE(SettingsStore(SettingsStore::fileIn(paths::configFolder())).contains("bad"));
}

TEST(SettingsStore, AChangeThatCannotBeWrittenIsUndoneAndSaysWhy) {
    // A regular file where the settings folder should be: no user, root included, can write there.
    fs::path blocker = test::makeTempDir() / "Kivro";
    test::writeFile(blocker, "not a folder");
    SettingsStore store(blocker / "settings.json");
    EXPECT_FALSE(store.setBool("x", true));
    EXPECT_FALSE(store.lastError().empty());
    ASSERT_TRUE(store.lastFailure());
    EXPECT_EQ(store.lastFailure()->kind, SaveFailure::Kind::other);
    EXPECT_FALSE(store.contains("x")) << "what was never saved is not there";
    EXPECT_TRUE(store.remove("x")) << "removing what is not there writes nothing";
}

TEST(SettingsStore, OnAFullOrReadOnlyDiskAChangeIsUndoneAndTheFileKept) {
    test::ScratchDisk disk(test::makeTempDir() / "config");
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    const fs::path file = disk.path() / "Kivro" / "settings.json";
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        fs::remove_all(file.parent_path());
        SettingsStore store(file);
        ASSERT_TRUE(store.setBool("memoryEnabled", false));
        ASSERT_TRUE(store.setString("petName", "Tuk"));
        const std::string saved = test::readFile(file);
        disk.refuse(refusal);
        EXPECT_FALSE(store.setBool("memoryEnabled", true));
        EXPECT_FALSE(store.setInt("focusMinutes", 50));
        EXPECT_FALSE(store.remove("petName"));
        ASSERT_TRUE(store.lastFailure());
        EXPECT_EQ(store.lastFailure()->kind, test::kind(refusal));
        EXPECT_EQ(store.boolValue("memoryEnabled"), false);
        EXPECT_FALSE(store.contains("focusMinutes"));
        EXPECT_EQ(store.stringValue("petName"), "Tuk");
        EXPECT_EQ(test::readFile(file), saved);
        disk.allow(refusal);
        EXPECT_TRUE(store.setBool("memoryEnabled", true));
        EXPECT_FALSE(store.lastFailure());
        EXPECT_EQ(SettingsStore(file).keys(), (std::vector<std::string>{"memoryEnabled", "petName"}));
    }
}

TEST(SettingsStore, DatesAreSecondsSince2001AndNoDictionary) {
    fs::path file = SettingsStore::fileIn(paths::configFolder());
    const TimePoint when = dates::fromUnixSeconds(1'800'000'000.5);
    {
        SettingsStore store(file);
        store.setDate("memoryPausedUntil", when);
        store.setDate("broken", dates::fromUnixSeconds(NAN));
    }
    SettingsStore store(file);
    EXPECT_EQ(store.dateValue("memoryPausedUntil"), when);
    EXPECT_FALSE(store.dictionaryValue("memoryPausedUntil")) << "a date is not a dictionary";
    EXPECT_FALSE(store.contains("broken"));
    EXPECT_EQ(SettingsStore::Json::parse(*files::readFile(file))["memoryPausedUntil"],
              SettingsStore::Json({{"$date", 821'692'800.5}}));
    store.setDictionary("notADate", {{"$date", "soon"}});
    EXPECT_FALSE(store.dateValue("notADate"));
    EXPECT_TRUE(store.dictionaryValue("notADate"));
}
