#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Memory/Knowledge/EntityGraph.h"

#include <gtest/gtest.h>

using namespace kivro;

struct NormalizeCase {
    const char* name;
    const char* text;
    const char* normalized;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.name;
}

class Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, FoldsCaseAndDiacriticsAndKeepsOnlyWords) {
    EXPECT_EQ(EntityRules::normalize(GetParam().text), GetParam().normalized);
}

INSTANTIATE_TEST_SUITE_P(Names, Normalize,
                         ::testing::Values(NormalizeCase{"accents_hyphen_spaces", "  José García-López  ",
                                                         "jose garcia lopez"},
                                           NormalizeCase{"at_sign_underscore", "@alex_k", "alex k"},
                                           NormalizeCase{"punctuation_only", "!!!", ""},
                                           NormalizeCase{"umlaut_capital", "ÜBER Ölsen", "uber olsen"},
                                           NormalizeCase{"apostrophe", "O'Brien", "o brien"},
                                           NormalizeCase{"digits_kept", "Q4 2024", "q4 2024"},
                                           NormalizeCase{"other_scripts", "Иван  東京", "иван 東京"}));

struct NoiseCase {
    const char* name;
    const char* text;
    bool noise;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

class Noise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(Noise, RejectsShortGenericAndNumericNames) {
    EXPECT_EQ(EntityRules::isNoise(GetParam().text), GetParam().noise);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Noise,
    ::testing::Values(NoiseCase{"one_letter", "A", true}, NoiseCase{"generic_team", "Team", true},
                      NoiseCase{"generic_plural", "notifications", true}, NoiseCase{"digits", "42", true},
                      NoiseCase{"arabic_indic_digits", "\u0664\u0662", true},
                      NoiseCase{"letter_and_digit", "R2", false}, NoiseCase{"two_words", "Team Alpha", false},
                      NoiseCase{"number_words", "2024 Q1", false}, NoiseCase{"me", "me", true}));

struct SameCase {
    const char* name;
    const char* a;
    const char* b;
    std::optional<std::string> reason;
};

void PrintTo(const SameCase& c, std::ostream* os) {
    *os << c.name;
}

class MightBeSame : public ::testing::TestWithParam<SameCase> {};

TEST_P(MightBeSame, GivesAReasonOnlyForLikelyPairs) {
    EXPECT_EQ(EntityRules::mightBeSame(GetParam().a, GetParam().b), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, MightBeSame,
    ::testing::Values(
        SameCase{"first_name_of_full", "Anna", "Anna Smith", "\"Anna\" could be short for \"Anna Smith\""},
        SameCase{"full_then_first", "Anna Smith", "Anna", "\"Anna\" could be short for \"Anna Smith\""},
        SameCase{"middle_name", "Anna Smith", "Anna Marie Smith",
                 "\"Anna Smith\" could be short for \"Anna Marie Smith\""},
        SameCase{"short_first_word", "Al", "Al Smith", std::nullopt},
        SameCase{"different_first_words", "Smith", "Anna Smith", std::nullopt},
        SameCase{"initial_with_dot", "J. Smith", "John Smith", "Same surname and initial"},
        SameCase{"different_initials", "J Smith", "K Smith", std::nullopt},
        SameCase{"two_full_names", "John Smith", "Jane Smith", std::nullopt},
        SameCase{"middle_words_ignored", "J A Smith", "John B Smith", "Same surname and initial"},
        SameCase{"same_words_other_case", "anna smith", "ANNA SMITH", std::nullopt},
        SameCase{"accents_folded", "José", "José García", "\"Jose\" could be short for \"Jose Garcia\""},
        SameCase{"one_word_each", "Anna", "Anne", std::nullopt}));

TEST(EntityTypes, RawValuesTitlesAndSuggestionIds) {
    EXPECT_EQ(toString(EntityType::org), "org");
    EXPECT_EQ(title(EntityType::org), "Organisations");
    EXPECT_EQ(entityTypeFromString("tool"), EntityType::tool);
    EXPECT_EQ(entityTypeFromString("Person"), std::nullopt);
    MergeSuggestion suggestion;
    suggestion.a.id = 7;
    suggestion.b.id = 1234;
    EXPECT_EQ(suggestion.id(), "7-1234");
}
