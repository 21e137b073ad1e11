#include "KivroCore/Mascot/PetSkin.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <unordered_set>

using namespace kivro;

namespace {

std::string fixture(const char* name) {
    return test::readFile(test::sourceDir() / "tests/core/Mascot/fixtures" / name);
}

PetSkin plainSkin() {
    return PetSkin({.name = "Plain", .bodyTop = "#112233", .bodyBottom = "#445566"});
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string validationError(const PetSkin& skin) {
    try {
        skin.validated();
    } catch (const PetSkin::SkinError& e) {
        return e.what();
    }
    return "";
}

} // namespace

// ---- the id rule ----

struct SlugCase {
    const char* name;
    std::string text;
    std::string slug;
};

void PrintTo(const SlugCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinSlug : public ::testing::TestWithParam<SlugCase> {};

TEST_P(SkinSlug, MakesAStableId) {
    EXPECT_EQ(PetSkin::slug(GetParam().text), GetParam().slug);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkinSlug,
    ::testing::Values(
        SlugCase{"two_words", "Mint Chip", "mint-chip"},
        SlugCase{"accent_and_blanks", "  Café au Lait!! ", "caf-au-lait"},
        SlugCase{"only_punctuation", "***", "skin"}, SlugCase{"empty", "", "skin"},
        SlugCase{"digits_kept", "Skin 2 GO", "skin-2-go"}, SlugCase{"runs_collapse", "a--b  __c", "a-b-c"},
        SlugCase{"combining_mark_is_one_dash", "Cafe\xCC\x81 Bar", "caf-bar"},
        SlugCase{"emoji_family_is_one_dash",
                 "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7y", "x-y"},
        SlugCase{"dotted_capital_i", "\xC4\xB0stanbul", "stanbul"},
        SlugCase{"full_width_letters", "\xEF\xBC\xA1\xEF\xBC\xA2", "skin"},
        SlugCase{"cut_at_40", std::string(45, 'a'), std::string(40, 'a')},
        SlugCase{"cut_never_ends_in_dash", std::string(39, 'a') + " b", std::string(39, 'a')},
        SlugCase{"cut_after_a_run", "x-" + std::string(37, 'a') + "-!b", "x-" + std::string(37, 'a')},
        SlugCase{"path_characters", "../../etc/passwd", "etc-passwd"},
        SlugCase{"line_breaks", "a\r\nb\n", "a-b"}));

// ---- colour texts ----

struct ColourCase {
    const char* name;
    std::optional<std::string> text;
    bool parses;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SkinColour, ParsesOnlySixHexDigits) {
    EXPECT_EQ(PetSkin::rgb(GetParam().text).has_value(), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkinColour,
    ::testing::Values(ColourCase{"lower_case", "#a6f25c", true}, ColourCase{"no_hash", "A6F25C", true},
                      ColourCase{"blanks_and_tabs", " \t#A6F25C  ", true},
                      ColourCase{"no_break_space", "\xC2\xA0#A6F25C", true},
                      ColourCase{"absent", std::nullopt, false}, ColourCase{"empty", "", false},
                      ColourCase{"five_digits", "#A6F25", false},
                      ColourCase{"seven_digits", "#A6F25C0", false}, ColourCase{"not_hex", "#GGGGGG", false},
                      ColourCase{"two_hashes", "##A6F25C", false},
                      ColourCase{"trailing_line_break", "#A6F25C\n", false},
                      ColourCase{"leading_line_break", "\n#A6F25C", false},
                      ColourCase{"plus_sign", "+A6F25", false}, ColourCase{"inner_blank", "#A6 F25C", false},
                      ColourCase{"full_width_digits",
                                 "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95"
                                 "\xEF\xBC\x96",
                                 false}));

TEST(SkinColour, ReadsTheComponents) {
    auto c = PetSkin::rgb("#FF8000");
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->red, 1.0);
    EXPECT_DOUBLE_EQ(c->green, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(c->blue, 0.0);
    EXPECT_EQ(PetSkin::rgb("a6f25c"), PetSkin::rgb("#A6F25C"));
}

TEST(SkinColour, FormatsClampedAndRoundedHalfAway) {
    EXPECT_EQ(PetSkin::hex(1.2, -0.1, 0.5), "#FF0080");
    EXPECT_EQ(PetSkin::hex(0.5, 0.5, 0.5), "#808080");
    EXPECT_EQ(PetSkin::hex(0, 1, 0), "#00FF00");
    EXPECT_EQ(PetSkin::hex(std::nan(""), INFINITY, -INFINITY), "#00FF00");
    auto c = PetSkin::rgb("#4A4F85").value();
    EXPECT_EQ(PetSkin::hex(c.red, c.green, c.blue), "#4A4F85");
}

// ---- validation ----

struct ValidationCase {
    const char* name;
    PetSkin skin;
    std::string error; // empty when it passes
};

void PrintTo(const ValidationCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SkinValidation, ChecksInOrderAndStopsAtTheFirstFailure) {
    EXPECT_EQ(validationError(GetParam().skin), GetParam().error);
}

namespace {

PetSkin with(void (*change)(PetSkin&)) {
    PetSkin skin = plainSkin();
    change(skin);
    return skin;
}

const std::string kNameError = "The skin needs a name of up to 40 characters.";
const std::string kBodyError = "bodyTop and bodyBottom must be #RRGGBB colours.";
const std::string kFormatError = "This skin needs a newer version of Kivro.";

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, SkinValidation,
    ::testing::Values(
        ValidationCase{"plain", plainSkin(), ""},
        ValidationCase{"name_40", with([](PetSkin& s) { s.name = "  " + std::string(40, 'n') + "\n"; }), ""},
        ValidationCase{"name_41", with([](PetSkin& s) { s.name = std::string(41, 'n'); }), kNameError},
        ValidationCase{"name_40_emoji", with([](PetSkin& s) { s.name = repeat("\xF0\x9F\x90\xB1", 40); }),
                       ""},
        ValidationCase{"name_41_emoji", with([](PetSkin& s) { s.name = repeat("\xF0\x9F\x90\xB1", 41); }),
                       kNameError},
        ValidationCase{"name_blank", with([](PetSkin& s) { s.name = " \n\t\r\n "; }), kNameError},
        ValidationCase{"bad_top", with([](PetSkin& s) { s.bodyTop = "red"; }), kBodyError},
        ValidationCase{"bad_bottom", with([](PetSkin& s) { s.bodyBottom = "#12345"; }), kBodyError},
        ValidationCase{"face_before_glow", with([](PetSkin& s) {
                           s.glow = "#12";
                           s.face = "#zz0000";
                       }),
                       "face must be a #RRGGBB colour."},
        ValidationCase{"cheeks", with([](PetSkin& s) { s.cheeks = "pink"; }),
                       "cheeks must be a #RRGGBB colour."},
        ValidationCase{"glow", with([](PetSkin& s) { s.glow = ""; }), "glow must be a #RRGGBB colour."},
        ValidationCase{"format_2", with([](PetSkin& s) { s.format = 2; }), kFormatError},
        ValidationCase{"format_2_empty_name", with([](PetSkin& s) {
                           s.format = 2;
                           s.name = "";
                       }),
                       kNameError},
        ValidationCase{"format_2_bad_glow", with([](PetSkin& s) {
                           s.format = 2;
                           s.glow = "x";
                       }),
                       "glow must be a #RRGGBB colour."},
        ValidationCase{"format_absent", with([](PetSkin& s) { s.format.reset(); }), ""},
        ValidationCase{"format_0", with([](PetSkin& s) { s.format = 0; }), ""},
        ValidationCase{"format_negative", with([](PetSkin& s) { s.format = -3; }), ""}));

TEST(SkinValidation, TidiesACopyAndKeepsColoursAsWritten) {
    PetSkin skin = plainSkin();
    skin.name = "  Lime Time \n";
    skin.id = "";
    skin.bodyTop = " #a6f25c";
    skin.author = repeat("\xC3\xA9", 45);
    const PetSkin original = skin;
    PetSkin tidy = skin.validated();
    EXPECT_EQ(skin, original) << "the skin itself is left alone";
    EXPECT_EQ(tidy.name, "Lime Time");
    EXPECT_EQ(tidy.id, "lime-time");
    EXPECT_EQ(tidy.bodyTop, " #a6f25c");
    EXPECT_EQ(tidy.author, repeat("\xC3\xA9", 40)) << "a long author is cut, not refused";
    EXPECT_EQ(tidy.format, 1);
}

TEST(SkinValidation, TheIdComesFromTheIdWheneverOneIsGiven) {
    PetSkin skin = plainSkin();
    skin.id = "My Skin!";
    EXPECT_EQ(skin.validated().id, "my-skin");
    skin.id = "   ";
    EXPECT_EQ(skin.validated().id, "skin") << "blank is not empty, so the name is not used";
    skin.id = "../../.config/autostart/x";
    EXPECT_EQ(skin.validated().id, "config-autostart-x");
}

TEST(SkinValidation, AnIdCutAtADashReadsBackTheSame) {
    PetSkin skin = plainSkin();
    skin.id = std::string(39, 'a') + " bcd";
    const PetSkin once = skin.validated();
    EXPECT_EQ(once.id, std::string(39, 'a'));
    EXPECT_EQ(PetSkin::decode(once.encoded()), once) << "a second read keeps the id";
}

TEST(SkinValidation, ErrorsCompareByText) {
    EXPECT_EQ(PetSkin::SkinError(kNameError), PetSkin::SkinError(kNameError));
    EXPECT_FALSE(PetSkin::SkinError(kNameError) == PetSkin::SkinError(kBodyError));
}

// ---- the document ----

TEST(SkinDocument, BuiltInSkinIsWrittenByteForByte) {
    EXPECT_EQ(PetSkin::builtIn().front().encoded(), fixture("midnight.tukskin"));
}

TEST(SkinDocument, TextsAreEscapedWithSlashes) {
    PetSkin skin({.id = "ac-dc",
                  .name = "AC/DC \"Mint\" Caf\xC3\xA9",
                  .author = "Ana / Bo",
                  .bodyTop = "#D2FAE3",
                  .bodyBottom = "#6FD39B",
                  .face = "#2B1B12"});
    EXPECT_EQ(skin.encoded(), fixture("ac-dc.tukskin"));
    EXPECT_EQ(PetSkin::decode(fixture("ac-dc.tukskin")), skin);
}

TEST(SkinDocument, OnlyPresentMembersAreWrittenInKeyOrder) {
    EXPECT_EQ(plainSkin().encoded(), "{\n"
                                     "  \"bodyBottom\" : \"#445566\",\n"
                                     "  \"bodyTop\" : \"#112233\",\n"
                                     "  \"format\" : 1,\n"
                                     "  \"id\" : \"plain\",\n"
                                     "  \"name\" : \"Plain\"\n"
                                     "}");
    PetSkin old =
        PetSkin::decode(R"({"id": "old", "name": "Old", "bodyTop": "#000000", "bodyBottom": "#FFFFFF"})");
    EXPECT_FALSE(old.format);
    EXPECT_EQ(old.encoded().find("format"), std::string::npos);
}

TEST(SkinDocument, ControlCharactersAreEscaped) {
    PetSkin skin = plainSkin();
    skin.name = "tab\there\nnew \\ line";
    EXPECT_NE(skin.encoded().find(R"("name" : "tab\there\nnew \\ line")"), std::string::npos)
        << skin.encoded();
}

TEST(SkinDocument, TextThatIsNotUtf8CannotBeWritten) {
    PetSkin skin = plainSkin();
    skin.name = "bad \xFF byte";
    EXPECT_THROW(skin.encoded(), PetSkin::WriteError);
}

TEST(SkinDocument, ReadsLooselyAndValidates) {
    PetSkin skin = PetSkin::decode("  {\"glow\":null,\"version\":7,\"name\":\"  Spaced  \",\"id\":\"\",\n"
                                   "\"bodyBottom\":\"#FFFFFF\",\t\"bodyTop\":\"#000000\",\"format\":1.0}  ");
    EXPECT_EQ(skin.name, "Spaced");
    EXPECT_EQ(skin.id, "spaced");
    EXPECT_FALSE(skin.glow);
    EXPECT_EQ(skin.format, 1);
}

TEST(SkinDocument, ValidationErrorsComeThroughDecode) {
    EXPECT_THROW(PetSkin::decode(
                     R"({"id": "x", "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFF", "format": 1})"),
                 PetSkin::SkinError);
    EXPECT_THROW(PetSkin::decode(R"({"id": "x", "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF",
                                    "format": 9})"),
                 PetSkin::SkinError);
}

struct ReadFailure {
    const char* name;
    const char* json;
};

void PrintTo(const ReadFailure& c, std::ostream* os) {
    *os << c.name;
}

class SkinReadFailure : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(SkinReadFailure, IsAReadErrorWithAReason) {
    try {
        PetSkin::decode(GetParam().json);
        FAIL() << "decoded " << GetParam().json;
    } catch (const PetSkin::ReadError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkinReadFailure,
    ::testing::Values(
        ReadFailure{"no_id", R"({"name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF"})"},
        ReadFailure{"null_id", R"({"id": null, "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF"})"},
        ReadFailure{"no_body_top", R"({"id": "x", "name": "X", "bodyBottom": "#FFFFFF"})"},
        ReadFailure{"name_number",
                    R"({"id": "x", "name": 5, "bodyTop": "#000000", "bodyBottom": "#FFFFFF"})"},
        ReadFailure{"face_number",
                    R"({"id": "x", "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF", "face": 1})"},
        ReadFailure{"format_text", R"({"id": "x", "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF",
                                     "format": "1"})"},
        ReadFailure{"format_fraction", R"({"id": "x", "name": "X", "bodyTop": "#000000",
                                     "bodyBottom": "#FFFFFF", "format": 1.5})"},
        ReadFailure{"format_huge", R"({"id": "x", "name": "X", "bodyTop": "#000000",
                                     "bodyBottom": "#FFFFFF", "format": 1e30})"},
        ReadFailure{"array", "[]"}, ReadFailure{"text", "\"skin\""}, ReadFailure{"not_json", "id=x"},
        ReadFailure{"empty", ""}, ReadFailure{"truncated", R"({"id": "x", "name": )"},
        ReadFailure{"not_utf8", "{\"id\": \"x\xFF\", \"name\": \"X\", \"bodyTop\": \"#000000\", "
                                "\"bodyBottom\": \"#FFFFFF\"}"}));

TEST(SkinRead, AFileNestedDeeperThanSixtyFourLevelsIsRefused) {
    auto skin = [](std::size_t levels) {
        return R"({"id": "x", "name": "X", "bodyTop": "#000000", "bodyBottom": "#FFFFFF", "extra": )" +
               std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    EXPECT_NO_THROW(PetSkin::decode(skin(64)));
    EXPECT_THROW(PetSkin::decode(skin(65)), PetSkin::ReadError);
    EXPECT_THROW(PetSkin::decode(skin(100'000)), PetSkin::ReadError);
}

// ---- built-in skins ----

TEST(SkinBuiltIn, SixStableSkinsThatPassTheirOwnRules) {
    const char* ids[] = {"midnight", "bubblegum", "mint-chip", "terminal", "sunset", "classic-beige"};
    const auto& skins = PetSkin::builtIn();
    ASSERT_EQ(skins.size(), std::size(ids));
    for (std::size_t i = 0; i < skins.size(); ++i) {
        EXPECT_EQ(skins[i].id, ids[i]);
        EXPECT_EQ(skins[i].id, PetSkin::slug(skins[i].name));
        EXPECT_EQ(skins[i].format, 1);
        EXPECT_FALSE(skins[i].author);
        EXPECT_EQ(skins[i].validated(), skins[i]) << ids[i];
        EXPECT_EQ(PetSkin::decode(skins[i].encoded()), skins[i]) << ids[i];
    }
    EXPECT_EQ(&PetSkin::builtIn(), &skins) << "made once";
    EXPECT_EQ(skins[1].face, std::nullopt);
    EXPECT_EQ(skins[1].glow, "#FF9ED0");
    EXPECT_EQ(skins[2].face, "#2B1B12");
    EXPECT_EQ(skins[2].glow, std::nullopt);
    EXPECT_EQ(skins[5].bodyTop, "#F1E9D6");
}

TEST(SkinBuiltIn, EqualityAndHashingCoverEveryField) {
    PetSkin a = plainSkin();
    PetSkin b = plainSkin();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<PetSkin>{}(a), std::hash<PetSkin>{}(b));
    b.glow = "";
    EXPECT_NE(a, b) << "an absent member differs from an empty one";
    b = a;
    b.format.reset();
    EXPECT_NE(a, b);
    std::unordered_set<PetSkin> set(PetSkin::builtIn().begin(), PetSkin::builtIn().end());
    EXPECT_EQ(set.size(), 6u);
    EXPECT_EQ(PetSkin::fileExtension, "tukskin");
    EXPECT_EQ(PetSkin::currentFormat, 1);
}
