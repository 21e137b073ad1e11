#include "KivroCore/Clipboard/ClipItem.h"

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Text/ControlChars.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <vector>

namespace kivro {

using Json = nlohmann::json;

std::string toString(ClipItem::Kind kind) {
    switch (kind) {
    case ClipItem::Kind::text:
        return "text";
    case ClipItem::Kind::link:
        return "link";
    case ClipItem::Kind::image:
        return "image";
    case ClipItem::Kind::file:
        return "file";
    }
    return "text";
}

std::optional<ClipItem::Kind> clipKindFromString(std::string_view raw) {
    if (raw == "text")
        return ClipItem::Kind::text;
    if (raw == "link")
        return ClipItem::Kind::link;
    if (raw == "image")
        return ClipItem::Kind::image;
    if (raw == "file")
        return ClipItem::Kind::file;
    return std::nullopt;
}

namespace clipids {

std::string make() {
    return Reminder::newID();
}

std::optional<std::string> canonical(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (hyphen ? c != '-' : !std::isxdigit(c))
            return std::nullopt;
        out[i] = static_cast<char>(std::toupper(c));
    }
    return out;
}

bool isImageFileName(std::string_view name) {
    return name.size() == 40 && name.ends_with(".png") && canonical(name.substr(0, 36));
}

} // namespace clipids

namespace {

// Calls `visit` with each piece between white-space characters (line breaks included), empty pieces
// dropped, until it returns false.
template <typename Visit> void forEachWord(std::string_view utf8, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t start = -1;
    int32_t i = 0;
    while (i < length) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space) {
            if (start >= 0 &&
                !visit(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(at - start))))
                return;
            start = -1;
        } else if (start < 0) {
            start = at;
        }
    }
    if (start >= 0)
        visit(utf8.substr(static_cast<size_t>(start)));
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const Json& required(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        throw ClipboardDecodeError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ClipboardDecodeError(std::string("Expected to decode String for \"") + key + "\".");
    return it->get<std::string>();
}

} // namespace

std::string ClipItem::preview() const {
    switch (kind) {
    case Kind::image:
        return "Image";
    case Kind::file: {
        const auto paths = lines(text);
        if (paths.empty())
            return {};
        const std::string more =
            paths.size() == 1 ? std::string() : " + " + std::to_string(paths.size() - 1) + " more";
        // A long name is cut rather than the count after it.
        return text::characterPrefix(text::strippingControls(lastPathComponent(paths.front())),
                                     maxPreviewCharacters - more.size()) +
               more;
    }
    case Kind::text:
    case Kind::link:
        break;
    }
    // Words stop once the label surely holds more than it shows: a 50,000-character text is not
    // joined whole for a 200-character line. Control characters never reach the label.
    const std::string shown = text::strippingControls(text);
    std::string joined;
    std::size_t check = 4096;
    forEachWord(shown, [&](std::string_view word) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
        if (joined.size() < check)
            return true;
        check *= 2;
        return text::characterCount(joined) <= maxPreviewCharacters;
    });
    return text::characterPrefix(joined, maxPreviewCharacters);
}

std::optional<std::string> ClipItem::imageFileName() const {
    if (kind != Kind::image || !clipids::isImageFileName(text))
        return std::nullopt;
    return text;
}

Json ClipItem::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["kind"] = toString(kind);
    json["text"] = text;
    if (digest)
        json["digest"] = *digest;
    json["date"] = dates::referenceSeconds(date);
    json["pinned"] = pinned;
    if (sourceApp)
        json["sourceApp"] = *sourceApp;
    return json;
}

ClipItem ClipItem::fromJson(const Json& json) {
    if (!json.is_object())
        throw ClipboardDecodeError("Expected to decode a clip item object.");
    ClipItem item;
    const Json& id = required(json, "id");
    auto canonicalID = id.is_string() ? clipids::canonical(id.get_ref<const std::string&>()) : std::nullopt;
    if (!canonicalID)
        throw ClipboardDecodeError("Attempted to decode UUID from invalid UUID string.");
    item.id = *canonicalID;
    const Json& kind = required(json, "kind");
    auto parsedKind =
        kind.is_string() ? clipKindFromString(kind.get_ref<const std::string&>()) : std::nullopt;
    if (!parsedKind)
        throw ClipboardDecodeError("Cannot initialize Kind from invalid String value.");
    item.kind = *parsedKind;
    const Json& text = required(json, "text");
    if (!text.is_string())
        throw ClipboardDecodeError("Expected to decode String for \"text\".");
    item.text = text.get<std::string>();
    item.digest = optionalString(json, "digest");
    auto date = jsonnumbers::finiteDouble(required(json, "date"));
    if (!date)
        throw ClipboardDecodeError("Expected to decode Double for \"date\".");
    item.date = dates::fromReferenceSeconds(*date);
    const Json& pinned = required(json, "pinned");
    if (!pinned.is_boolean())
        throw ClipboardDecodeError("Expected to decode Bool for \"pinned\".");
    item.pinned = pinned.get<bool>();
    item.sourceApp = optionalString(json, "sourceApp");
    return item;
}

} // namespace kivro
