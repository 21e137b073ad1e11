// Made-up secrets of every kind the masks know, the characters that show nothing which chat apps
// and web editors put into text, and the check that no piece of a secret is left in text.
#pragma once

#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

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
    std::string before;     // the words that name the secret, when its mask needs them
    std::string value;      // what must not be stored
    bool prefixed;          // a token with a fixed prefix, masked also when glued to a word
    bool toLineEnd = false; // the value runs to the end of its line (a passphrase after its label)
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
        {"password", "password: ", "Gl4cier!Tr0ut", false, true},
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

// Secrets as people and programs write them, each shown as the lines of a window (a label, a
// field, a line of a terminal), with the value that must not be stored.
struct WrittenSecret {
    const char* name;
    std::vector<std::string> lines;
    std::string value;
};

inline const std::vector<WrittenSecret>& writtenSecrets() {
    static const std::vector<WrittenSecret> all{
        {"card_no_break_spaces", {"Card 5168\u00A08819\u00A07369\u00A09358"}, "5168881973699358"},
        {"card_over_two_lines", {"Card number: 4929 5012", "7733 8015"}, "4929501277338015"},
        {"iban_narrow_spaces",
         {"IBAN FR14\u202F2004\u202F1010\u202F0505\u202F0001\u202F3M02\u202F606"},
         "FR1420041010050500013M02606"},
        {"iban_lower_case", {"iban es91 2100 0418 4502 0005 1332"}, "es9121000418450200051332"},
        {"ssn_with_spaces", {"SSN 512 47 3391"}, "512 47 3391"},
        {"password_under_its_label", {"Password", "Vx7!mQ2#rL9z"}, "Vx7!mQ2#rL9z"},
        {"passphrase",
         {"Wi-Fi password: correct horse battery staple 42"},
         "correct horse battery staple 42"},
        {"password_in_portuguese", {"senha: SnQx786TkVYCM7"}, "SnQx786TkVYCM7"},
        {"password_in_chinese", {"\u5BC6\u7801\uFF1ALan7Tide29"}, "Lan7Tide29"},
        {"bearer_token",
         {"curl -H 'Authorization: Bearer q7Tz2Lm9Xc4Vb8Nw1Rk5' https://api.example.org/v1/items"},
         "q7Tz2Lm9Xc4Vb8Nw1Rk5"},
        {"address_password_with_at",
         {"mongodb+srv://admin:pa@ssw0rdXy@cluster0.abcde.mongodb.net/shop"},
         "pa@ssw0rdXy"},
        {"cloud_secret_key",
         {"AWS Secret Access Key", "pTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa+"},
         "pTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa+"},
        {"webhook_signing_secret",
         {"whsec_" + filler(32, "Kp4Wq8Zr2Ty6Ux0Vm3Nb7")},
         "whsec_" + filler(32, "Kp4Wq8Zr2Ty6Ux0Vm3Nb7")},
        {"wrapped_code_host_token",
         {"ghp_" + filler(18, "Hs5Jd9Lf2Gk8Pz"), filler(18, "Rw3Ye7Ti1Oq6")},
         "ghp_" + filler(18, "Hs5Jd9Lf2Gk8Pz") + filler(18, "Rw3Ye7Ti1Oq6")},
        {"recovery_phrase",
         {"Recovery phrase:", "turtle front uncle idea crush write shrug there lottery flower risk shell"},
         "turtle front uncle idea crush write shrug there lottery flower risk shell"},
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
// spaces of any width, line breaks and signs that group a secret's characters.
inline std::string compact(const std::string& text) {
    std::string out;
    const icu::UnicodeString u = text::toUnicode(text);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        const bool invisible = std::ranges::any_of(invisibleCharacters(), [&](const auto& mark) {
            return text::toUnicode(mark.utf8).indexOf(c) >= 0;
        });
        if (!invisible && !u_isUWhiteSpace(c) && c != '-' && c != '.')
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
