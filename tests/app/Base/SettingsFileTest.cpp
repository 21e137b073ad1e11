// A settings.json as the app wrote it before its keys were typed: every key, in its encoding.
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace kivro;

namespace {
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::filesystem::path kFixture =
    std::filesystem::path(KIVRO_SOURCE_DIR) / "tests/app/Base/fixtures/settings.json";

std::filesystem::path copyOfFixture() {
    const auto file = test::testHome() / "config" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(kFixture, file, std::filesystem::copy_options::overwrite_existing);
    return file;
}

TimePoint at(double referenceSeconds) {
    return dates::fromReferenceSeconds(referenceSeconds);
}
} // namespace

TEST(SettingsFile, EveryKeyOfAnExistingFileReadsBack) {
    Settings settings(copyOfFixture());
    using nlohmann::json;
    EXPECT_FALSE(settings.value(Keys::notchEnabled));
    EXPECT_TRUE(settings.value(Keys::notchAllDisplays));
    EXPECT_TRUE(settings.value(Keys::onboarded));
    EXPECT_EQ(settings.value(Keys::petName), "Pip");
    EXPECT_EQ(settings.value(Keys::petGenome), QByteArray("genome-v1:0123456789abcdef"));
    EXPECT_EQ(settings.value(Keys::settingsWindowGeometry),
              QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00geometry", 16));
    EXPECT_EQ(settings.value(Keys::micVolumeBeforeMute), 0.4);
    EXPECT_EQ(settings.value(Keys::focusMinutes), 50);
    EXPECT_EQ(settings.value(Keys::restMinutes), 10);
    EXPECT_EQ(settings.value(Keys::memoryRetentionDays), 30);
    EXPECT_EQ(settings.value(Keys::briefMorningMinute), 450);
    EXPECT_EQ(settings.value(Keys::memoryPausedUntil), at(787654321.5));
    EXPECT_EQ(settings.value(Keys::briefLastEvening), at(787590000.0));
    EXPECT_EQ(settings.value(Keys::memoryExcludedDomains), (json{"bank.example", "mail.example.org"}));
    EXPECT_EQ(settings.value(Keys::memorySeenApps),
              (json{{"firefox", "Firefox"}, {"org.gnome.TextEditor", "Editor"}}));
    EXPECT_EQ(settings.value(Keys::digestTried), (json{{"2025-12-16", {{"$date", 787500000.25}}}}));
    EXPECT_EQ(settings.value(Keys::dictationStyle), "polish");
    EXPECT_FALSE(settings.value(Keys::flagMediaRemote));

    // Every key of the catalogue is in the file with a value of its type, and the file holds no
    // key the catalogue lacks (the two set-aside copies of damaged pet values aside).
    std::set<std::string> named{std::string(Keys::petGenomeCorrupt), std::string(Keys::petStatsCorrupt)};
    std::apply(
        [&](const auto*... key) {
            (
                [&] {
                    named.insert(std::string(key->name));
                    EXPECT_TRUE(settings.find(*key).has_value()) << key->name << " did not read as its type";
                }(),
                ...);
        },
        Keys::all);
    const auto stored = settings.store().keys();
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), named);
}

TEST(SettingsFile, EveryKeyWrittenAgainGivesTheSameFile) {
    const auto file = copyOfFixture();
    {
        Settings settings(file);
        // Each key is taken out and written again through its typed setter, so the file is
        // rewritten in the setters' own encodings.
        std::apply(
            [&](const auto*... key) {
                (
                    [&] {
                        const auto value = *settings.find(*key);
                        settings.remove(*key);
                        settings.set(*key, value);
                    }(),
                    ...);
            },
            Keys::all);
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json::parse(readFile(kFixture)));
    EXPECT_EQ(readFile(file), readFile(kFixture));
}
