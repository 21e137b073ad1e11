// Made-up secrets of every kind the masks know, the characters that show nothing which chat apps
// and web editors put into text, and the check that no piece of a secret is left in text.
#pragma once

#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::test {

// A fixed run of characters of the given alphabet, so that samples are token-shaped but made up.
inline std::string filler(std::size_t length,
                          std::string_view alphabet = "aB3dE5fG7hJ9kLmN0pQ2rS4tU6vW8xY1z") {
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += alphabet[(i * 7 + 3) % alphabet.size()];
    return out;
}

struct SecretKind {
    const char* name;
    std::string before; // the words that name the secret, when its mask needs them
    std::string value;  // what must not be stored
    bool prefixed;      // a token with a fixed prefix, masked also when glued to a word
};

inline const std::vector<SecretKind>& secretKinds() {
    static const std::vector<SecretKind> all{
        {"web_token", "", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NSJ9." + filler(30), false},
        {"payment_key", "", "sk_live_" + filler(24), true},
        {"payment_publishable", "", "pk_test_" + filler(24), true},
        {"ai_key", "", "sk-proj-" + filler(40), true},
        {"ai_key_plain", "", "sk-" + filler(40), true},
        {"cloud_access_key", "", "AKIA" + filler(16, "ABCDEFGHJKLMNPQRSTUVWXYZ234567"), true},
        {"code_host_token", "", "ghp_" + filler(36), true},
        {"code_host_fine_grained", "", "github_pat_11ABCDEFG0" + filler(60), true},
        {"code_host_personal", "", "glpat-" + filler(20), true},
        {"team_chat_token", "", "xoxb-1234-" + filler(24), true},
        {"cloud_api_key", "", "AIza" + filler(35), true},
        {"package_registry", "", "npm_" + filler(36), true},
        {"model_hub", "", "hf_" + filler(34), true},
        {"mail_sending", "", "SG." + filler(22) + "." + filler(43), true},
        {"oauth_client_secret", "", "GOCSPX-" + filler(28), true},
        {"chat_bot_token", "", "7351928406:AA" + filler(33), true},
        {"cloud_hosting_token", "", "dop_v1_" + filler(64, "0123456789abcdef"), true},
        {"shop_admin_token", "", "shpat_" + filler(32, "0123456789abcdef"), true},
        {"chat_webhook", "", "hooks.slack.com/services/T01ABCDEF23/B04GHIJKL56/" + filler(24), false},
        {"private_key", "",
         "-----BEGIN PRIVATE KEY-----\n"
         "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj\n"
         "MzEfYyjiWA4R4/M2bS1GB4t7NXp98C3SC6dVMvDuictGeurT8jNbvJZHtCSuYEvu\n"
         "-----END PRIVATE KEY-----",
         false},
        {"password", "password: ", "Gl4cier!Tr0ut", false},
        {"named_token", "API_TOKEN=", "q8Xv2Lr9Tz", false},
        {"card_security_code", "cvv ", "318", false},
        {"one_time_code", "verification code ", "604318", false},
        {"bank_account", "IBAN ", "DE89 3704 0044 0532 0130 00", false},
        {"card", "card ", "4111 1111 1111 1111", false},
        {"card_plain", "card ", "5555555555554444", false},
        {"social_security", "SSN ", "078-05-1120", false},
        {"identity_number", "number ", "2345 6789 0123", false},
    };
    return all;
}

struct InvisibleCharacter {
    const char* name;
    std::string utf8;
};

inline const std::vector<InvisibleCharacter>& invisibleCharacters() {
    static const std::vector<InvisibleCharacter> all{
        {"zero-width space", "\u200B"},
        {"zero-width non-joiner", "\u200C"},
        {"zero-width joiner", "\u200D"},
        {"word joiner", "\u2060"},
        {"byte-order mark", "\uFEFF"},
        {"soft hyphen", "\u00AD"},
        {"grapheme joiner", "\u034F"},
        {"left-to-right mark", "\u200E"},
        {"right-to-left mark", "\u200F"},
        {"arabic letter mark", "\u061C"},
        {"embedding", "\u202A"},
        {"override and pop", "\u202E\u202C"},
        {"isolate", "\u2066"},
        {"pop isolate", "\u2069"},
        {"tag", "\U000E0041"},
    };
    return all;
}

// The value with an invisible character put in after its second character.
inline std::string splitBy(const std::string& value, const std::string& mark) {
    return value.substr(0, 2) + mark + value.substr(2);
}

// The text as a reader or a search takes it in: without invisible characters, and without the
// spaces, line breaks and signs that group a secret's characters.
inline std::string compact(const std::string& text) {
    std::string out;
    const icu::UnicodeString u = text::toUnicode(text);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        const bool invisible = std::ranges::any_of(invisibleCharacters(), [&](const auto& mark) {
            return text::toUnicode(mark.utf8).indexOf(c) >= 0;
        });
        if (!invisible && c != ' ' && c != '\n' && c != '-' && c != '.')
            text::appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

// A piece of the secret (six characters, or all of a shorter one) still in the text; empty when
// there is none.
inline std::string leakedPiece(const std::string& text, const std::string& secret) {
    const std::string seen = compact(text);
    const std::string value = compact(secret);
    const std::size_t piece = std::min<std::size_t>(6, value.size());
    for (std::size_t at = 0; at + piece <= value.size(); ++at)
        if (const std::string part = value.substr(at, piece); seen.find(part) != std::string::npos)
            return part;
    return {};
}

} // namespace kivro::test
