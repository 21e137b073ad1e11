// A settings.json as the app wrote it before its keys were typed: every key, in its encoding.
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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
    std::set<std::string> named{std::string(Keys::petGenomeCorrupt.name),
                                std::string(Keys::petStatsCorrupt.name)};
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

// The catalogue is what the round trips above walk: a key declared and left out of it would go
// untested there.
TEST(SettingsFile, EveryDeclaredKeyIsInTheCatalogue) {
    const std::string header = readFile(std::filesystem::path(KIVRO_SOURCE_DIR) / "Kivro/Base/SettingKeys.h");
    const std::regex declaration(R"re(inline constexpr (\w+)(<[^>]*>)? \w+\{"([^"]+)")re");
    std::set<std::string> declared, aside;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it)
        ((*it)[1] == "AsideKey" ? aside : declared).insert((*it)[3]);
    std::set<std::string> catalogued;
    std::apply([&](const auto*... key) { (catalogued.insert(std::string(key->name)), ...); }, Keys::all);
    EXPECT_GT(declared.size(), 40u) << "the declarations were not found";
    EXPECT_EQ(declared, catalogued);
    EXPECT_EQ(aside, (std::set<std::string>{std::string(Keys::petGenomeCorrupt.name),
                                            std::string(Keys::petStatsCorrupt.name)}));
}

// A hand-edited file may hold any number: each key reads it back within the range the app uses.
TEST(SettingsFile, ANumberOutsideItsKeysRangeReadsBackWithinIt) {
    const auto file = test::testHome() / "config" / "settings.json";
    const auto readBack = [&](const auto& key, const nlohmann::json& stored) {
        test::writeFile(file, nlohmann::json{{std::string(key.name), stored}}.dump());
        return Settings(file).value(key);
    };
    struct Case {
        const SettingKey<qint64>* key;
        nlohmann::json stored;
        qint64 read;
    };
    for (const Case& c :
         {Case{&Keys::focusMinutes, 0, 5}, Case{&Keys::focusMinutes, -30, 5},
          Case{&Keys::focusMinutes, 121, 120}, Case{&Keys::focusMinutes, 1LL << 40, 120},
          Case{&Keys::restMinutes, 0, 1}, Case{&Keys::restMinutes, 31, 30},
          Case{&Keys::briefMorningMinute, -1, 480}, Case{&Keys::briefMorningMinute, 1440, 480},
          Case{&Keys::briefEveningMinute, 99999, 990}, Case{&Keys::memoryRetentionDays, -7, 0}})
        EXPECT_EQ(readBack(*c.key, c.stored), c.read) << c.key->name << " " << c.stored.dump();
    EXPECT_EQ(readBack(Keys::micVolumeBeforeMute, 1.5), 1.0);
    EXPECT_EQ(readBack(Keys::micVolumeBeforeMute, -0.25), 0.0);

    // Every number key, just past and far past each end.
    std::apply(
        [&](const auto*... key) {
            (
                [&](const auto& k) {
                    using K = std::remove_cvref_t<decltype(k)>;
                    using V = typename K::Value;
                    if constexpr (K::encoding == SettingEncoding::integer ||
                                  K::encoding == SettingEncoding::real) {
                        std::vector<nlohmann::json> past{std::numeric_limits<V>::lowest(),
                                                         std::numeric_limits<V>::max()};
                        if (k.low > std::numeric_limits<V>::lowest())
                            past.emplace_back(k.low - 1);
                        if (k.high < std::numeric_limits<V>::max())
                            past.emplace_back(k.high + 1);
                        for (const auto& stored : past) {
                            const V read = readBack(k, stored);
                            EXPECT_TRUE(read >= k.low && read <= k.high) << k.name << " " << stored.dump();
                        }
                    }
                }(*key),
                ...);
        },
        Keys::all);
}
