#include "KivroCore/AI/RequestSigning.h"

#include "KivroCore/Text/Base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace kivro;

namespace {

constexpr const char* kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string fromHex(std::string_view hex) {
    std::string out(hex.size() / 2, '\0');
    sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(), nullptr,
                   nullptr, nullptr);
    return out;
}

bool verifies(const std::string& publicKey, const std::string& signatureBase64, const std::string& message) {
    auto signature = text::base64Decode(signatureBase64);
    return signature && signature->size() == 64 &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

} // namespace

TEST(RequestSigning, CanonicalTextOfAQuotaRequest) {
    EXPECT_EQ(RequestSigning::canonical("GET", "/v1/quota", 1765866005, ""),
              std::string("GET\n/v1/quota\n1765866005\n") + kEmptySha256);
    EXPECT_EQ(RequestSigning::canonical("post", "/v1/chat", 7, "abc"),
              "POST\n/v1/chat\n7\nba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RequestSigning, SignatureVerifiesOverExactlyTheCanonicalBytes) {
    const InstallKey key = InstallKey::generate();
    const std::string body = R"({"text":"Grüße"})";
    const std::string signature = RequestSigning::sign(key, "post", "/v1/write", 1765866005, body);
    EXPECT_EQ(signature.size(), 88u);
    EXPECT_EQ(key.publicKeyBase64().size(), 44u);

    auto publicKey = text::base64Decode(key.publicKeyBase64());
    ASSERT_TRUE(publicKey);
    EXPECT_TRUE(
        verifies(*publicKey, signature, RequestSigning::canonical("POST", "/v1/write", 1765866005, body)));
    EXPECT_FALSE(verifies(*publicKey, signature,
                          RequestSigning::canonical("POST", "/api/v1/write", 1765866005, body)));
    EXPECT_FALSE(
        verifies(*publicKey, signature, RequestSigning::canonical("POST", "/v1/write", 1765866006, body)));
    EXPECT_FALSE(verifies(*publicKey, signature,
                          RequestSigning::canonical("POST", "/v1/write", 1765866005, body + " ")));
}

TEST(InstallKey, MatchesTheStandardTestVector) {
    // RFC 8032, section 7.1, test 1.
    auto key =
        InstallKey::fromRaw(fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    EXPECT_EQ(key->signature(""),
              fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a"
                      "33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
}

TEST(InstallKey, RawFormRoundTripsAndOnlyThirtyTwoBytesAreAKey) {
    const InstallKey key = InstallKey::generate();
    auto again = InstallKey::fromRaw(key.rawRepresentation());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->publicKey(), key.publicKey());
    EXPECT_NE(InstallKey::generate().publicKey(), key.publicKey());
    EXPECT_FALSE(InstallKey::fromRaw(""));
    EXPECT_FALSE(InstallKey::fromRaw(std::string(31, 'k')));
    EXPECT_FALSE(InstallKey::fromRaw(std::string(33, 'k')));
    EXPECT_FALSE(InstallKey::fromRaw(std::string(64, 'k')));
}
