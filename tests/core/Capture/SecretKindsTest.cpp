// Secret kinds a screen shows every day beyond the basic masks: token shapes with a fixed prefix,
// secrets named in settings and environment files, passwords in addresses and other languages,
// and private keys whose begin line is gone. Every sample is generated, never a real key.
#include "KivroCore/Memory/Capture/Redactor.h"

#include "MaskCase.h"
#include "SecretSamples.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using kivro::Redactor;
using kivro::test::MaskCase;

namespace {

using kivro::test::filler;

const std::string pemBody = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj\n"
                            "MzEfYyjiWA4R4/M2bS1GB4t7NXp98C3SC6dVMvDuictGeurT8jNbvJZHtCSuYEvu\n"
                            "NMoSfm76oqFvAp8Gy0iz5sxjZmSnXyCdPEovGhLa0VzMaQ8s+CLOyS56YyCFGeJZ\n"
                            "Xr2gmZ0=\n";

class SecretKinds : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretKinds, AreMasked) {
    EXPECT_EQ(Redactor::redact(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SecretKinds,
    ::testing::Values(
        // tokens with a fixed prefix
        MaskCase{"github_fine_grained", "GH=github_pat_11ABCDEFG0" + filler(72) + " ok",
                 "GH=[redacted:key] ok"},
        MaskCase{"github_other_forms", "gho_" + filler(36) + " ghs_" + filler(36) + " ghr_" + filler(36),
                 "[redacted:key] [redacted:key] [redacted:key]"},
        MaskCase{"gitlab_personal", "use glpat-" + filler(20) + " now", "use [redacted:key] now"},
        MaskCase{"gitlab_deploy_and_runner", "gldt-" + filler(24) + " glrt-" + filler(20),
                 "[redacted:key] [redacted:key]"},
        MaskCase{"npm", "npm_" + filler(36), "[redacted:key]"},
        MaskCase{"npm_auth_token_line",
                 "//registry.npmjs.org/:_authToken=0f3a2b1c-4d5e-6f70-8192-a3b4c5d6e7f8",
                 "//registry.npmjs.org/:_authToken=[redacted:key]"},
        MaskCase{"model_hub", "HF hf_" + filler(34), "HF [redacted:key]"},
        MaskCase{"mail_sending", "SG." + filler(22) + "." + filler(43) + ".", "[redacted:key]."},
        MaskCase{"oauth_client_secret", "client GOCSPX-" + filler(28), "client [redacted:key]"},
        MaskCase{"restricted_payment_key", "rk_live_" + filler(24), "[redacted:key]"},
        MaskCase{"chat_webhook",
                 "post to https://hooks.slack.com/services/T01ABCDEF23/B04GHIJKL56/" + filler(24),
                 "post to [redacted:key]"},
        MaskCase{"chat_webhook_without_scheme",
                 "hooks.slack.com/workflows/T01ABCDEF23/A04GHIJKL56/" + filler(24) + " ok",
                 "[redacted:key] ok"},
        MaskCase{"chat_bot_token", "bot 7351928406:AA" + filler(33) + " ok", "bot [redacted:key] ok"},
        MaskCase{"chat_bot_address",
                 "GET https://api.example.org/bot73519284:AA" + filler(33, "abcXYZ_-019") + "/getMe",
                 "GET https://api.example.org/bot[redacted:key]/getMe"},
        MaskCase{"cloud_hosting_tokens",
                 "dop_v1_" + filler(64, "0123456789abcdef") + " doo_v1_" + filler(64, "0123456789abcdef") +
                     " dor_v1_" + filler(64, "0123456789abcdef"),
                 "[redacted:key] [redacted:key] [redacted:key]"},
        MaskCase{"shop_admin_tokens",
                 "shpat_" + filler(32, "0123456789abcdef") + ", shpca_" + filler(32, "0123456789ABCDEF") +
                     ", shppa_" + filler(32, "0123456789abcdef") + ", shpss_" +
                     filler(32, "0123456789abcdef"),
                 "[redacted:key], [redacted:key], [redacted:key], [redacted:key]"},
        MaskCase{"voice_chat_webhook",
                 "https://discord.com/api/webhooks/112233445566778899/" +
                     filler(68, "abcdefghijKLMNOP_-0123456789"),
                 "[redacted:key]"},
        // secrets named in settings and environment files
        MaskCase{"env_password", "DB_PASSWORD=hunter2 next", "DB_PASSWORD=[redacted:password] next"},
        MaskCase{"env_passwd_quoted", "export SMTP_PASSWD=\"two words\"",
                 "export SMTP_PASSWD=[redacted:password]"},
        MaskCase{"ini_secret_access_key", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYzEXAMPLE",
                 "aws_secret_access_key = [redacted:key]"},
        MaskCase{"env_token_and_api_key", "SLACK_TOKEN=abc123 OPENAI_API_KEY: k-99x",
                 "SLACK_TOKEN=[redacted:key] OPENAI_API_KEY: [redacted:key]"},
        MaskCase{"yaml_client_secret", "  client_secret: 9f8e7d6c5b4a", "  client_secret: [redacted:key]"},
        MaskCase{
            "json_members", R"({"password": "p@ss \"x\"", "token": "t", "api_key": "k", "name": "Odile"})",
            R"({"password": "[redacted:password]", "token": "[redacted:key]", "api_key": "[redacted:key]", "name": "Odile"})"},
        MaskCase{"basic_auth",
                 "Authorization: Basic dXNlcjpwYXNzd29yZA==", "Authorization: Basic [redacted:password]"},
        MaskCase{"storage_account_key",
                 "AccountName=acct;AccountKey=" + filler(86) + "==;EndpointSuffix=core.windows.net",
                 "AccountName=acct;AccountKey=[redacted:key];EndpointSuffix=core.windows.net"},
        MaskCase{"database_client_option", "mysql -u root -pS3cret! shop",
                 "mysql -u root -p[redacted:password] shop"},
        MaskCase{"password_in_german", "Passwort: geheim123", "Passwort: [redacted:password]"},
        MaskCase{"password_in_french", "Mot de passe : azerty", "Mot de passe : [redacted:password]"},
        MaskCase{"password_in_spanish", "Contrase\u00f1a: hola1234", "Contrase\u00f1a: [redacted:password]"},
        // a password inside an address in running text, as redactURL masks it
        MaskCase{"url_password", "connect postgres://admin:pw0rd@db.internal:5432/app now",
                 "connect postgres://admin:[redacted:password]@db.internal:5432/app now"},
        // private keys
        MaskCase{"pgp_block",
                 "before\n-----BEGIN PGP PRIVATE KEY BLOCK-----\nVersion: 1\n\n" + pemBody +
                     "=njUN\n-----END PGP PRIVATE KEY BLOCK-----\nafter",
                 "before\n[redacted:key]\nafter"},
        MaskCase{"pgp_block_cut", "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\n" + pemBody, "[redacted:key]\n"},
        MaskCase{"begin_line_scrolled_away",
                 "tail of the terminal\n" + pemBody + "-----END PRIVATE KEY-----\n$ ls",
                 "tail of the terminal\n[redacted:key]\n$ ls"},
        MaskCase{"rsa_begin_line_scrolled_away", pemBody + "\n-----END RSA PRIVATE KEY-----",
                 "[redacted:key]"}));

// Secrets run together with the letter or digit before them, as a layout or a copy leaves them.
INSTANTIATE_TEST_SUITE_P(
    GluedToTheWordBefore, SecretKinds,
    ::testing::Values(
        MaskCase{"code_host_token", "Tokenghp_" + filler(36) + " ok", "Token[redacted:key] ok"},
        MaskCase{"code_host_token_after_digit", "v2ghs_" + filler(40), "v2[redacted:key]"},
        MaskCase{"fine_grained", "GHgithub_pat_11ABCDEFG0" + filler(60), "GH[redacted:key]"},
        MaskCase{"code_host_personal", "PATglpat-" + filler(20) + ".", "PAT[redacted:key]."},
        MaskCase{"team_chat_bot", "Chatxoxb-1234-" + filler(24), "Chat[redacted:key]"},
        MaskCase{"team_chat_refresh", "refreshxoxr-" + filler(30), "refresh[redacted:key]"},
        MaskCase{"cloud_access_key", "xAKIA" + filler(16, "ABCDEFGHJKLMNPQRSTUVWXYZ234567") + " id",
                 "x[redacted:key] id"},
        MaskCase{"cloud_session_key", "key7ASIA" + filler(16, "ABCDEFGHJKLMNPQRSTUVWXYZ234567"),
                 "key7[redacted:key]"},
        MaskCase{"ai_key", "KEYsk-" + filler(40), "KEY[redacted:key]"},
        MaskCase{"ai_key_with_kind", "keysk-ant-api03-" + filler(40), "key[redacted:key]"},
        MaskCase{"payment_key", "Paysk_live_" + filler(24), "Pay[redacted:key]"},
        MaskCase{"web_token", "BearereyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NSJ9." + filler(30) + " sent",
                 "Bearer[redacted:token] sent"},
        MaskCase{"chat_bot_token", "Tokenbot7351928406:AA" + filler(33), "Tokenbot[redacted:key]"},
        MaskCase{"cloud_hosting_token", "DOdop_v1_" + filler(64, "0123456789abcdef"), "DO[redacted:key]"},
        MaskCase{"shop_admin_token", "adminshpat_" + filler(32, "0123456789abcdef") + " ok",
                 "admin[redacted:key] ok"}));

// Numbers and addresses run together with words on both sides are masked as when spaced, and only
// they go; a number glued to more digits is a longer number and stays.
INSTANTIATE_TEST_SUITE_P(
    GluedOnBothSides, SecretKinds,
    ::testing::Values(
        MaskCase{"card_grouped", "mykey4622 0519 0118 9731thanks", "mykey[redacted:card]thanks"},
        MaskCase{"card_plain", "Card5555555555554444Exp", "Card[redacted:card]Exp"},
        MaskCase{"card_dashes", "n\u00BA4111-1111-1111-1111\u00E9t\u00E9",
                 "n\u00BA[redacted:card]\u00E9t\u00E9"},
        MaskCase{"bank_account", "ibanDE89 3704 0044 0532 0130 00thanks", "iban[redacted:iban]thanks"},
        MaskCase{"bank_account_plain", "toGB82WEST12345698765432please", "to[redacted:iban]please"},
        MaskCase{"social_security", "ssn078-05-1120thanks", "ssn[redacted:ssn]thanks"},
        MaskCase{"chat_webhook", "urlhttps://hooks.slack.com/services/T01ABCDEF23/B04GHIJKL56/" + filler(24),
                 "url[redacted:key]"},
        MaskCase{"longer_numbers", "id74111111111111111111x and 1078-05-1120 and 078-05-11201",
                 "id74111111111111111111x and 1078-05-1120 and 078-05-11201"}));

// A mask that takes out the last character that shows nothing leaves the text for the masks after
// it as one reading: the token on the line after a begin marker broken by a zero-width space is
// masked too.
TEST(SecretKinds, TokensAfterAMaskThatTookTheLastInvisibleCharacterAreMasked) {
    for (const std::string& token :
         {"glpat-" + filler(20), "npm_" + filler(36), "shpat_" + filler(32, "0123456789abcdef")}) {
        const std::string text = "-----BEGIN PRIVATE KEY----\u200B-\n" + token + "\nlater";
        EXPECT_EQ(Redactor::redact(text), "[redacted:key]\n[redacted:key]\nlater") << token;
    }
}

// Text built to make a web token's mask read on without end (a long run of "eyJ") is masked in one
// pass and kept, not refused; a token at its end is still found.
TEST(SecretKinds, LongRunsOfTokenHeadersAreReadInOnePass) {
    std::string run;
    for (int i = 0; i < 10'000; ++i)
        run += "eyJ";
    EXPECT_EQ(Redactor::redact(run), run);
    EXPECT_EQ(Redactor::redact(run + " x"), run + " x");
    EXPECT_EQ(Redactor::redact(run + "." + run + ". " + run), run + "." + run + ". " + run);
    EXPECT_EQ(Redactor::redact(run + ".eyJzdWIiOiIxMjM0NSJ9." + filler(30) + " sent"),
              "[redacted:token] sent");
}

TEST(SecretKinds, RunningTextPasswordsAreMaskedAsInAddresses) {
    const std::string url = "https://odile:s3cr%40t@mail.example.org/inbox";
    EXPECT_EQ(Redactor::redact("open " + url + " later"), "open " + Redactor::redactURL(url) + " later");
}

// Ordinary lines that look a little like secrets and must come back unchanged.
class OrdinaryLines : public ::testing::TestWithParam<const char*> {};

TEST_P(OrdinaryLines, SurviveUntouched) {
    EXPECT_EQ(Redactor::redact(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OrdinaryLines,
    ::testing::Values(
        "The secret to a good demo is practice, not slides.", "Tokens: 1,204 in, 380 out; max_tokens: 4096",
        "secret: yes, she said, and the token: none",
        "const token = readToken(path); if (token == null) return;", "access_token = request.args.get(\"t\")",
        "password reset links expire after 24 hours", "Total: $1,299.00 incl. VAT, due 2026-09-14 at 10:30",
        "Released v2.14.3-rc1 (build 2024.03.15) on Linux x86_64",
        "commit 9fceb02d0ae598e95dc970b74767f19372d61af8 Merge branch 'fold'",
        "https://example.com/projects/550e8400-e29b-41d4-a716-446655440000/edit",
        "see https://docs.example.com/guide#section-2 for glob-pattern-matching-rules",
        "hf_hub is a folder; sk-learn is a library; npm_config_cache is set",
        "mysql -u root -p shop   (asks for the password)", "ssh git@github.com and mailto:odile@example.org",
        "-----END CERTIFICATE-----", "The SG.2 group meets on Mondays.",
        // words that end in a secret's prefix without its body
        "The task-force met; whisk-eggs-then-fold; the desk-side lamp is on.",
        "Laughs_and_sighs_were heard; ghp_ alone; highs_of_2024 in the report",
        "xoxo, Anna (xoxb- is a prefix we document)", "EASTASIA region is up; KIASIA is a name.",
        "Fields eyJhbGciOiJIUzI1NiJ9 and eyJ.eyJ are base64 of JSON",
        "githubpat is not a token, and neither is glpat- by itself",
        // the new token kinds' prefixes without their bodies, numbers near their shapes
        "Call 555-0142 at 10:30:AA; ticket 12345678:AAB is closed; build 20240315:AAdone",
        "dop_v1_ is a prefix, so are shpat_ and shpss_; shpat_123 is too short",
        "order 4111111111111112x, ref AB12 3456 7890 1234 5678 and part no. 078-05-11200",
        "the hooks.slack.com page and discord.com/api/webhooks/ docs"));

} // namespace
