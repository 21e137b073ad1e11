#include "KivroCore/Clipboard/ClipboardHistory.h"

#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Support/JsonDepth.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <unordered_map>

namespace kivro {

using Json = nlohmann::json;

namespace {
// The key's parts compared in place: building keys would copy every stored text on each copy.
std::string_view keyBody(const ClipItem& item) {
    return item.digest ? std::string_view(*item.digest) : std::string_view(item.text);
}

bool sameClip(const ClipItem& a, const ClipItem& b) {
    return a.kind == b.kind && keyBody(a) == keyBody(b);
}

bool matchesKey(const ClipItem& item, std::string_view key) {
    const std::string kind = toString(item.kind);
    return key.size() > kind.size() && key.starts_with(kind) && key[kind.size()] == ':' &&
           key.substr(kind.size() + 1) == keyBody(item);
}
} // namespace

std::vector<ClipItem> ClipboardHistory::record(ClipItem item) {
    auto same =
        std::find_if(items.begin(), items.end(), [&](const ClipItem& i) { return sameClip(i, item); });
    if (same != items.end()) {
        item.id = same->id;
        item.pinned = same->pinned;
        items.erase(same);
    }
    items.insert(items.begin(), std::move(item));
    std::vector<ClipItem> evicted;
    while (static_cast<long long>(items.size()) > limit) {
        auto oldest = std::find_if(items.rbegin(), items.rend(), [](const ClipItem& i) { return !i.pinned; });
        if (oldest == items.rend())
            break;
        evicted.push_back(std::move(*oldest));
        items.erase(std::next(oldest).base());
    }
    return evicted;
}

void ClipboardHistory::setPinned(std::string_view id, bool pinned) {
    for (ClipItem& i : items) {
        if (i.id == id) {
            i.pinned = pinned;
            return;
        }
    }
}

std::vector<ClipItem> ClipboardHistory::apply(const std::vector<ClipboardChange>& changes) {
    // A list with indexes by key and by id: a long journal over a long history replays in one pass,
    // where record() would search and shift the whole list for each change.
    std::list<ClipItem> list(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.clear();
    const auto key = [](const ClipItem& i) { return toString(i.kind) + ':' + std::string(keyBody(i)); };
    std::unordered_map<std::string, std::list<ClipItem>::iterator> byKey, byId;
    for (auto it = list.begin(); it != list.end(); ++it) {
        byKey.emplace(key(*it), it);
        byId.emplace(it->id, it);
    }
    std::vector<ClipItem> gone;
    const auto erase = [&](std::list<ClipItem>::iterator it, bool keep) {
        if (const auto k = byKey.find(key(*it)); k != byKey.end() && k->second == it)
            byKey.erase(k);
        if (const auto i = byId.find(it->id); i != byId.end() && i->second == it)
            byId.erase(i);
        if (keep)
            gone.push_back(std::move(*it));
        list.erase(it);
    };
    for (const ClipboardChange& change : changes) {
        switch (change.kind) {
        case ClipboardChange::Kind::record: {
            ClipItem item = change.item;
            if (const auto same = byKey.find(key(item)); same != byKey.end()) {
                item.id = same->second->id;
                item.pinned = same->second->pinned;
                erase(same->second, false);
            }
            list.push_front(std::move(item));
            byKey[key(list.front())] = list.begin();
            byId[list.front().id] = list.begin();
            while (static_cast<long long>(list.size()) > limit) {
                auto oldest = list.end();
                while (oldest != list.begin() && std::prev(oldest)->pinned)
                    --oldest;
                if (oldest == list.begin())
                    break;
                erase(std::prev(oldest), true);
            }
            break;
        }
        case ClipboardChange::Kind::pin:
            if (const auto it = byId.find(change.id); it != byId.end())
                it->second->pinned = change.pinned;
            break;
        case ClipboardChange::Kind::remove:
            if (const auto it = byId.find(change.id); it != byId.end())
                erase(it->second, true);
            break;
        case ClipboardChange::Kind::clearUnpinned:
            for (auto it = list.begin(); it != list.end();) {
                const auto next = std::next(it);
                if (!it->pinned)
                    erase(it, true);
                it = next;
            }
            break;
        }
    }
    items.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return gone;
}

std::string ClipboardChange::encode() const {
    Json json = Json::object();
    switch (kind) {
    case Kind::record:
        json["record"] = item.toJson();
        break;
    case Kind::pin:
        json["pin"] = id;
        json["pinned"] = pinned;
        break;
    case Kind::remove:
        json["remove"] = id;
        break;
    case Kind::clearUnpinned:
        json["clearUnpinned"] = true;
        break;
    }
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<ClipboardChange> ClipboardChange::decode(std::string_view line) {
    if (jsonNestsDeeperThan(line))
        return std::nullopt;
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    ClipboardChange change;
    const auto id = [&](const char* key) -> std::optional<std::string> {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? clipids::canonical(it->get_ref<const std::string&>())
                                                   : std::nullopt;
    };
    if (const auto record = json.find("record"); record != json.end()) {
        try {
            change.item = ClipItem::fromJson(*record);
        } catch (const ClipboardDecodeError&) {
            return std::nullopt;
        }
        return change;
    }
    if (const auto pinned = json.find("pinned"); id("pin") && pinned != json.end() && pinned->is_boolean()) {
        change.kind = Kind::pin;
        change.id = *id("pin");
        change.pinned = pinned->get<bool>();
        return change;
    }
    if (id("remove")) {
        change.kind = Kind::remove;
        change.id = *id("remove");
        return change;
    }
    if (const auto clear = json.find("clearUnpinned"); clear != json.end() && *clear == true) {
        change.kind = Kind::clearUnpinned;
        return change;
    }
    return std::nullopt;
}

const ClipItem* ClipboardHistory::item(std::string_view matchingKey) const {
    for (const ClipItem& i : items)
        if (matchesKey(i, matchingKey))
            return &i;
    return nullptr;
}

void ClipboardHistory::togglePin(std::string_view id) {
    for (ClipItem& i : items) {
        if (i.id == id) {
            i.pinned = !i.pinned;
            return;
        }
    }
}

std::optional<ClipItem> ClipboardHistory::remove(std::string_view id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const ClipItem& i) { return i.id == id; });
    if (it == items.end())
        return std::nullopt;
    ClipItem removed = std::move(*it);
    items.erase(it);
    return removed;
}

std::vector<ClipItem> ClipboardHistory::clearUnpinned() {
    std::vector<ClipItem> removed, kept;
    for (ClipItem& i : items)
        (i.pinned ? kept : removed).push_back(std::move(i));
    items = std::move(kept);
    return removed;
}

namespace clipsearch {

namespace {

bool isAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t seen = 0;
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        seen |= word;
        p += 8;
        n -= 8;
    }
    while (n--)
        seen |= static_cast<unsigned char>(*p++);
    return (seen & 0x8080808080808080ull) == 0;
}

constexpr std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}();

// Horspool's search over case-folded ASCII bytes.
bool asciiContains(std::string_view text, std::string_view needle) {
    const std::size_t m = needle.size();
    if (m == 0)
        return true;
    if (text.size() < m)
        return false;
    std::array<std::size_t, 256> shift;
    shift.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i) {
        const unsigned char c = kLower[static_cast<unsigned char>(needle[i])];
        shift[c] = m - 1 - i;
        shift[c >= 'a' && c <= 'z' ? c - 32 : c] = m - 1 - i;
    }
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* q = reinterpret_cast<const unsigned char*>(needle.data());
    const unsigned char last = kLower[q[m - 1]];
    for (std::size_t at = 0; at + m <= text.size(); at += shift[t[at + m - 1]]) {
        if (kLower[t[at + m - 1]] != last)
            continue;
        std::size_t i = 0;
        while (i + 1 < m && kLower[t[at + i]] == kLower[q[i]])
            ++i;
        if (i + 1 == m)
            return true;
    }
    return false;
}

} // namespace

bool contains(std::string_view text, std::string_view query, const std::string& foldedQuery) {
    if (isAscii(query) && isAscii(text))
        return asciiContains(text, query);
    return text::caseFolded(text).find(foldedQuery) != std::string::npos;
}

} // namespace clipsearch

std::vector<ClipItem> ClipboardHistory::filtered(std::string_view query) const {
    std::vector<ClipItem> out;
    for (const std::size_t at : filteredPositions(query))
        out.push_back(items[at]);
    return out;
}

std::vector<std::size_t> ClipboardHistory::filteredPositions(std::string_view query) const {
    const std::string trimmedQuery = text::trimmed(query);
    const std::string folded = text::caseFolded(trimmedQuery);
    std::vector<std::size_t> pinned, unpinned;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const ClipItem& i = items[at];
        if (!trimmedQuery.empty()) {
            const std::string_view searched =
                i.kind == ClipItem::Kind::image ? std::string_view("image") : i.text;
            if (!clipsearch::contains(searched, trimmedQuery, folded))
                continue;
        }
        (i.pinned ? pinned : unpinned).push_back(at);
    }
    pinned.insert(pinned.end(), unpinned.begin(), unpinned.end());
    return pinned;
}

std::string ClipboardHistory::encode() const {
    Json array = Json::array();
    for (const ClipItem& i : items)
        array.push_back(i.toJson());
    Json json = Json::object();
    json["items"] = std::move(array);
    json["limit"] = limit;
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {
constexpr const char* kNotAHistory = "The data couldn't be read because it isn't in the correct format.";

// A limit below 1 can only come from a damaged file, and would empty the history at the next copy.
long long usableLimit(long long stored) {
    if (stored < 1)
        return ClipboardHistory::defaultLimit;
    return std::min(stored, ClipboardHistory::maxLimit);
}

// Strictly, any flaw throws; otherwise what can be read is kept and the flaw only marks it damaged.
SalvagedClipboardHistory readHistory(std::string_view bytes, bool strict) {
    if (jsonNestsDeeperThan(bytes))
        throw ClipboardDecodeError(kNotAHistory);
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw ClipboardDecodeError(kNotAHistory);
    const auto items = json.find("items");
    const auto limit = json.find("limit");
    if (items == json.end())
        throw ClipboardDecodeError("No value associated with key \"items\".");
    if (!items->is_array())
        throw ClipboardDecodeError("Expected to decode Array for \"items\".");
    SalvagedClipboardHistory out;
    auto flaw = [&](const char* what) {
        if (strict)
            throw ClipboardDecodeError(what);
        out.damaged = true;
    };
    if (limit == json.end())
        flaw("No value associated with key \"limit\".");
    else if (const auto parsedLimit = jsonnumbers::exactInt64(*limit))
        out.history.limit = usableLimit(*parsedLimit);
    else
        flaw("Expected to decode Int for \"limit\".");
    out.history.items.reserve(items->size());
    for (const Json& element : *items) {
        try {
            out.history.items.push_back(ClipItem::fromJson(element));
        } catch (const ClipboardDecodeError& error) {
            flaw(error.what());
        }
    }
    return out;
}
} // namespace

ClipboardHistory ClipboardHistory::decode(std::string_view bytes) {
    return readHistory(bytes, true).history;
}

SalvagedClipboardHistory ClipboardHistory::salvage(std::string_view bytes) {
    return readHistory(bytes, false);
}

} // namespace kivro
