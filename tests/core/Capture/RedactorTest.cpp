#include "KivroCore/Memory/Capture/Redactor.h"

#include "MaskCase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using kivro::Redactor;
using kivro::test::MaskCase;

namespace {

class RedactorMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RedactorMasks, MasksExactlyTheSecret) {
    EXPECT_EQ(Redactor::redact(GetParam().input), GetParam().expected);
}

const std::string kJwt = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
                         "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";

INSTANTIATE_TEST_SUITE_P(
    Kinds, RedactorMasks,
    ::testing::Values(
        // 1 token
        MaskCase{"jwt_mid_line", "Authorization: Bearer " + kJwt + " (expires soon)",
                 "Authorization: Bearer [redacted:token] (expires soon)"},
        MaskCase{"jwt_too_short_kept", "eyJhbGc.eyJzdWI.abc", "eyJhbGc.eyJzdWI.abc"},
        // 2 keys
        MaskCase{"stripe_live", "STRIPE=sk_live_51HqLyjWDarjtT1zdp7dc9x", "STRIPE=[redacted:key]"},
        MaskCase{"stripe_publishable_test", "pk_test_TYooMQauvdEDq54NiTphI7jx ok", "[redacted:key] ok"},
        MaskCase{"openai_project", "key sk-proj-Ab3dEf5hIj7lMn9pQr1tUv3xYz5AbCd end",
                 "key [redacted:key] end"},
        MaskCase{"anthropic", "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUv", "[redacted:key]"},
        MaskCase{"openai_legacy", "sk-" + std::string(48, 'a') + "1", "[redacted:key]"},
        MaskCase{"aws_access_key", "aws_access_key_id = AKIAIOSFODNN7EXAMPLE",
                 "aws_access_key_id = [redacted:key]"},
        MaskCase{"github_token", "token ghp_" + std::string(36, 'x') + " here", "token [redacted:key] here"},
        MaskCase{"slack_bot_token", "xoxb-123456789012-abcdefABCDEF", "[redacted:key]"},
        MaskCase{"google_api_key", "AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI", "[redacted:key]"},
        MaskCase{"sk_short_kept", "sk-abc and task-list and pk_live_short",
                 "sk-abc and task-list and pk_live_short"},
        MaskCase{"aws_wrong_length_kept", "AKIAIOSFODNN7EXAMPLE1", "AKIAIOSFODNN7EXAMPLE1"},
        // 3 password
        MaskCase{"password_colon", "Password: hunter2, next", "Password: [redacted:password], next"},
        MaskCase{"password_equals_no_space", "PASSWORD=s3cr3t!", "PASSWORD=[redacted:password]"},
        MaskCase{"passwd_and_pwd", "passwd = abc pwd:xyz",
                 "passwd = [redacted:password] pwd:[redacted:password]"},
        MaskCase{"passcode", "passcode: 9911", "passcode: [redacted:password]"},
        MaskCase{"password_is", "Your new password is Gl4cier!Tr0ut#2291 today",
                 "Your new password is [redacted:password] today"},
        MaskCase{"password_without_separator_kept", "forgot password? reset it", "forgot password? reset it"},
        // 4 card security code
        MaskCase{"cvv", "CVV: 123", "CVV: [redacted:cvv]"},
        MaskCase{"security_code_phrase", "security code is 4821", "security code is [redacted:cvv]"},
        MaskCase{"cvc_two_digits_kept", "cvc 12", "cvc 12"},
        // 5 one-time code
        MaskCase{"verification_code", "Your verification code is 482913.",
                 "Your verification code is [redacted:otp]."},
        MaskCase{"otp_word", "OTP 5521 valid 5 min", "OTP [redacted:otp] valid 5 min"},
        MaskCase{"pin", "PIN: 4711", "PIN: [redacted:otp]"},
        MaskCase{"code_three_digits_kept", "code 123 and code 12", "code 123 and code 12"},
        // 6 bank account
        MaskCase{"iban_grouped", "IBAN GB82 WEST 1234 5698 7654 32 thanks", "IBAN [redacted:iban] thanks"},
        MaskCase{"iban_compact", "DE89370400440532013000", "[redacted:iban]"},
        MaskCase{"iban_bad_checksum_kept", "IBAN GB82 WEST 1234 5698 7654 31",
                 "IBAN GB82 WEST 1234 5698 7654 31"},
        // 7 payment card
        MaskCase{"card_spaced", "card 4111 1111 1111 1111 exp", "card [redacted:card] exp"},
        MaskCase{"card_hyphens", "5500-0000-0000-0004", "[redacted:card]"},
        MaskCase{"card_compact", "4242424242424242", "[redacted:card]"},
        MaskCase{"card_luhn_fails_kept", "4111 1111 1111 1112", "4111 1111 1111 1112"},
        MaskCase{"card_all_same_kept", "4444 4444 4444 4444", "4444 4444 4444 4444"},
        // 8 US social security number
        MaskCase{"ssn", "SSN 123-45-6789.", "SSN [redacted:ssn]."},
        MaskCase{"ssn_shape_wrong_kept", "1234-56-789", "1234-56-789"},
        // 9 twelve-digit identity number
        MaskCase{"id_number", "Aadhaar 2345 6789 0123 ok", "Aadhaar [redacted:id] ok"},
        MaskCase{"id_first_digit_one_kept", "1345 6789 0123", "1345 6789 0123"},
        MaskCase{"id_followed_by_digits_kept", "2345 6789 0123 45", "2345 6789 0123 45"},
        MaskCase{"id_after_four_capitals_kept", "WEST 2345 6789 0123", "WEST 2345 6789 0123"},
        // nothing to mask
        MaskCase{"empty", "", ""},
        MaskCase{"plain_text", "Lunch at 12:30 with Anna, room 4, call 555-0100.",
                 "Lunch at 12:30 with Anna, room 4, call 555-0100."}));

TEST(Redactor, IbanAndLuhnChecks) {
    EXPECT_TRUE(Redactor::isValidIBAN("GB82 WEST 1234 5698 7654 32"));
    EXPECT_TRUE(Redactor::isValidIBAN("gb82west12345698765432")) << "upper-cased before the check";
    EXPECT_FALSE(Redactor::isValidIBAN("GB82 WEST 1234 5698 7654 33"));
    EXPECT_FALSE(Redactor::isValidIBAN("GB82 WEST 12")) << "too short";
    EXPECT_FALSE(Redactor::isValidIBAN("GB82-WEST-1234-5698-7654-32")) << "hyphens are not spaces";
    EXPECT_FALSE(Redactor::isValidIBAN(std::string(35, '1')));

    EXPECT_TRUE(Redactor::luhn("4111-1111-1111-1111"));
    EXPECT_TRUE(Redactor::luhn("378282246310005")) << "15 digits";
    EXPECT_FALSE(Redactor::luhn("4111111111111112"));
    EXPECT_FALSE(Redactor::luhn("0000000000000")) << "all the same digit";
    EXPECT_FALSE(Redactor::luhn("411111111111")) << "12 digits";
    EXPECT_FALSE(Redactor::luhn("41111111111111111111")) << "20 digits";
}

TEST(Redactor, KindsApplyInOrderSoACardIsNotTakenForAnId) {
    // Three groups of four digits would also be an identity number; the card mask runs first.
    EXPECT_EQ(Redactor::redact("4111 1111 1111 1111"), "[redacted:card]");
    // The password mask keeps keyword and separator, also across a line break.
    EXPECT_EQ(Redactor::redact("password:\n  hunter2"), "password:\n  [redacted:password]");
}

TEST(Redactor, WindowTitlesAreMaskedLikeText) {
    EXPECT_EQ(Redactor::redact("Your code is 884211 - Mail"), "Your code is [redacted:otp] - Mail");
    EXPECT_EQ(Redactor::redact("\xE2\x80\x8EReset \xE2\x80\x94 token " + kJwt),
              "\xE2\x80\x8EReset \xE2\x80\x94 token [redacted:token]");
}

struct UrlCase {
    const char* name;
    const char* input;
    const char* expected;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class RedactorUrls : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RedactorUrls, MasksSecretValuesAndKeepsTheRest) {
    EXPECT_EQ(Redactor::redactURL(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RedactorUrls,
    ::testing::Values(
        UrlCase{"plain_kept", "https://www.example.com/docs/page?id=42&lang=en#intro",
                "https://www.example.com/docs/page?id=42&lang=en#intro"},
        UrlCase{"oauth_code_and_state", "https://app.example.com/callback?code=4%2F0AeanS0b&state=xyz",
                "https://app.example.com/callback?code=[redacted:token]&state=xyz"},
        UrlCase{"fragment_tokens",
                "https://app.example.com/cb#access_token=ya29.a0AfH6SMBx&token_type=Bearer&expires_in=3599",
                "https://app.example.com/cb#access_token=[redacted:token]&token_type=Bearer&expires_in=3599"},
        UrlCase{"signed_url",
                "https://bucket.s3.amazonaws.com/f.pdf?X-Amz-Signature=ab12cd&X-Amz-Expires=300",
                "https://bucket.s3.amazonaws.com/f.pdf?X-Amz-Signature=[redacted:token]&X-Amz-Expires=300"},
        UrlCase{"password_parameter", "http://router.local/login?user=admin&password=hunter2",
                "http://router.local/login?user=admin&password=[redacted:password]"},
        UrlCase{"token_like_value", "https://example.com/reset?t=Qm9vazFfc2VjcmV0X3Rva2VuXzEyMzQ1Ng",
                "https://example.com/reset?t=[redacted:token]"},
        UrlCase{"search_words_kept", "https://www.google.com/search?q=how+to+fix+error+404+in+nginx+config",
                "https://www.google.com/search?q=how+to+fix+error+404+in+nginx+config"},
        UrlCase{"user_password", "https://ann:s3cret@git.example.com/repo.git",
                "https://ann:[redacted:password]@git.example.com/repo.git"},
        UrlCase{"jwt_in_path",
                "https://example.com/verify/eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefghijkl",
                "https://example.com/verify/[redacted:token]"},
        UrlCase{"card_in_value", "https://shop.example.com/pay?note=4111111111111111",
                "https://shop.example.com/pay?note=[redacted:card]"},
        UrlCase{"not_a_url_masked_as_text", "password: hunter2", "password: [redacted:password]"}));

} // namespace
