#include "KivroCore/Memory/Recall/RecallPlan.h"

#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>

namespace kivro {

void to_json(nlohmann::json& json, const RecallItem& item) {
    json = nlohmann::json{{"source", item.source}, {"text", item.text}};
}

namespace MemoryRecall {

namespace {

using Json = nlohmann::json;

std::optional<std::string> optionalText(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Nothing unless every member is a text.
std::optional<std::vector<std::string>> texts(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(found->size());
    for (const Json& member : *found) {
        if (!member.is_string())
            return std::nullopt;
        out.push_back(member.get<std::string>());
    }
    return out;
}

std::vector<std::string> bounded(std::optional<std::vector<std::string>> values, std::size_t limit) {
    if (!values)
        return {};
    if (values->size() > limit)
        values->resize(limit);
    return std::move(*values);
}

std::optional<std::int64_t> hours(const Json& object) {
    auto found = object.find("last_hours");
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_unsigned())
        return std::clamp<std::uint64_t>(found->get<std::uint64_t>(), Plan::kMinHours, Plan::kMaxHours);
    if (found->is_number_integer())
        return std::clamp<std::int64_t>(found->get<std::int64_t>(), Plan::kMinHours, Plan::kMaxHours);
    return std::nullopt;
}

bool isWordCharacter(UChar32 c) {
    auto category = U_GET_GC_MASK(c);
    return (category & (U_GC_L_MASK | U_GC_M_MASK)) != 0 || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool isNameEdge(UChar32 c) {
    return u_ispunct(c) || c == ' ' || c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

const std::vector<std::unique_ptr<text::Regex>>& namePatterns() {
    static const std::vector<std::unique_ptr<text::Regex>> patterns = [] {
        std::vector<std::unique_ptr<text::Regex>> out;
        for (
            const char* pattern :
            {R"((?i)\b(?:who is|who's|about|with|from|to|for|tell me about|owe)\s+([\p{L}][\p{L}.'-]*(?:\s+[\p{Lu}][\p{L}.'-]*){0,2}))",
             R"(\b(\p{Lu}[\p{Ll}]+(?:\s+\p{Lu}[\p{Ll}]+){0,2}))"}) {
            try {
                out.push_back(std::make_unique<text::Regex>(pattern));
            } catch (const text::RegexError&) {
                // A pattern the engine refuses is left out.
            }
        }
        return out;
    }();
    return patterns;
}

} // namespace

Plan::Plan(const Json& object) {
    if (!object.is_object())
        return;
    if (auto found = object.find("needs_memory"); found != object.end() && found->is_boolean())
        needsMemory = found->get<bool>();
    from = optionalText(object, "from");
    to = optionalText(object, "to");
    part = optionalText(object, "part");
    lastHours = hours(object);
    apps = bounded(texts(object, "apps"), kMaxFilterValues);
    sites = bounded(texts(object, "sites"), kMaxFilterValues);
    chats = bounded(texts(object, "chats"), kMaxFilterValues);
    people = texts(object, "people").value_or(std::vector<std::string>{});
    if (auto found = object.find("from_me"); found != object.end() && found->is_boolean())
        fromMe = found->get<bool>();
    queries = bounded(texts(object, "queries"), kMaxQueries);
    if (auto values = texts(object, "want"))
        want.insert(values->begin(), values->end());
    if (auto value = optionalText(object, "order"))
        order = *value;
}

const std::set<std::string, std::less<>>& stop() {
    static const std::set<std::string, std::less<>> words = {
        "what",   "who",    "whom",  "whose", "when", "where", "why",       "how",   "which",
        "does",   "did",    "do",    "is",    "are",  "was",   "were",      "the",   "and",
        "for",    "with",   "about", "from",  "that", "this",  "have",      "has",   "had",
        "you",    "your",   "can",   "could", "tell", "me",    "my",        "any",   "anything",
        "remind", "said",   "say",   "says",  "week", "today", "yesterday", "there", "been",
        "kivro",  "please", "know",  "last",  "owe",  "still", "left"};
    return words;
}

std::vector<std::string> top(std::span<const std::pair<std::string, int>> pairs, std::size_t n) {
    // Sums in order of first appearance, so equal sums keep a stable order.
    std::vector<std::pair<std::string, long long>> sums;
    std::map<std::string, std::size_t, std::less<>> index;
    for (const auto& [key, count] : pairs) {
        if (key.empty())
            continue;
        auto [it, inserted] = index.try_emplace(key, sums.size());
        if (inserted)
            sums.emplace_back(key, 0);
        sums[it->second].second += count;
    }
    std::stable_sort(sums.begin(), sums.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sums.size() && i < n; ++i)
        out.push_back(sums[i].first);
    return out;
}

std::vector<std::string> keywords(std::string_view input) {
    std::string lower = text::lowercased(input);
    std::vector<std::string> out;
    auto keep = [&](std::string_view piece) {
        if (out.size() < 4 && text::characterCount(piece) >= 3 && !stop().contains(piece))
            out.emplace_back(piece);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
    int32_t length = static_cast<int32_t>(lower.size());
    int32_t start = 0;
    int32_t i = 0;
    while (i < length && out.size() < 4) {
        int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !isWordCharacter(c)) {
            if (at > start)
                keep(std::string_view(lower).substr(start, at - start));
            start = i;
        }
    }
    if (start < length)
        keep(std::string_view(lower).substr(start));
    return out;
}

std::vector<std::string> candidateNames(std::string_view input) {
    std::vector<std::string> out;
    for (const auto& pattern : namePatterns()) {
        std::vector<text::RegexMatch> matches;
        try {
            matches = pattern->allMatches(input);
        } catch (const text::RegexError&) {
            continue;
        }
        for (const text::RegexMatch& match : matches) {
            auto group = match.optionalGroup(1);
            if (!group)
                continue;
            std::string name(text::trimmedWhere(*group, isNameEdge));
            if (text::characterCount(name) < 2 || stop().contains(text::lowercased(name)))
                continue;
            if (std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(std::move(name));
        }
    }
    if (out.size() > 4)
        out.resize(4);
    return out;
}

} // namespace MemoryRecall
} // namespace kivro
