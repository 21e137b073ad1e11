#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivro {

struct SalvagedClipboardHistory;

// One change to a history, as its journal keeps it. Each leaves the history the same when applied
// again after itself (a pin is set, not toggled), so a journal replayed over a history that already
// holds some of its changes ends as the first replay did.
struct ClipboardChange {
    enum class Kind { record, pin, remove, clearUnpinned };
    Kind kind = Kind::record;
    ClipItem item;  // record
    std::string id; // pin, remove
    bool pinned = false;

    // One line of JSON, without its line break.
    std::string encode() const;
    // Nothing for a line that is no change (a line cut short by a crash, damage).
    static std::optional<ClipboardChange> decode(std::string_view line);
};

// The capped, pinnable, de-duplicated list of recorded copies, newest first. Only unpinned items
// are ever evicted, so a wholly pinned list may stay over its limit.
struct ClipboardHistory {
    static constexpr long long defaultLimit = 200;
    // The largest stored limit taken as it is; a larger one reads as this.
    static constexpr long long maxLimit = 10'000;

    std::vector<ClipItem> items;
    long long limit = defaultLimit;

    bool operator==(const ClipboardHistory&) const = default;

    // Adds `item` at the top; a clip with the same key gives it its id and pin and leaves. Returns
    // the evicted items, oldest first.
    std::vector<ClipItem> record(ClipItem item);
    const ClipItem* item(std::string_view matchingKey) const;
    void togglePin(std::string_view id);
    std::optional<ClipItem> remove(std::string_view id);
    std::vector<ClipItem> clearUnpinned();
    // Sets the pin of the item `id`, if there is one.
    void setPinned(std::string_view id, bool pinned);
    // `changes` in order, as record, setPinned, remove and clearUnpinned would make them, in time
    // linear in the history and the changes. Returns the evicted and removed items.
    std::vector<ClipItem> apply(const std::vector<ClipboardChange>& changes);
    // What the panel lists for `query`: pinned items first, each group newest first.
    std::vector<ClipItem> filtered(std::string_view query) const;
    // The same list as positions in `items`: nothing is copied.
    std::vector<std::size_t> filteredPositions(std::string_view query) const;

    // Compact JSON, as "history.json" holds it.
    std::string encode() const;
    // Throws ClipboardDecodeError (bad JSON, a required member missing, a kind outside the four). A
    // limit below 1 reads as the default, one above maxLimit as maxLimit.
    static ClipboardHistory decode(std::string_view bytes);
    // Reads what can be read of a saved history: an item that does not decode is left out, a missing
    // or mistyped limit reads as the default. Throws ClipboardDecodeError only when there is no
    // history at all (bad JSON, no "items" array).
    static SalvagedClipboardHistory salvage(std::string_view bytes);
};

struct SalvagedClipboardHistory {
    ClipboardHistory history;
    // Whether anything stored was left out.
    bool damaged = false;
};

namespace clipsearch {
// Whether `text` contains `query` ignoring case. `foldedQuery` is the query's case fold; ASCII on
// both sides takes a byte search that needs no folding of the text.
bool contains(std::string_view text, std::string_view query, const std::string& foldedQuery);
} // namespace clipsearch

} // namespace kivro
