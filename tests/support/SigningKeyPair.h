#pragma once

// A fresh Ed25519 key pair standing in for the maker's, signing feeds the way the release tool
// does: a detached signature in standard base64.
#include "KivroCore/Updates/UpdateFeed.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace kivro::test {

struct SigningKeyPair {
    updates::PublicKey publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    SigningKeyPair() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }
    std::string sign(std::string_view body) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(body.data()),
                             body.size(), secretKey.data());
        char out[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(out, sizeof out, signature, sizeof signature, sodium_base64_VARIANT_ORIGINAL);
        return out;
    }
};

} // namespace kivro::test
