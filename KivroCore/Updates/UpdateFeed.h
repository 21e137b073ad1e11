#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::updates {

// Replies larger than this are not read: the feed and the flags file are a few dozen bytes.
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

using PublicKey = std::array<unsigned char, 32>;

// One release as the signed feed "version.json" announces it.
struct Release {
    std::string version; // dotted numbers, "1.4.2"
    std::string build;   // dotted numbers too, usually one ("57")
    std::string url;     // https page where the release is got

    bool operator==(const Release&) const = default;
};

// "1.4" → {1, 4}; nothing for an empty text, a part that is not all digits ("1.4.x", "1..2",
// "-1"), or a part too large for 64 bits.
std::optional<std::vector<std::uint64_t>> dottedNumbers(std::string_view text);

// Compares two dotted-number lists, a missing part counting as 0 ("1.4" equals "1.4.0").
int compareDotted(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// The running app's version text: the short version, and the build in parentheses when it
// differs ("1.4", "1.4 (57)"); a missing value reads "?", and both missing give "?".
std::string versionString(std::optional<std::string_view> shortVersion,
                          std::optional<std::string_view> build);

// A base64 Ed25519 key of 32 bytes; nothing for any other text.
std::optional<PublicKey> publicKeyFromBase64(std::string_view text);

// Whether `signatureBase64` (standard base64, surrounding white space allowed) is a valid Ed25519
// signature of exactly `body` by `key`.
bool verify(std::string_view body, std::string_view signatureBase64, const PublicKey& key);

// The release of a feed body whose signature checks out: a JSON object with the text members
// "version" and "build" (dotted numbers) and "url" (an https address). Anything else, or a bad
// signature, gives nothing.
std::optional<Release> readFeed(std::string_view body, std::string_view signatureBase64,
                                const PublicKey& key);

// Whether `release` is newer than the running version and build: the versions compare first,
// then the builds. A running version that does not read as dotted numbers counts as older.
bool isNewer(const Release& release, std::string_view runningVersion, std::string_view runningBuild);

// The "mediaRemote" member of a flags file: nothing unless the body is a JSON object whose
// "mediaRemote" is a Boolean.
std::optional<bool> readMediaRemote(std::string_view body);

} // namespace kivro::updates
