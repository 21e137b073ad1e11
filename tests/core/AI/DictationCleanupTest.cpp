#include "KivroCore/AI/DictationCleanup.h"
#include "KivroCore/AI/DictationStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivro;

namespace {

struct CleanupCase {
    const char* name;
    std::string raw;
    std::string verbatim; // empty: not checked
    std::string light;
};

void PrintTo(const CleanupCase& c, std::ostream* os) {
    *os << c.name;
}

class Cleanup : public ::testing::TestWithParam<CleanupCase> {};

const CleanupCase kCleanupCases[] = {
    {"soundTags", "[BLANK_AUDIO]  hello   (music) world", "hello world", "Hello world"},
    {"actionAndSpecialToken", "*laughs* hello <|endoftext|> world (Coughs)", "hello world", "Hello world"},
    {"fillersRepeatsNewLine", "um so I think the the plan is , uh, ready new line that that works", "",
     "So I think the plan is ready\nThat that works"},
    {"newParagraphKeepsHadHad", "so, um, we had had a good day. new paragraph thanks", "",
     "So we had had a good day.\n\nThanks"},
    {"fillerAlone", "hmm, okay", "", "Okay"},
    {"strayCommas", "er, what is it ,, done ,.", "", "What is it, done."},
    {"quoteKeepsItsLetter", "\"quoted\" words. 3 apples. then", "", "\"quoted\" words. 3 apples. Then"},
    {"lineFeedCapitalises", "first\nsecond", "first\nsecond", "First\nSecond"},
    {"fileNameStaysAsSaid", "open notes.txt please", "", "Open notes.txt please"},
    {"domainStaysAsSaid", "go to example.com. and then stop", "", "Go to example.com. And then stop"},
    {"abbreviationStaysAsSaid", "fruit, e.g.", "", "Fruit, e.g."},
    {"questionThenSentence", "is it? yes! fine", "", "Is it? Yes! Fine"},
    {"nonLatinLetters", "ça va. élan", "", "Ça va. Élan"},
    {"empty", "", "", ""},
    {"onlyTags", "  [MUSIC]  ", "", ""},
};

} // namespace

TEST_P(Cleanup, GivesTheExpectedText) {
    const CleanupCase& c = GetParam();
    if (!c.verbatim.empty())
        EXPECT_EQ(DictationCleanup::verbatim(c.raw), c.verbatim);
    EXPECT_EQ(DictationCleanup::light(c.raw), c.light);
}

INSTANTIATE_TEST_SUITE_P(Examples, Cleanup, ::testing::ValuesIn(kCleanupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DictationCleanupTest, CapitalisesOnlyAfterMarkAndSpace) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a. b", "A. B"},     {"a.b", "A.b"},     {"a.\tb", "A.\tB"}, {"a?! b", "A?! B"},
        {"a. \"b", "A. \"b"}, {"a.\nb", "A.\nB"}, {"", ""},           {"1st. second", "1st. Second"},
        {"x... y", "X... Y"}, {"ok.so", "Ok.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictationCleanup::capitalizeSentences(c.in), c.out) << c.in;
}

TEST(DictationCleanupTest, RecognisesInventedTranscripts) {
    struct {
        std::string text;
        bool invented;
    } cases[] = {
        {"Thank you.", true},
        {"   BYE!", true},
        {"you", true},
        {"", true},
        {" ... ", true},
        {"Thanks for watching!", true},
        {"Subtitles by the AmaraOrg community", true},
        {"thank you very much", false},
        {"Subtitles by the Amara.org community", false},
        {"so what", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictationCleanup::isLikelyHallucination(c.text), c.invented) << c.text;
}

TEST(DictationCleanupTest, VocabularyPrompt) {
    EXPECT_EQ(DictationCleanup::vocabularyPrompt({}), std::nullopt);
    EXPECT_EQ(DictationCleanup::vocabularyPrompt({"  ", "\t", ""}), std::nullopt);
    EXPECT_EQ(DictationCleanup::vocabularyPrompt({"", "", " Zephyr ", " kubectl "}), "Zephyr, kubectl.");

    std::vector<std::string> words;
    for (int i = 1; i <= 85; ++i)
        words.push_back("w" + std::to_string(i));
    const std::string prompt = *DictationCleanup::vocabularyPrompt(words);
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), ',') + 1, 80);
    EXPECT_TRUE(prompt.starts_with("w1, w2, "));
    EXPECT_TRUE(prompt.ends_with(", w80."));
}

TEST(DictationStyleTest, RawValuesAndLanguages) {
    for (DictationStyle style : kAllDictationStyles)
        EXPECT_EQ(dictationStyleFromString(toString(style)), style);
    EXPECT_EQ(dictationStyleFromString("fancy"), std::nullopt);
    EXPECT_EQ(label(DictationStyle::light), "Light: fillers and punctuation, on this computer");
    EXPECT_EQ(dictationLanguages().front().code, "auto");
    EXPECT_EQ(dictationLanguageName("de"), "German");
    EXPECT_EQ(dictationLanguageName("xx"), "xx");
}
