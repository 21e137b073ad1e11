// Chat apps and web editors put characters that show nothing into text: zero-width spaces, joiners,
// soft hyphens, byte-order marks, direction marks. Every kind of secret the masks know is masked
// with any of them before, inside, after or between its values, and when it is glued to the word
// before or after it or to a second secret. Every sample is generated, never a real key.
#include "KivroCore/Memory/Capture/Redactor.h"

#include "SecretSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivro::Redactor;

namespace {

using kivro::test::filler;
using kivro::test::leakedPiece;
using kivro::test::SecretKind;
using kivro::test::secretKinds;
using kivro::test::splitBy;

std::string summary(const std::vector<std::string>& failures) {
    std::string out = std::to_string(failures.size()) + " cases leak, the first:\n";
    for (std::size_t i = 0; i < std::min<std::size_t>(25, failures.size()); ++i)
        out += "  " + failures[i] + "\n";
    return out;
}

struct Position {
    const char* name;
    std::string (*place)(const SecretKind&, const std::string& mark);
    bool keepsTail; // the word after the secret is its own word and must stay
};

const std::vector<Position>& positions() {
    static const std::vector<Position> all{
        {"before",
         [](const SecretKind& k, const std::string& m) { return k.before + m + k.value + " thanks"; }, true},
        {"inside",
         [](const SecretKind& k, const std::string& m) { return k.before + splitBy(k.value, m) + " thanks"; },
         true},
        {"after",
         [](const SecretKind& k, const std::string& m) { return k.before + k.value + m + " thanks"; }, true},
        {"after_at_end", [](const SecretKind& k, const std::string& m) { return k.before + k.value + m; },
         false},
        {"after_then_word",
         [](const SecretKind& k, const std::string& m) { return k.before + k.value + m + "thanks"; }, false},
        {"after_then_stop",
         [](const SecretKind& k, const std::string& m) { return k.before + k.value + m + ". Bye"; }, false},
        {"around",
         [](const SecretKind& k, const std::string& m) { return m + k.before + m + k.value + m + m; }, false},
        // Glued to the words around it with nothing but the character between, as apps that write
        // right to left put direction marks and joiners in place of spaces.
        {"glued_before",
         [](const SecretKind& k, const std::string& m) { return "ref" + m + k.before + k.value + " thanks"; },
         true},
        {"glued_after",
         [](const SecretKind& k, const std::string& m) { return "ref " + k.before + k.value + m + "ok"; },
         false},
        {"glued_both",
         [](const SecretKind& k, const std::string& m) { return "ref" + m + k.before + k.value + m + "ok"; },
         false},
        {"between_two",
         [](const SecretKind& k, const std::string& m) {
             return k.before + k.value + m + k.before + k.value;
         },
         false},
    };
    return all;
}

TEST(SecretsAmongInvisibleCharacters, EveryKindIsMaskedWhereverTheyStand) {
    std::vector<std::string> failures;
    for (const auto& kind : secretKinds())
        for (const auto& mark : kivro::test::invisibleCharacters())
            for (const auto& position : positions()) {
                const std::string text = position.place(kind, mark.utf8);
                const std::string masked = Redactor::redact(text);
                const std::string where =
                    std::string(kind.name) + " / " + mark.name + " / " + position.name + ": ";
                if (const std::string part = leakedPiece(masked, kind.value); !part.empty())
                    failures.push_back(where + "\"" + part + "\" left in \"" + masked + "\"");
                else if (position.keepsTail && !kind.toLineEnd && masked.find("thanks") == std::string::npos)
                    failures.push_back(where + "the next word went too: \"" + masked + "\"");
            }
    EXPECT_TRUE(failures.empty()) << summary(failures);
}

// Tokens run together with the text around them, as a copy or a layout leaves them.
TEST(SecretsAmongInvisibleCharacters, TokensGluedToWordsAndToEachOtherAreMaskedWhole) {
    std::vector<std::string> failures;
    for (const auto& kind : secretKinds()) {
        if (!kind.prefixed)
            continue;
        for (const std::string& text :
             {"with" + kind.value + " ok", kind.value + "_ ok", kind.value + "x ok", kind.value + "Thanks ok",
              kind.value + kind.value + " ok", "key:" + kind.value + "," + kind.value}) {
            const std::string masked = Redactor::redact(text);
            if (const std::string part = leakedPiece(masked, kind.value); !part.empty())
                failures.push_back(std::string(kind.name) + ": \"" + part + "\" left in \"" + masked + "\"");
        }
    }
    EXPECT_TRUE(failures.empty()) << summary(failures);
}

// Numbers, addresses and tokens run together with words on both sides, as they are once the
// direction marks that stood in for spaces are gone: masked as when spaced.
TEST(SecretsAmongInvisibleCharacters, SecretsGluedToWordsOnBothSidesAreMasked) {
    std::vector<std::string> failures;
    for (const auto& kind : secretKinds()) {
        const std::string name = kind.name;
        if (!kind.prefixed && name != "card" && name != "card_plain" && name != "bank_account" &&
            name != "social_security" && name != "chat_webhook")
            continue;
        for (const std::string before : {"mykey", "Key"}) {
            const std::string text = before + kind.value + "thanks";
            const std::string masked = Redactor::redact(text);
            if (!leakedPiece(masked, kind.value).empty() || !masked.starts_with(before + "[redacted:"))
                failures.push_back(name + ": \"" + text + "\" became \"" + masked + "\"");
        }
    }
    EXPECT_TRUE(failures.empty()) << summary(failures);
}

// The invisible characters outside a secret stay where they were, and so does the text around it.
TEST(SecretsAmongInvisibleCharacters, OnlyTheSecretGoes) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"card 4111 1111 1111 1111\u200B, thanks", "card [redacted:card]\u200B, thanks"},
        {"code\u2060604318 expires", "code\u2060[redacted:otp] expires"},
        {"password:\u200Bhunter2, ok", "password:\u200B[redacted:password], ok"},
        {"pass\u00ADword: hunter2", "pass\u00ADword: [redacted:password]"},
        {"\u200Fghp_" + filler(18) + "\u200D" + filler(18) + "\u200F", "\u200F[redacted:key]\u200F"},
        {"SSN 078-05-1120\uFEFF987-65-4321", "SSN [redacted:ssn]\uFEFF[redacted:ssn]"},
        {"npm_" + filler(36) + "npm_" + filler(36), "[redacted:key]"},
        {"AKIAIOSFODNN7EXAMPLEx and AKIAIOSFODNN7EXAMPLEAKIAIOSFODNN7EXAMPLE",
         "[redacted:key]x and [redacted:key]"},
        {"السلام\u200Cعليكم \u200Dhello", "السلام\u200Cعليكم \u200Dhello"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Redactor::redact(c.input), c.expected) << c.input;
}

// An address keeps its secrets from the masks no better with invisible characters in it, encoded
// or not, or with a token as its user.
TEST(SecretsAmongInvisibleCharacters, AddressesAreMaskedToo) {
    const std::string token = "ghp_" + filler(36);
    for (const std::string& url : std::vector<std::string>{
             "https://example.com/t/" + splitBy(token, "%E2%80%8B") + "/x",
             "https://example.com/p?q=" + splitBy(token, "%E2%80%8B") + "&page=2",
             "https://example.com/p?to%E2%80%8Bken=abc123&page=2",
             "https://example.com/p?q=4111%201111%201111%201111%E2%80%8B",
             "https://example.com/p#" + token + "\u200B", "https://" + token + "@example.com/org/repo.git",
             "https://" + token + ":x-oauth-basic@example.com/org/repo.git"}) {
        const std::string masked = Redactor::redactURL(url);
        EXPECT_NE(masked.find("example.com/"), std::string::npos) << masked;
        EXPECT_EQ(masked.find("abc123"), std::string::npos) << masked;
        EXPECT_EQ(masked.find("1111"), std::string::npos) << masked;
        EXPECT_EQ(masked.find(filler(36).substr(10, 8)), std::string::npos) << masked;
    }
}

} // namespace
