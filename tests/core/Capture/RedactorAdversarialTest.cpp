// The masks run on whatever text a window holds. None of them may take long on text built to make
// regular expressions backtrack: 1 MB runs of digits, letters, separators and marker words.
#include "KivroCore/Memory/LineDedup.h"
#include "KivroCore/Memory/Redactor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

using kivro::Redactor;

namespace {

struct Adversary {
    const char* name;
    std::string unit; // repeated to 1 MB
};

void PrintTo(const Adversary& a, std::ostream* os) {
    *os << a.name;
}

std::string repeated(const std::string& unit, std::size_t bytes = 1 << 20) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out;
}

class RedactorAdversarial : public ::testing::TestWithParam<Adversary> {};

// A hang guard, not a speed target (the benchmark measures speed): a mask that backtracks
// takes minutes on this input, a sound one well under a second.
TEST_P(RedactorAdversarial, MasksOneMegabyteWithinASecond) {
    const std::string text = repeated(GetParam().unit);
    const auto start = std::chrono::steady_clock::now();
    const std::string masked = Redactor::redact(text);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(elapsed, 1.0) << "redact took " << elapsed << " s";
    EXPECT_FALSE(masked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RedactorAdversarial,
    ::testing::Values(Adversary{"digits", "7"}, Adversary{"letters", "a"}, Adversary{"capitals", "Q"},
                      Adversary{"spaced_digits", "1 "}, Adversary{"hyphenated_digits", "4-"},
                      Adversary{"digit_groups", "2345 "}, Adversary{"iban_like", "AB12 "},
                      Adversary{"spaces", " "}, Adversary{"newlines", "\n"}, Adversary{"dots", "."},
                      Adversary{"jwt_starts", "eyJ-"}, Adversary{"jwt_pieces", "eyJabcdefgh."},
                      Adversary{"key_prefixes", "sk_live_"}, Adversary{"slack_prefixes", "xoxb-"},
                      Adversary{"begin_markers", "-----BEGIN RSA PRIVATE KEY-----\n"},
                      Adversary{"begin_marker_labels", "-----BEGIN A B C D E F G H I J K L M N O P "},
                      Adversary{"password_words", "password "},
                      Adversary{"password_separators", "password:="}, Adversary{"code_words", "code "},
                      Adversary{"verification_words", "verification code is "},
                      Adversary{"cvv_words", "cvv "}, Adversary{"mixed", "Ab1 -:=.\n"}));

TEST(RedactorAdversarialKey, AHugeKeyBlockIsMaskedAndSoIsWhatFollows) {
    std::string body;
    for (int i = 0; i < 16000; ++i)
        body += "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj\n";
    const std::string text = "before\n-----BEGIN PRIVATE KEY-----\n" + body +
                             "-----END PRIVATE KEY-----\ncard 4111 1111 1111 1111";
    EXPECT_EQ(Redactor::redact(text), "before\n[redacted:key]\ncard [redacted:card]");
}

TEST(RedactorAdversarialUrl, OneMegabyteOfParametersWithinASecond) {
    for (const std::string unit : {"a=abcdef&", "&", "token=", "x=Ab1Ab1Ab1Ab1Ab1Ab1Ab1Ab1Ab1&", "/eyJ"}) {
        const std::string url = "https://example.com/p?" + repeated(unit);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Redactor::redactURL(url).empty());
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(elapsed, 1.0) << unit << ": " << elapsed << " s";
    }
}

TEST(LineDedupAdversarial, OneMegabyteLineAndManyShortLines) {
    kivro::LineDedup dedup(3000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dedup.fresh({repeated("word ")}).size(), 1u);
    std::vector<std::string> lines(100000, "same line");
    EXPECT_TRUE(dedup.fresh(lines).size() == 1u);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

} // namespace
