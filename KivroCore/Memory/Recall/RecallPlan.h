#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivro {

// One piece of memory context for the chat: where the text comes from and the text.
struct RecallItem {
    std::string source;
    std::string text;
    bool operator==(const RecallItem&) const = default;
};

// {"source": …, "text": …}
void to_json(nlohmann::json& json, const RecallItem& item);

namespace MemoryRecall {

// The planner's answer about one chat question: whether memory is needed and where to look.
struct Plan {
    // Bounds on what the planner may ask for: each query is a search, and hours turn into seconds.
    static constexpr std::int64_t kMinHours = 1;
    static constexpr std::int64_t kMaxHours = 8760;
    static constexpr std::size_t kMaxQueries = 8;
    static constexpr std::size_t kMaxFilterValues = 64;

    bool needsMemory = false;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> part;
    std::optional<std::int64_t> lastHours;
    std::vector<std::string> apps;
    std::vector<std::string> sites;
    std::vector<std::string> chats;
    std::vector<std::string> people;
    std::optional<bool> fromMe;
    std::vector<std::string> queries;
    std::set<std::string, std::less<>> want;
    std::string order = "relevance";

    Plan() = default;
    // A key that is missing or of another type gives the default; a list holding anything but
    // texts counts as another type. "last_hours" must be an integer and is kept within 1…8760;
    // only the first 8 queries and the first 64 apps, sites and chats are kept. Anything but an
    // object gives the default plan.
    explicit Plan(const nlohmann::json& object);

    bool wants(std::string_view kind) const { return want.contains(kind); }
    bool operator==(const Plan&) const = default;
};

// The 52 words that never make a search word or a name.
const std::set<std::string, std::less<>>& stop();

// The keys by the sum of their counts, largest first, at most `n`; empty keys are skipped.
std::vector<std::string> top(std::span<const std::pair<std::string, int>> pairs, std::size_t n);

// At most 4 lower-case search words of 3 or more characters that are not stop words.
std::vector<std::string> keywords(std::string_view text);

// At most 4 names the text mentions ("Who is Dana?" gives "Dana").
std::vector<std::string> candidateNames(std::string_view text);

} // namespace MemoryRecall
} // namespace kivro
