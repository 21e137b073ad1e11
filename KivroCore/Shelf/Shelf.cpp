#include "KivroCore/Shelf/Shelf.h"

#include "KivroCore/Clipboard/ClipItem.h"
#include "KivroCore/Shelf/FileURL.h"
#include "KivroCore/Support/JsonDepth.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <unordered_set>

namespace kivro {

namespace shelfurls {
std::optional<std::string> standardized(std::string_view url) {
    auto path = fileurl::path(url);
    if (!path)
        return std::nullopt;
    return fileurl::fromPath(fileurl::standardized(*path));
}
} // namespace shelfurls

namespace {

std::optional<std::string> standardizedPath(std::string_view url) {
    auto path = fileurl::path(url);
    if (!path)
        return std::nullopt;
    return fileurl::standardized(*path).native();
}

const nlohmann::json& member(const nlohmann::json& object, const char* key, const char* what) {
    auto it = object.find(key);
    if (it == object.end())
        throw ShelfDecodeError(std::string("No value associated with key \"") + key + "\" in " + what + ".");
    return *it;
}

} // namespace

std::string ShelfItem::name() const {
    auto path = fileurl::path(url);
    if (!path)
        return {};
    std::string text = path->native();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

nlohmann::json ShelfItem::toJson() const {
    return {{"id", id}, {"url", url}, {"added", dates::referenceSeconds(added)}};
}

ShelfItem ShelfItem::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        throw ShelfDecodeError("A shelf item is not an object.");
    const auto& id = member(json, "id", "a shelf item");
    const auto& url = member(json, "url", "a shelf item");
    const auto& added = member(json, "added", "a shelf item");
    if (!id.is_string())
        throw ShelfDecodeError("A shelf item's id is not a string.");
    auto canonical = clipids::canonical(id.get_ref<const std::string&>());
    if (!canonical)
        throw ShelfDecodeError("Attempted to decode UUID from invalid UUID string.");
    if (!url.is_string() || url.get_ref<const std::string&>().empty())
        throw ShelfDecodeError("A shelf item's url is not a URL.");
    if (!added.is_number() || !std::isfinite(added.get<double>()))
        throw ShelfDecodeError("A shelf item's added date is not a number.");
    return {*canonical, url.get<std::string>(), dates::fromReferenceSeconds(added.get<double>())};
}

int Shelf::add(const std::vector<std::string>& urls, TimePoint now) {
    // A deque with the paths beside it: a batch of thousands of files stays linear.
    std::deque<ShelfItem> list(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    std::deque<std::string> paths;
    std::unordered_set<std::string> present;
    for (const ShelfItem& item : list) {
        auto path = standardizedPath(item.url);
        paths.push_back(path.value_or(std::string()));
        if (path)
            present.insert(*path);
    }
    int made = 0;
    for (const std::string& url : urls) {
        auto path = standardizedPath(url);
        if (!path)
            continue;
        if (present.contains(*path)) {
            const auto at = std::ranges::find(paths, *path) - paths.begin();
            ShelfItem moved = std::move(list[at]);
            list.erase(list.begin() + at);
            paths.erase(paths.begin() + at);
            moved.added = now;
            list.push_front(std::move(moved));
        } else {
            list.push_front(ShelfItem{clipids::make(), fileurl::fromPath(*path), now});
            present.insert(*path);
            ++made;
        }
        paths.push_front(*path);
    }
    if (list.size() > capacity)
        list.resize(capacity);
    items.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return made;
}

void Shelf::remove(std::string_view id) {
    std::erase_if(items, [&](const ShelfItem& item) { return item.id == id; });
}

void Shelf::replace(std::string_view id, std::string_view url) {
    auto it = std::ranges::find_if(items, [&](const ShelfItem& item) { return item.id == id; });
    if (it == items.end())
        return;
    auto standard = shelfurls::standardized(url);
    it->url = standard ? *standard : std::string(url);
}

void Shelf::prune(const std::function<bool(const std::string& url)>& exists) {
    std::erase_if(items, [&](const ShelfItem& item) { return !exists(item.url); });
}

nlohmann::json Shelf::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const ShelfItem& item : items)
        list.push_back(item.toJson());
    return {{"items", std::move(list)}};
}

Shelf Shelf::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        throw ShelfDecodeError("A shelf is not an object.");
    const auto& list = member(json, "items", "the shelf");
    if (!list.is_array())
        throw ShelfDecodeError("The shelf's items are not an array.");
    Shelf shelf;
    shelf.items.reserve(list.size());
    for (const auto& element : list)
        shelf.items.push_back(ShelfItem::fromJson(element));
    return shelf;
}

Shelf Shelf::decode(std::string_view bytes) {
    if (jsonNestsDeeperThan(bytes))
        throw ShelfDecodeError("The shelf is nested too deeply.");
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded())
        throw ShelfDecodeError("The shelf is not valid JSON.");
    return fromJson(json);
}

std::string Shelf::encode() const {
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace kivro
