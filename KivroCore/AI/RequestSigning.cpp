#include "KivroCore/AI/RequestSigning.h"

#include "KivroCore/Text/Base64.h"

#include <sodium.h>

#include <array>

namespace kivro::RequestSigning {

std::string sha256Hex(std::string_view bytes) {
    ensureSodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string canonical(std::string_view method, std::string_view path, std::int64_t timestamp,
                      std::string_view body) {
    std::string out;
    for (char c : method)
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    out += '\n';
    out += path;
    out += '\n';
    out += std::to_string(timestamp);
    out += '\n';
    out += sha256Hex(body);
    return out;
}

std::string sign(const InstallKey& key, std::string_view method, std::string_view path,
                 std::int64_t timestamp, std::string_view body) {
    return text::base64Encode(key.signature(canonical(method, path, timestamp, body)));
}

} // namespace kivro::RequestSigning
