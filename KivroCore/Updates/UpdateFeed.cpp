#include "KivroCore/Updates/UpdateFeed.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace kivro::updates {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::vector<unsigned char>> base64(std::string_view text, std::size_t expected) {
    text = trimmed(text);
    if (sodium_init() < 0)
        return std::nullopt;
    std::vector<unsigned char> out(expected + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != expected)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::optional<std::vector<std::uint64_t>> dottedNumbers(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::vector<std::uint64_t> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        parts.push_back(value);
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

int compareDotted(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < a.size() ? a[i] : 0;
        const std::uint64_t y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string versionString(std::optional<std::string_view> shortVersion,
                          std::optional<std::string_view> build) {
    if (!shortVersion && !build)
        return "?";
    const std::string s = shortVersion ? std::string(*shortVersion) : "?";
    const std::string b = build ? std::string(*build) : "?";
    return s == b ? s : s + " (" + b + ")";
}

std::optional<PublicKey> publicKeyFromBase64(std::string_view text) {
    auto bytes = base64(text, crypto_sign_PUBLICKEYBYTES);
    if (!bytes)
        return std::nullopt;
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

bool verify(std::string_view body, std::string_view signatureBase64, const PublicKey& key) {
    auto signature = base64(signatureBase64, crypto_sign_BYTES);
    if (!signature)
        return false;
    return crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(body.data()),
                                       body.size(), key.data()) == 0;
}

std::optional<Release> readFeed(std::string_view body, std::string_view signatureBase64,
                                const PublicKey& key) {
    if (body.size() > kMaxReplyBytes || !verify(body, signatureBase64, key))
        return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    auto version = textMember(json, "version");
    auto build = textMember(json, "build");
    auto url = textMember(json, "url");
    if (!version || !build || !url || !dottedNumbers(*version) || !dottedNumbers(*build))
        return std::nullopt;
    // Only a secure page is ever offered to open.
    if (!url->starts_with("https://") || url->size() <= 8 ||
        url->find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    return Release{*version, *build, *url};
}

bool isNewer(const Release& release, std::string_view runningVersion, std::string_view runningBuild) {
    const auto offered = dottedNumbers(release.version);
    const auto offeredBuild = dottedNumbers(release.build);
    if (!offered || !offeredBuild)
        return false;
    const auto running = dottedNumbers(runningVersion);
    if (!running)
        return true;
    if (int order = compareDotted(*offered, *running); order != 0)
        return order > 0;
    const auto runningBuildNumbers = dottedNumbers(runningBuild);
    if (!runningBuildNumbers)
        return false;
    return compareDotted(*offeredBuild, *runningBuildNumbers) > 0;
}

std::optional<bool> readMediaRemote(std::string_view body) {
    if (body.size() > kMaxReplyBytes)
        return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    auto it = json.find("mediaRemote");
    if (it == json.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

} // namespace kivro::updates
