#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivro {

// A failure of the crypto library itself (it could not start).
class CryptoError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The install's Ed25519 signing key. Its raw form is the 32-byte private seed, the only part
// that is stored; the secret bytes are wiped when the key goes away.
class InstallKey final {
public:
    static constexpr std::size_t kRawSize = 32;
    static constexpr std::size_t kPublicKeySize = 32;
    static constexpr std::size_t kSignatureSize = 64;

    // A new random key. Throws CryptoError.
    static InstallKey generate();
    // The key of a stored raw form; nothing unless it is exactly 32 bytes. Throws CryptoError.
    static std::optional<InstallKey> fromRaw(std::string_view raw);

    InstallKey(const InstallKey&) = default;
    InstallKey& operator=(const InstallKey&) = default;
    ~InstallKey();

    // The 32 private bytes, for the key store only.
    std::string rawRepresentation() const;
    // The 32 raw bytes of the public key.
    std::string publicKey() const;
    // Standard base64 of the public key (44 characters).
    std::string publicKeyBase64() const;
    // The 64-byte detached Ed25519 signature of `message`.
    std::string signature(std::string_view message) const;

private:
    InstallKey() = default;
    void wipe();

    std::array<unsigned char, 32> m_seed{};
    std::array<unsigned char, 64> m_secret{};
    std::array<unsigned char, 32> m_public{};
};

// Starts libsodium once for the process. Throws CryptoError when it cannot start.
void ensureSodium();

} // namespace kivro
