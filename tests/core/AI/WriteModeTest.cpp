#include "KivroCore/AI/WriteMode.h"
#include "KivroCore/Text/Unicode.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivro;

namespace {

FieldSnapshot field(std::string value, std::string selection = {}) {
    FieldSnapshot s;
    s.value = std::move(value);
    s.selection = std::move(selection);
    s.appName = "Editor";
    s.bundleID = "org.gnome.TextEditor";
    s.windowTitle = "notes.txt";
    return s;
}

std::string repeated(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

struct ModeCase {
    const char* name;
    FieldSnapshot snapshot;
    WriteMode mode;
    std::string text;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Modes, ChoosesTheModeAndItsText) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(writeModeFor(c.snapshot), c.mode);
    EXPECT_EQ(writeModeText(c.mode, c.snapshot), c.text);
}

FieldSnapshot terminalWithSelection() {
    FieldSnapshot s = field("", "ls -la");
    s.bundleID = "gnome-terminal-server";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Modes,
    ::testing::Values(
        ModeCase{"selection_rewrites", field("Dear Sam, hi", "hi"), WriteMode::rewrite, "hi"},
        ModeCase{"selection_of_spaces_is_none", field("write a haiku", " \n\t"), WriteMode::instruction,
                 "write a haiku"},
        ModeCase{"upper_prefix_answers", field("/K   what is 2+2"), WriteMode::answer, "what is 2+2"},
        ModeCase{"lower_prefix_keeps_inner_breaks", field("  /k\twhy\nand how  \n"), WriteMode::answer,
                 "why\nand how"},
        ModeCase{"prefix_alone_answers", field("/k"), WriteMode::answer, ""},
        ModeCase{"prefix_glued_to_a_word_is_an_instruction", field("/kill it"), WriteMode::instruction,
                 "/kill it"},
        ModeCase{"instruction_sent_as_it_is", field("  make it rhyme \n"), WriteMode::instruction,
                 "  make it rhyme \n"},
        ModeCase{"spaces_and_breaks_draft", field(" \n  \n\t"), WriteMode::draft, ""},
        ModeCase{"empty_drafts", field(""), WriteMode::draft, ""},
        ModeCase{"terminal_selection_rewrites", terminalWithSelection(), WriteMode::rewrite, "ls -la"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteModeKinds, WhichReplaceTheWholeFieldAndTheirLabels) {
    EXPECT_TRUE(replacesWholeField(WriteMode::instruction));
    EXPECT_TRUE(replacesWholeField(WriteMode::answer));
    EXPECT_FALSE(replacesWholeField(WriteMode::rewrite));
    EXPECT_FALSE(replacesWholeField(WriteMode::draft));
    EXPECT_EQ(hudLabel(WriteMode::answer), "Answering");
}

TEST(WriteRequestBody, CarriesSelectionOnlyInRewriteAndUrlOnlyWhenFound) {
    FieldSnapshot s = field("Dear Sam, hi", "hi");
    nlohmann::json body = writeRequestBody(WriteMode::rewrite, s, "en");
    EXPECT_EQ(body["mode"], "rewrite");
    EXPECT_EQ(body["text"], "hi");
    EXPECT_EQ(body["selection"], "hi");
    EXPECT_EQ(body["locale"], "en");
    EXPECT_EQ(body["context"]["app"], "Editor");
    EXPECT_EQ(body["context"]["windowTitle"], "notes.txt");
    EXPECT_FALSE(body["context"].contains("url"));

    s.selection.clear();
    s.url = "https://example.org/post";
    body = writeRequestBody(writeModeFor(s), s, "pt-BR");
    EXPECT_EQ(body["mode"], "instruction");
    EXPECT_FALSE(body.contains("selection"));
    EXPECT_EQ(body["context"]["url"], "https://example.org/post");
}

TEST(WriteRequestBody, SendsTheLastThreeThousandNearbyCharacters) {
    FieldSnapshot s = field("x");
    s.nearbyText = "HEAD" + repeated("é", 2998) + "🙂!";
    const std::string nearby = writeRequestBody(WriteMode::instruction, s, "en")["context"]["nearbyText"];
    EXPECT_EQ(nearby, repeated("é", 2998) + "🙂!");
    s.nearbyText = "short";
    EXPECT_EQ(writeRequestBody(WriteMode::instruction, s, "en")["context"]["nearbyText"], "short");
}

TEST(WriteTextLimit, CountsCharactersNotBytes) {
    // Family emoji are one character of many bytes each.
    const std::string family = "👨‍👩‍👧";
    FieldSnapshot atLimit = field(repeated(family, 5000) + repeated("a", 5000));
    FieldSnapshot over = field(repeated(family, 5000) + repeated("a", 5001));
    EXPECT_EQ(text::characterCount(writeModeText(writeModeFor(atLimit), atLimit)), kWriteTextLimit);
    EXPECT_GT(text::characterCount(writeModeText(writeModeFor(over), over)), kWriteTextLimit);
}

struct LabelCase {
    std::string message;
    std::string shown;
};

class HudMessages : public ::testing::TestWithParam<LabelCase> {};

TEST_P(HudMessages, CutBeyondFourteenCharacters) {
    EXPECT_EQ(shortHudMessage(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, HudMessages,
                         ::testing::Values(LabelCase{"Fourteen chars", "Fourteen chars"},
                                           LabelCase{"Fifteen chars!!", "Fifteen chars…"},
                                           LabelCase{"Ünïcödé 14 chr", "Ünïcödé 14 chr"},
                                           LabelCase{
                                               "🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂",
                                               "🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂…"},
                                           LabelCase{"", ""}));

} // namespace
