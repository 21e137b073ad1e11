#include "KivroCore/Updates/UpdateFeed.h"
#include "SigningKeyPair.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

using namespace kivro;
using namespace kivro::updates;

TEST(UpdateFeed, VersionTextNamesTheBuildOnlyWhenItDiffers) {
    EXPECT_EQ(versionString("1.4", "1.4"), "1.4");
    EXPECT_EQ(versionString("1.4", "57"), "1.4 (57)");
    EXPECT_EQ(versionString(std::nullopt, std::nullopt), "?");
    EXPECT_EQ(versionString("1.4", std::nullopt), "1.4 (?)");
}

TEST(UpdateFeed, DottedNumbersAcceptOnlyDigitsBetweenDots) {
    EXPECT_EQ(dottedNumbers("1.4.2"), (std::vector<std::uint64_t>{1, 4, 2}));
    EXPECT_EQ(dottedNumbers("57"), (std::vector<std::uint64_t>{57}));
    for (const char* bad : {"", "1.4.x", "1..2", ".1", "1.", "-1", "1.4 ", "99999999999999999999999"})
        EXPECT_FALSE(dottedNumbers(bad)) << bad;
}

TEST(UpdateFeed, NewerComparesVersionsThenBuilds) {
    struct Case {
        const char* version;
        const char* build;
        const char* running;
        const char* runningBuild;
        bool newer;
    };
    const Case cases[] = {
        {"1.5", "1", "1.4", "57", true},   {"1.4", "1", "1.4.1", "1", false},
        {"1.10", "1", "1.9", "1", true},   {"1.4.0", "58", "1.4", "57", true},
        {"1.4", "57", "1.4", "57", false}, {"1.4", "58", "1.4", "", false}, // our build unknown
        {"2.0", "1", "dev", "", true},     {"1.3.9", "99", "1.4", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewer({c.version, c.build, "https://x"}, c.running, c.runningBuild), c.newer)
            << c.version << " (" << c.build << ") vs " << c.running << " (" << c.runningBuild << ")";
}

TEST(UpdateFeed, ReadsOnlyASignedWellFormedFeed) {
    const test::SigningKeyPair maker;
    const test::SigningKeyPair stranger;
    const std::string good = R"({"version":"1.5","build":"60","url":"https://nelu.com/kivro"})";
    ASSERT_EQ(readFeed(good, maker.sign(good) + "\n", maker.publicKey),
              (Release{"1.5", "60", "https://nelu.com/kivro"}));
    EXPECT_FALSE(readFeed(good, stranger.sign(good), maker.publicKey));
    EXPECT_FALSE(readFeed(good + " ", maker.sign(good), maker.publicKey));
    EXPECT_FALSE(readFeed(good, "not base64!", maker.publicKey));
    EXPECT_FALSE(readFeed(good, "", maker.publicKey));

    // Signed by the maker but not a feed we act on.
    for (std::string body :
         {std::string(R"(["1.5"])"), std::string(R"({"version":1.5,"build":"60","url":"https://a"})"),
          std::string(R"({"version":"1.4.x","build":"60","url":"https://a"})"),
          std::string(R"({"version":"1.5","build":"60","url":"http://a"})"),
          std::string(R"({"version":"1.5","build":"60","url":"javascript:x"})"),
          std::string(R"({"version":"1.5","url":"https://a"})"), std::string("{"),
          std::string(kMaxReplyBytes + 1, ' ')})
        EXPECT_FALSE(readFeed(body, maker.sign(body), maker.publicKey)) << body.substr(0, 60);
}

TEST(UpdateFeed, PublicKeyMustBe32BytesOfBase64) {
    const test::SigningKeyPair maker;
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, maker.publicKey.data(), 32, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_EQ(publicKeyFromBase64(text), maker.publicKey);
    EXPECT_FALSE(publicKeyFromBase64("AAAA"));
    EXPECT_FALSE(publicKeyFromBase64("not a key"));
}

TEST(UpdateFeed, MediaRemoteIsReadOnlyFromABooleanMember) {
    EXPECT_EQ(readMediaRemote(R"({"mediaRemote": false})"), false);
    EXPECT_EQ(readMediaRemote(R"({"mediaRemote": true, "other": 1})"), true);
    for (const char* bad : {R"([{"mediaRemote": false}])", R"({"mediaRemote": "false"})",
                            R"({"mediaRemote": 0})", R"({})", "", "null", R"({"mediaRemote": false)"})
        EXPECT_FALSE(readMediaRemote(bad)) << bad;
    EXPECT_FALSE(readMediaRemote(R"({"mediaRemote": false})" + std::string(kMaxReplyBytes, ' ')));
}
