// Secrets as people and programs write them: numbers grouped by other spaces, dots or a line
// break, passwords under their label or after it in other languages, tokens in headers, addresses
// and wrapped lines, recovery phrases. Each is masked alone and inside a long text, and text that
// only looks alike stays. Every value is made up.
#include "KivroCore/Memory/Capture/RecoveryWords.h"
#include "KivroCore/Memory/Capture/Redactor.h"

#include "MaskCase.h"
#include "SecretSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

using kivro::Redactor;
using kivro::test::filler;
using kivro::test::MaskCase;

namespace {

// A notes window around the secret: whole lines before and after it.
const std::string kBefore = "Harbour office notes, Tuesday.\n"
                            "The ferry timetable changes next week; bring the blue folder.\n";
const std::string kAfter = "\nCall Anna about the dinghy before 6 pm.\n"
                           "The north pier stays closed until Friday, 14 March.";

const std::string kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI4ODQyMTEiLCJuYW1lIjoiT2RpbGUifQ." + filler(43);

// The text hard-wrapped at `width` characters, as a terminal or a narrow editor shows it.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += width)
        out += (at ? "\n" : "") + text.substr(at, width);
    return out;
}

class SecretsAsWritten : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretsAsWritten, AreMaskedAloneAndInsideALongText) {
    EXPECT_EQ(Redactor::redact(GetParam().input), GetParam().expected);
    EXPECT_EQ(Redactor::redact(kBefore + GetParam().input + kAfter), kBefore + GetParam().expected + kAfter);
}

INSTANTIATE_TEST_SUITE_P(
    GroupedNumbers, SecretsAsWritten,
    ::testing::Values(
        MaskCase{"card_no_break_spaces", "card 5168\u00A08819\u00A07369\u00A09358 exp 04/29",
                 "card [redacted:card] exp 04/29"},
        MaskCase{"card_narrow_no_break_spaces", "4929\u202F5012\u202F7733\u202F8015", "[redacted:card]"},
        MaskCase{"card_thin_spaces", "6011\u20095472\u20099283\u20094128", "[redacted:card]"},
        MaskCase{"card_figure_spaces", "5168\u20078819\u20077369\u20079358", "[redacted:card]"},
        MaskCase{"card_dots", "Karte 4929.5012.7733.8015 gültig", "Karte [redacted:card] gültig"},
        MaskCase{"card_two_spaces", "6011  5472  9283  4128", "[redacted:card]"},
        MaskCase{"card_over_two_lines", "Card number: 5168 8819\n7369 9358", "Card number: [redacted:card]"},
        MaskCase{"card_fifteen_digits", "amex 3714\u00A0496353\u00A098431", "amex [redacted:card]"},
        MaskCase{"iban_no_break_spaces", "IBAN DE44\u00A05001\u00A00517\u00A05407\u00A03249\u00A031",
                 "IBAN [redacted:iban]"},
        MaskCase{"iban_narrow_no_break_spaces",
                 "IBAN\u00A0: FR14\u202F2004\u202F1010\u202F0505\u202F0001\u202F3M02\u202F606",
                 "IBAN\u00A0: [redacted:iban]"},
        MaskCase{"iban_lower_case_grouped", "iban es91 2100 0418 4502 0005 1332 please",
                 "iban [redacted:iban] please"},
        MaskCase{"iban_lower_case_compact", "nl39rabo0300065264", "[redacted:iban]"},
        MaskCase{"ssn_with_spaces", "SSN 512 47 3391 on file", "SSN [redacted:ssn] on file"}));

INSTANTIATE_TEST_SUITE_P(
    Passwords, SecretsAsWritten,
    ::testing::Values(MaskCase{"value_under_its_label", "Password\nVx7!mQ2#rL9z\nSecurity\nWPA2",
                               "Password\n[redacted:password]\nSecurity\nWPA2"},
                      MaskCase{"value_under_a_longer_label", "Wi-Fi Password:\n  Harbour-Lights-2291",
                               "Wi-Fi Password:\n  [redacted:password]"},
                      MaskCase{"passphrase_after_label", "Wi-Fi password: correct horse battery staple 42",
                               "Wi-Fi password: [redacted:password]"},
                      MaskCase{"passphrase_ends_where_the_line_goes_on",
                               "staging password: blue tide rising (rotate after the demo)",
                               "staging password: [redacted:password] (rotate after the demo)"},
                      MaskCase{"full_width_colon", "Password\uFF1AFjord88north",
                               "Password\uFF1A[redacted:password]"},
                      MaskCase{"portuguese", "senha: SnQx786TkVYCM7", "senha: [redacted:password]"},
                      MaskCase{"russian", "\u043F\u0430\u0440\u043E\u043B\u044C: Zx81mqWe77",
                               "\u043F\u0430\u0440\u043E\u043B\u044C: [redacted:password]"},
                      MaskCase{"chinese", "Wi-Fi\u5BC6\u7801\uFF1ALan7Tide29",
                               "Wi-Fi\u5BC6\u7801\uFF1A[redacted:password]"},
                      MaskCase{"japanese", "\u30D1\u30B9\u30EF\u30FC\u30C9: kagi-7734",
                               "\u30D1\u30B9\u30EF\u30FC\u30C9: [redacted:password]"},
                      MaskCase{"dutch", "wachtwoord: Fiets2024!", "wachtwoord: [redacted:password]"},
                      MaskCase{"polish", "has\u0142o: Kot123zielony", "has\u0142o: [redacted:password]"},
                      MaskCase{"turkish", "\u015Fifre: Deniz42mavi", "\u015Fifre: [redacted:password]"},
                      MaskCase{"russian_under_its_label", "\u041F\u0430\u0440\u043E\u043B\u044C\nqW3-lake-9",
                               "\u041F\u0430\u0440\u043E\u043B\u044C\n[redacted:password]"}));

INSTANTIATE_TEST_SUITE_P(
    Tokens, SecretsAsWritten,
    ::testing::Values(
        MaskCase{"bearer_in_a_curl_line",
                 "curl -H 'Authorization: Bearer q7Tz2Lm9Xc4Vb8Nw1Rk5' https://api.example.org/v1/items",
                 "curl -H 'Authorization: Bearer [redacted:token]' https://api.example.org/v1/items"},
        MaskCase{"bearer_in_an_http_log", "> authorization: bearer 9f8e7d6c5b4a39281706f5e4d3c2b1a0",
                 "> authorization: bearer [redacted:token]"},
        MaskCase{"address_password_holding_at_signs",
                 "mongodb+srv://admin:pa@ssw0rdXy@cluster0.abcde.mongodb.net/shop?retryWrites=true",
                 "mongodb+srv://admin:[redacted:password]@cluster0.abcde.mongodb.net/shop?retryWrites=true"},
        MaskCase{"cloud_secret_key_under_its_name",
                 "AWS Secret Access Key\npTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa+\nShow",
                 "AWS Secret Access Key\n[redacted:key]\nShow"},
        MaskCase{"cloud_secret_key_after_its_name",
                 "AWS Secret Access Key: pTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa+",
                 "AWS Secret Access Key: [redacted:key]"},
        MaskCase{"cloud_key_pair_file",
                 "Access key ID,Secret access key\nAKIA" + filler(16, "ABCDEFGHJKLMNPQRSTUVWXYZ234567") +
                     ",pTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa+",
                 "Access key ID,Secret access key\n[redacted:key],[redacted:key]"},
        MaskCase{"webhook_signing_secret", "STRIPE_WEBHOOK whsec_" + filler(32) + " ok",
                 "STRIPE_WEBHOOK [redacted:key] ok"},
        MaskCase{"code_host_token_wrapped", "$ echo $TOKEN\n" + wrapped("ghp_" + filler(36), 22) + "\n$ ls",
                 "$ echo $TOKEN\n[redacted:key]\n$ ls"},
        MaskCase{"fine_grained_token_wrapped_twice", wrapped("github_pat_11ABCDEFG0" + filler(72), 40),
                 "[redacted:key]"},
        MaskCase{"web_token_wrapped", wrapped("token: " + kJwt, 40), "token: [redacted:token]"}));

INSTANTIATE_TEST_SUITE_P(
    RecoveryPhrases, SecretsAsWritten,
    ::testing::Values(
        MaskCase{
            "after_a_label",
            "Recovery phrase: legal winner thank year wave sausage worth useful legal winner thank yellow",
            "Recovery phrase: [redacted:key]"},
        MaskCase{"under_a_label",
                 "Seed phrase\nvessel ladder alter error federal sibling chat ability sun "
                 "glass valve picture",
                 "Seed phrase\n[redacted:key]"},
        MaskCase{"alone_on_its_line",
                 "turtle front uncle idea crush write shrug there lottery flower risk shell",
                 "[redacted:key]"},
        MaskCase{"numbered_grid",
                 "1. board 2. flee 3. heavy\n4. tunnel 5. powder 6. denial\n7. science 8. ski 9. answer\n"
                 "10. betray 11. cargo 12. cat",
                 "1. [redacted:key]"},
        MaskCase{
            "twenty_four_words_one_a_line",
            "hamster\ndiagram\nprivate\ndutch\ncause\ndelay\nprivate\nmeat\nslide\ntoddler\nrazor\nbook\n"
            "happy\nfancy\ngospel\ntennis\nmaple\ndilemma\nloan\nword\nshrug\ninflict\ndelay\nlength",
            "[redacted:key]"}));

// Each language's word for a password before a colon: the value goes, the word stays.
TEST(SecretsAsWritten, PasswordsAreMaskedAfterTheirLabelInTheLanguagesMostUsedOnTheWeb) {
    const std::vector<std::string> labels{
        "Password",
        "Contrase\u00F1a",
        "Passwort",
        "Mot de passe",
        "Senha",
        "\u041F\u0430\u0440\u043E\u043B\u044C",
        "Password",
        "Wachtwoord",
        "Has\u0142o",
        "\u015Eifre",
        "\u5BC6\u7801",
        "\u5BC6\u78BC",
        "\u30D1\u30B9\u30EF\u30FC\u30C9",
        "\uBE44\uBC00\uBC88\uD638",
        "M\u1EADt kh\u1EA9u",
        "Kata sandi",
        "Heslo",
        "L\u00F6senord",
        "Adgangskode",
        "Passord",
        "Salasana",
        "Jelsz\u00F3",
        "Parol\u0103",
        "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2 \u03C0\u03C1\u03CC\u03C3\u03B2\u03B1\u03C3\u03B7\u03C2",
        "\u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631",
        "\u0631\u0645\u0632 \u0639\u0628\u0648\u0631",
        "\u05E1\u05D9\u05E1\u05DE\u05D4",
        "\u092A\u093E\u0938\u0935\u0930\u094D\u0921",
        "\u0E23\u0E2B\u0E31\u0E2A\u0E1C\u0E48\u0E32\u0E19",
        "Palavra-passe"};
    for (const auto& label : labels) {
        for (const std::string colon : {": ", "\uFF1A", " : "}) {
            EXPECT_EQ(Redactor::redact(label + colon + "Mq7-harbour-22"),
                      label + colon + "[redacted:password]")
                << label << colon;
            EXPECT_EQ(Redactor::redact(label + colon + "Mq7-harbour-22\nNext line"),
                      label + colon + "[redacted:password]\nNext line")
                << label << colon;
        }
    }
}

// A token already whole at the end of its line keeps the next line's first word out of its mask.
TEST(SecretsAsWritten, AWholeTokenAtALineEndTakesNothingFromTheNextLine) {
    EXPECT_EQ(Redactor::redact("ghp_" + filler(36) + "\nThanksAgainForTheQuickReply"),
              "[redacted:key]\nThanksAgainForTheQuickReply");
    EXPECT_EQ(Redactor::redact("ghp_" + filler(20) + "\n" + filler(16) + "\nThanksAgainForTheQuickReply"),
              "[redacted:key]\nThanksAgainForTheQuickReply");
    EXPECT_EQ(Redactor::redact("ghp_" + filler(20) + "\n" + filler(16) + "\nThanks"),
              "[redacted:key]\nThanks");
}

// Text that only looks like a secret comes back as it was.
class LookAlikes : public ::testing::TestWithParam<const char*> {};

TEST_P(LookAlikes, StayUnchanged) {
    EXPECT_EQ(Redactor::redact(GetParam()), GetParam());
    EXPECT_EQ(Redactor::redact(kBefore + GetParam() + kAfter), kBefore + GetParam() + kAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LookAlikes,
    ::testing::Values("Password must be at least 12 characters", "Forgot your password?",
                      "Password\nForgot your password?", "Password\nSign in",
                      "Forgot password\nCreate an account",
                      "Password\nUse at least eight characters with a number and a symbol.",
                      "Due 12.03.2027, version 2.14.0.7, build 2024.0315.1234",
                      "Call +44 20 7946 0958 or +1 415 555 0132, or 030 12345678",
                      "Phones:\n020 7946 0958\n020 7946 0959\n020 7946 0960\n020 7946 0961",
                      "Servers 192.168.10.25 192.168.10.26 10.0.0.1 and 172.16.254.1",
                      "Pi is 3.14159265358979 roughly", "The IBAN field is required",
                      "iban: enter it without spaces", "See https://example.com/login?next=/home",
                      "ssh deploy@build.example.org:/srv/app and https://docs.example.org/a@b",
                      "The bearer of this letter is welcome; Bearer YOUR_ACCESS_TOKEN goes here",
                      "Order 466 26 45361 and room 912 45 6789", "The secret access key is shown only once",
                      "Our products and services are about time and action for this world",
                      "abandon ability able about above absent absorb abstract absurd abuse access",
                      "Passwords: 3 saved", "Seed phrase: write it down on paper",
                      "whsec_ is the prefix of signing secrets", "Password:\nShow", "Seed phrase: 1. 2. 3."));

TEST(RecoveryWords, AreThePublishedListOf2048SortedWords) {
    const auto words = kivro::recoveryWords();
    ASSERT_EQ(words.size(), 2048u);
    EXPECT_TRUE(std::ranges::is_sorted(words));
    EXPECT_EQ(std::ranges::adjacent_find(words), words.end());
    EXPECT_EQ(words.front(), "abandon");
    EXPECT_EQ(words.back(), "zoo");
    // Words whose places the standard's own test phrases fix.
    EXPECT_EQ(words[3], "about");
    EXPECT_EQ(words[1000], "laptop");
    EXPECT_EQ(words[2046], "zone");
    // Every word is known by its first four letters.
    std::vector<std::string_view> prefixes;
    for (auto word : words)
        prefixes.push_back(word.substr(0, 4));
    std::ranges::sort(prefixes);
    EXPECT_EQ(std::ranges::adjacent_find(prefixes), prefixes.end());
    EXPECT_TRUE(kivro::isRecoveryWord("zebra"));
    EXPECT_FALSE(kivro::isRecoveryWord("zebras"));
}

} // namespace
