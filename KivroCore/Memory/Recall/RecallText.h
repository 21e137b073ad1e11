#pragma once

#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Recall/RecallFormat.h"
#include "KivroCore/Memory/Recall/RecallPlan.h"
#include "KivroCore/Memory/Recall/SegmentSummary.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivro::MemoryRecall {

// Keeps the memory context within its budget: at most 16 items and about 6000 characters of
// sources and texts, each source at most 80 and each text at most 1500 characters.
class Collector final {
public:
    static constexpr std::size_t kBudget = 6000;
    static constexpr std::size_t kMaxItems = 16;
    static constexpr std::size_t kMaxSource = 80;
    static constexpr std::size_t kMaxText = 1500;
    static constexpr std::size_t kFull = 5900;
    static constexpr std::size_t kMinRoom = 60;

    // Drops silently what does not fit, an empty text and a text already held.
    void add(std::string_view source, std::string_view text);

    const std::vector<RecallItem>& items() const { return m_items; }
    std::vector<RecallItem> take() { return std::move(m_items); }
    std::size_t used() const { return m_used; }

private:
    std::vector<RecallItem> m_items;
    std::size_t m_used = 0;
};

// "1 min", "45 min", "2 h 5 min".
std::string minutes(double value);

// What the user did: time per app and place, the longest first.
std::string activity(std::span<const SegmentSummary> segments, const RecallFormat& format);
// Time per app, site and chat.
std::string screenTime(std::span<const SegmentSummary> segments);
// Time per web site with a few page titles.
std::string sites(std::span<const SegmentSummary> segments);
// Who the user exchanged messages with.
std::string contacts(std::span<const MemoryHit> hits, const RecallFormat& format);
// Excerpts per conversation, the busiest first: (conversation key, lines). `hits` newest first.
std::vector<std::pair<std::string, std::string>> messages(std::span<const MemoryHit> hits,
                                                          std::optional<bool> fromMe, std::string_view order,
                                                          const RecallFormat& format);
// What memory knows of one entity, with the open to-dos that name it.
std::string describe(const EntityDetail& detail, std::span<const MemoryTodo> openTodos,
                     const RecallFormat& format);
// "Slack · Anna · Wed, Dec 16, 9:15 AM": where and when a hit was captured.
std::string source(const MemoryHit& hit, const RecallFormat& format);

} // namespace kivro::MemoryRecall
