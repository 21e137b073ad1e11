#pragma once

#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivro {

// A saved history that cannot be read; what() says why.
class ClipboardDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One recorded copy. `text` holds the copied string (text and link), the newline-joined paths (file)
// or the bare PNG file name in the clipboard folder (image).
struct ClipItem {
    enum class Kind { text, link, image, file };

    // Most user-perceived characters kept of a copied text, and shown in a row's one-line label.
    static constexpr std::size_t maxTextCharacters = 50'000;
    static constexpr std::size_t maxPreviewCharacters = 200;

    std::string id; // canonical upper-case UUID
    Kind kind = Kind::text;
    std::string text;
    std::optional<std::string> digest; // images: SHA-256 of the PNG bytes, lower-case hex
    TimePoint date;
    bool pinned = false;
    std::optional<std::string> sourceApp;

    bool operator==(const ClipItem&) const = default;

    std::string preview() const;
    // The image file this item names, only when `text` is a UUID followed by ".png": any other
    // name (a hand-edited "../x.png") counts as missing, so nothing outside the folder is touched.
    std::optional<std::string> imageFileName() const;

    nlohmann::json toJson() const;
    // Throws ClipboardDecodeError.
    static ClipItem fromJson(const nlohmann::json& json);
};

std::string toString(ClipItem::Kind kind);
std::optional<ClipItem::Kind> clipKindFromString(std::string_view raw);

namespace clipids {
// A random version-4 UUID in upper case.
std::string make();
// The canonical upper-case form of a UUID written in either case; nothing for anything else.
std::optional<std::string> canonical(std::string_view text);
bool isImageFileName(std::string_view name);
} // namespace clipids

} // namespace kivro
