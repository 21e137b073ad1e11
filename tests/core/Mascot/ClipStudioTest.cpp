#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* name;
    std::vector<std::string> existing;
    std::string asked;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class FreeName : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override {
        m_dir = test::makeTempDir("Downloads");
        for (const std::string& name : GetParam().existing)
            test::writeFile(m_dir / name, "taken");
    }
    fs::path m_dir;
};

TEST_P(FreeName, IsTheFirstFreeNumber) {
    EXPECT_EQ(ClipStudio::unique(m_dir / GetParam().asked), m_dir / GetParam().expected);
}

TEST_P(FreeName, IsReservedByCreatingTheFile) {
    fs::path reserved = ClipStudio::reserveUnique(m_dir / GetParam().asked);
    EXPECT_EQ(reserved, m_dir / GetParam().expected);
    EXPECT_TRUE(fs::is_regular_file(reserved));
    EXPECT_EQ(fs::file_size(reserved), 0u);
    for (const std::string& name : GetParam().existing)
        EXPECT_EQ(test::readFile(m_dir / name), "taken") << name;
}

const std::string clip = "Tuk – Dance party.mp4";

INSTANTIATE_TEST_SUITE_P(
    Downloads, FreeName,
    ::testing::Values(
        NameCase{"free_name_unchanged", {}, clip, clip},
        NameCase{"free_name_unchanged_beside_numbered_sibling", {"Tuk – Dance party 2.mp4"}, clip, clip},
        NameCase{"taken_gets_2", {clip}, clip, "Tuk – Dance party 2.mp4"},
        NameCase{"taken_and_2_gets_3", {clip, "Tuk – Dance party 2.mp4"}, clip, "Tuk – Dance party 3.mp4"},
        NameCase{"gap_is_filled", {clip, "Tuk – Dance party 3.mp4"}, clip, "Tuk – Dance party 2.mp4"},
        NameCase{"other_extension_does_not_count", {"Tuk – Dance party.gif"}, clip, clip},
        NameCase{"no_extension", {"Tuk"}, "Tuk", "Tuk 2"},
        NameCase{"no_extension_beside_extension", {"Tuk", "Tuk 2.mp4"}, "Tuk", "Tuk 2"},
        NameCase{"hidden_name_has_no_extension", {".tuk"}, ".tuk", ".tuk 2"},
        NameCase{"trailing_dot_stays", {"Tuk."}, "Tuk.", "Tuk. 2"},
        NameCase{"last_extension_only", {"pet.tar.gz"}, "pet.tar.gz", "pet.tar 2.gz"}));

TEST(FreeNames, AFolderOrDanglingLinkTakesTheName) {
    fs::path dir = test::makeTempDir("Downloads");
    fs::create_directory(dir / "Tuk.tukskin");
    fs::create_symlink(dir / "nowhere", dir / "Tuk 2.tukskin");
    EXPECT_EQ(ClipStudio::unique(dir / "Tuk.tukskin"), dir / "Tuk 3.tukskin");
    EXPECT_EQ(ClipStudio::reserveUnique(dir / "Tuk.tukskin"), dir / "Tuk 3.tukskin");
    EXPECT_FALSE(fs::exists(dir / "nowhere")); // the link was not followed
}

TEST(FreeNames, TwoFilesOfOneExportAreNumberedIndependently) {
    fs::path dir = test::makeTempDir("Downloads");
    test::writeFile(dir / "Tuk – Wave.mp4", "");
    test::writeFile(dir / "Tuk – Wave 2.mp4", "");
    test::writeFile(dir / "Tuk – Wave.gif", "");
    EXPECT_EQ(ClipStudio::reserveUnique(dir / "Tuk – Wave.mp4"), dir / "Tuk – Wave 3.mp4");
    EXPECT_EQ(ClipStudio::reserveUnique(dir / "Tuk – Wave.gif"), dir / "Tuk – Wave 2.gif");
}

TEST(FreeNames, AskingReservesNothingButReservingDoes) {
    fs::path dir = test::makeTempDir("Downloads");
    fs::path asked = dir / "Tuk.mp4";
    // Two callers that only ask get the same name: the race writers must not run into.
    EXPECT_EQ(ClipStudio::unique(asked), asked);
    EXPECT_EQ(ClipStudio::unique(asked), asked);
    EXPECT_FALSE(fs::exists(asked));
    EXPECT_EQ(ClipStudio::reserveUnique(asked), asked);
    EXPECT_EQ(ClipStudio::reserveUnique(asked), dir / "Tuk 2.mp4");
    EXPECT_EQ(ClipStudio::unique(asked), dir / "Tuk 3.mp4");
}

TEST(FreeNames, ConcurrentReserversGetDifferentFiles) {
    fs::path dir = test::makeTempDir("Downloads");
    fs::path asked = dir / "Tuk – Dance party.mp4";
    constexpr int kWriters = 16;
    std::vector<fs::path> got(kWriters);
    std::barrier start(kWriters);
    {
        std::vector<std::jthread> writers;
        for (int i = 0; i < kWriters; ++i)
            writers.emplace_back([&, i] {
                start.arrive_and_wait();
                got[i] = ClipStudio::reserveUnique(asked);
                test::writeFile(got[i], "writer " + std::to_string(i));
            });
    }
    std::set<fs::path> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kWriters));
    // Every writer's content survived: nobody overwrote anybody.
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(test::readFile(got[i]), "writer " + std::to_string(i));
    // The names are exactly the plain one and 2..16, with no gaps.
    EXPECT_TRUE(distinct.contains(asked));
    for (int n = 2; n <= kWriters; ++n)
        EXPECT_TRUE(distinct.contains(dir / ("Tuk – Dance party " + std::to_string(n) + ".mp4"))) << n;
}

TEST(FreeNames, ReservedFilesGetTheAskedMode) {
    fs::path dir = test::makeTempDir("Downloads");
    mode_t old = ::umask(0022);
    EXPECT_EQ(*files::permissions(ClipStudio::reserveUnique(dir / "a.mp4")), 0644u);
    EXPECT_EQ(*files::permissions(ClipStudio::reserveUnique(dir / "b.mp4", 0600)), 0600u);
    ::umask(old);
}

TEST(FreeNames, EmptyNamesAreLeftAloneOrRefused) {
    fs::path dir = test::makeTempDir("Downloads");
    EXPECT_EQ(ClipStudio::unique(""), fs::path());
    EXPECT_EQ(ClipStudio::unique(dir / ""), dir / "");
    EXPECT_EQ(ClipStudio::unique(dir / "."), dir / ".");
    EXPECT_THROW(ClipStudio::reserveUnique(""), files::FileError);
    EXPECT_THROW(ClipStudio::reserveUnique(dir / ""), files::FileError);
    EXPECT_THROW(ClipStudio::reserveUnique(dir / ".."), files::FileError);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

TEST(FreeNames, UnwritableOrMissingFoldersFailClearly) {
    fs::path dir = test::makeTempDir("Downloads");
    EXPECT_EQ(ClipStudio::unique(dir / "missing" / "Tuk.mp4"), dir / "missing" / "Tuk.mp4");
    EXPECT_THROW(ClipStudio::reserveUnique(dir / "missing" / "Tuk.mp4"), files::FileError);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(ClipStudio::reserveUnique(dir / "Tuk.mp4"), files::FileError);
}

} // namespace

struct SafeNameCase {
    const char* label;
    std::string text;
    std::size_t reserved;
    std::string expected;
};

void PrintTo(const SafeNameCase& c, std::ostream* os) {
    *os << c.label;
}

class SafeName : public ::testing::TestWithParam<SafeNameCase> {};

TEST_P(SafeName, IsOneHarmlessFileNameComponent) {
    const SafeNameCase& c = GetParam();
    EXPECT_EQ(ClipStudio::safeNameComponent(c.text, "Tuk", c.reserved), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeName,
    ::testing::Values(SafeNameCase{"plain", "Biscuit", 0, "Biscuit"},
                      SafeNameCase{"slash", "../../etc/passwd", 0, "-..-etc-passwd"},
                      SafeNameCase{"leading dots", "...hidden", 0, "hidden"},
                      SafeNameCase{"only dots", "..", 0, "Tuk"}, SafeNameCase{"empty", "", 0, "Tuk"},
                      SafeNameCase{"controls",
                                   std::string("a\nb\tc\0d\x7f"
                                               "e",
                                               9) +
                                       "\u2028f",
                                   0, "a-b-c-d-e-f"},
                      SafeNameCase{"invalid UTF-8", "Fo\xffx", 0, "Fo\uFFFDx"},
                      SafeNameCase{"cut before the limit", std::string(300, 'a'), 14, std::string(241, 'a')},
                      // "é" as e + U+0301 is three bytes; the cut never splits it.
                      SafeNameCase{"cut on a character", std::string(250, 'a') + "e\u0301e\u0301", 0,
                                   std::string(250, 'a') + "e\u0301"},
                      SafeNameCase{"no room at all", "Biscuit", 300, "Tuk"}));

TEST(SafeNames, AnEndlessCharacterIsCutBetweenCodePoints) {
    std::string marks = "e";
    for (int i = 0; i < 200; ++i)
        marks += "\u0301";
    const std::string name = ClipStudio::safeNameComponent(marks, "skin", 100);
    EXPECT_LE(name.size(), 155u);
    EXPECT_GE(name.size(), 154u);
    EXPECT_EQ(name.rfind("e\u0301", 0), 0u);
}

namespace {

struct BeatCase {
    const char* label;
    ClipStudio::Scene scene;
    double t;
    std::int64_t level;
    Mood mood;
    bool open = false;
    double look = 0;
    std::optional<std::string> chip = std::nullopt;
    std::optional<double> file = std::nullopt;
    std::optional<double> hand = std::nullopt;
};

void PrintTo(const BeatCase& c, std::ostream* os) {
    *os << c.label;
}

class SceneBeat : public ::testing::TestWithParam<BeatCase> {};

} // namespace

TEST_P(SceneBeat, FollowsTheTimeline) {
    const BeatCase& c = GetParam();
    const ClipStudio::Beat b = ClipStudio::beat(c.scene, c.t, c.level);
    EXPECT_EQ(b.mood, c.mood);
    EXPECT_EQ(b.open, c.open);
    EXPECT_DOUBLE_EQ(b.look, c.look);
    EXPECT_EQ(b.chip, c.chip);
    ASSERT_EQ(b.file.has_value(), c.file.has_value());
    if (c.file)
        EXPECT_NEAR(*b.file, *c.file, 1e-9);
    ASSERT_EQ(b.hand.has_value(), c.hand.has_value());
    if (c.hand)
        EXPECT_NEAR(*b.hand, *c.hand, 1e-3);
}

using ClipStudio::Scene;
INSTANTIATE_TEST_SUITE_P(
    Bounds, SceneBeat,
    ::testing::Values(
        BeatCase{"snack looks right first", Scene::snack, 0, 1, Mood::curious, false, 1.0},
        BeatCase{"snack opens at 0.5", Scene::snack, 0.5, 1, Mood::curious, true, 0.6, std::nullopt, 0.0},
        BeatCase{"snack file halfway", Scene::snack, 0.85, 1, Mood::curious, true, 0.6, std::nullopt, 0.5},
        BeatCase{"snack eats at 1.2", Scene::snack, 1.2, 1, Mood::eating},
        BeatCase{"snack happy at 2.8", Scene::snack, 2.8, 1, Mood::happy},
        BeatCase{"snack burps at 3.5", Scene::snack, 3.5, 1, Mood::burping},
        BeatCase{"snack loves from 4.3", Scene::snack, 5.9667, 1, Mood::love},
        BeatCase{"pet hand comes in", Scene::pet, 0.6, 1, Mood::curious, false, -0.6, std::nullopt,
                 std::nullopt, 0.5},
        BeatCase{"pet strokes at 1.2", Scene::pet, 1.2, 1, Mood::love, false, 0, std::nullopt, std::nullopt,
                 1.097},
        BeatCase{"pet happy from 4.5", Scene::pet, 4.5, 1, Mood::happy},
        BeatCase{"agent thinks", Scene::agent, 1.59, 1, Mood::thinking, false, 0, "Claude is thinking\u2026"},
        BeatCase{"agent codes at 1.6", Scene::agent, 1.6, 1, Mood::working, false, 0,
                 "Claude is coding\u2026"},
        BeatCase{"agent done at 3.6", Scene::agent, 3.6, 1, Mood::celebrating, false, 0, "\u2713  Task done"},
        BeatCase{"levelUp idle at 0.99", Scene::levelUp, 0.99, 4, Mood::idle},
        BeatCase{"levelUp names the next level at 1.0", Scene::levelUp, 1.0, 4, Mood::celebrating, false, 0,
                 "Level 5!"}));

TEST(SceneBeat, DanceIsTheSameAllClip) {
    const ClipStudio::Beat first = ClipStudio::beat(Scene::dance, 0, 3);
    EXPECT_EQ(first.mood, Mood::dancing);
    EXPECT_EQ(first.chip, "\u266A  Now playing");
    for (int i = 0; i < ClipStudio::kFrameCount; ++i)
        EXPECT_EQ(ClipStudio::beat(Scene::dance, i / 30.0, 1 + i), first) << i;
}

TEST(SceneNames, RawValuesAndTitlesRoundTripExactly) {
    const std::vector<std::pair<std::string, std::string>> expected{{"snack", "Snack time"},
                                                                    {"dance", "Dance party"},
                                                                    {"pet", "Pet me"},
                                                                    {"agent", "AI agent done"},
                                                                    {"levelUp", "Level up"}};
    ASSERT_EQ(ClipStudio::allScenes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Scene scene = ClipStudio::allScenes()[i];
        EXPECT_EQ(ClipStudio::toString(scene), expected[i].first);
        EXPECT_EQ(ClipStudio::title(scene), expected[i].second);
        EXPECT_EQ(ClipStudio::sceneFromString(expected[i].first), scene);
    }
    for (const char* bad : {"levelup", "Snack", "", "snack "})
        EXPECT_FALSE(ClipStudio::sceneFromString(bad)) << bad;
}

TEST(GifDelays, NinetyFramesLastSixSeconds) {
    int total = 0;
    for (int i = 0; i < ClipStudio::kGifFrameCount; ++i)
        total += ClipStudio::gifDelayCentiseconds(i);
    EXPECT_EQ(total, 600);
    EXPECT_EQ(ClipStudio::gifDelayCentiseconds(0), 7);
    EXPECT_EQ(ClipStudio::gifDelayCentiseconds(1), 7);
    EXPECT_EQ(ClipStudio::gifDelayCentiseconds(2), 6);
}
