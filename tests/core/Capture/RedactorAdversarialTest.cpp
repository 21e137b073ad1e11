// The masks run on whatever text a window holds. None of them may take long on text built to make
// regular expressions backtrack: 1 MB runs of digits, letters, separators and marker words.
#include "KivroCore/Memory/Capture/LineDedup.h"
#include "KivroCore/Memory/Capture/Redactor.h"
#include "KivroCore/Text/Regex.h"

#include <gtest/gtest.h>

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

// Text built to make the masks backtrack must never come back with a secret in the clear: either
// every mask finished and the planted secret after the megabyte is masked, or masking reports that
// it could not finish (and the text is then not stored). A search that silently gave up part way
// would let the secret through.
TEST_P(RedactorAdversarial, MasksOrRefusesButNeverLetsASecretThrough) {
    const std::string secret = "sk_live_4eC39HqLyjWDarjtT1zdp7dc";
    const std::string text = repeated(GetParam().unit) + "\napi key " + secret + "\n";
    try {
        const std::string masked = Redactor::redact(text);
        EXPECT_EQ(masked.find(secret), std::string::npos);
        EXPECT_FALSE(masked.empty());
    } catch (const kivro::text::RegexError&) {
        SUCCEED() << "masking refused the text";
    }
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

TEST(RedactorAdversarialUrl, OneMegabyteOfParametersKeepsTheHostAndMasksTheToken) {
    for (const std::string unit : {"a=abcdef&", "&", "token=", "x=Ab1Ab1Ab1Ab1Ab1Ab1Ab1Ab1Ab1&", "/eyJ"}) {
        const std::string url = "https://example.com/p?" + repeated(unit) + "&token=4eC39HqLyjWDarjtT1zdp7dc";
        try {
            const std::string masked = Redactor::redactURL(url);
            EXPECT_TRUE(masked.starts_with("https://example.com/")) << unit;
            EXPECT_EQ(masked.find("4eC39HqLyjWDarjtT1zdp7dc"), std::string::npos) << unit;
        } catch (const kivro::text::RegexError&) {
            SUCCEED() << "masking refused the address";
        }
    }
}

TEST(LineDedupAdversarial, OneMegabyteLineAndManyShortLines) {
    kivro::LineDedup dedup(3000);
    EXPECT_EQ(dedup.fresh({repeated("word ")}).size(), 1u);
    std::vector<std::string> lines(100000, "same line");
    EXPECT_TRUE(dedup.fresh(lines).size() == 1u);
}

} // namespace
