#pragma once

#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// A stored shelf that cannot be read; what() says why.
class ShelfDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One file on the shelf: a reference to the user's file, never a copy of it.
struct ShelfItem {
    std::string id;  // canonical upper-case UUID; kept across re-adds and renames
    std::string url; // the "file://" URL, percent-escaped
    TimePoint added; // when the file was last added

    bool operator==(const ShelfItem&) const = default;

    // The last path component of `url` (the file or folder name), extension included.
    std::string name() const;

    nlohmann::json toJson() const;
    // Throws ShelfDecodeError.
    static ShelfItem fromJson(const nlohmann::json& json);
};

// The short list of files the user keeps at hand, newest first.
struct Shelf {
    static constexpr std::size_t capacity = 60;

    std::vector<ShelfItem> items;

    bool operator==(const Shelf&) const = default;

    // Puts the file URLs of `urls` at the front, in turn (so the last one given ends up first). A
    // file already on the shelf moves to the front with a new date and keeps its id. Other URLs
    // are skipped. Keeps the newest `capacity` items. Returns how many items are new.
    int add(const std::vector<std::string>& urls, TimePoint now);
    void remove(std::string_view id);
    // Points the item with `id` at another file (after a rename); nothing when no item has it.
    void replace(std::string_view id, std::string_view url);
    void removeAll() { items.clear(); }
    // Keeps only the items whose URL passes `exists`, in their order.
    void prune(const std::function<bool(const std::string& url)>& exists);

    nlohmann::json toJson() const;
    // Throws ShelfDecodeError.
    static Shelf fromJson(const nlohmann::json& json);
    // The shelf stored as JSON bytes. Throws ShelfDecodeError, also for bytes that are not JSON.
    static Shelf decode(std::string_view bytes);
    std::string encode() const;
};

namespace shelfurls {
// `url` in its stored form: a file URL whose path has no "." or ".." components; nothing for
// anything that is not a local file URL.
std::optional<std::string> standardized(std::string_view url);
} // namespace shelfurls

} // namespace kivro
