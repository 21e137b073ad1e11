#include "KivroCore/AI/InstallKey.h"

#include "KivroCore/Text/Base64.h"

#include <sodium.h>

#include <mutex>

namespace kivro {

void ensureSodium() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        throw CryptoError("The crypto library could not start.");
}

InstallKey InstallKey::generate() {
    ensureSodium();
    InstallKey key;
    randombytes_buf(key.m_seed.data(), key.m_seed.size());
    crypto_sign_seed_keypair(key.m_public.data(), key.m_secret.data(), key.m_seed.data());
    return key;
}

std::optional<InstallKey> InstallKey::fromRaw(std::string_view raw) {
    if (raw.size() != kRawSize)
        return std::nullopt;
    ensureSodium();
    InstallKey key;
    std::copy(raw.begin(), raw.end(), reinterpret_cast<char*>(key.m_seed.data()));
    crypto_sign_seed_keypair(key.m_public.data(), key.m_secret.data(), key.m_seed.data());
    return key;
}

InstallKey::~InstallKey() {
    wipe();
}

void InstallKey::wipe() {
    sodium_memzero(m_seed.data(), m_seed.size());
    sodium_memzero(m_secret.data(), m_secret.size());
}

std::string InstallKey::rawRepresentation() const {
    return std::string(reinterpret_cast<const char*>(m_seed.data()), m_seed.size());
}

std::string InstallKey::publicKey() const {
    return std::string(reinterpret_cast<const char*>(m_public.data()), m_public.size());
}

std::string InstallKey::publicKeyBase64() const {
    return text::base64Encode(publicKey());
}

std::string InstallKey::signature(std::string_view message) const {
    std::string out(kSignatureSize, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         m_secret.data());
    return out;
}

} // namespace kivro
