#include "KivroCore/Mascot/PetSkin.h"
#include "KivroCore/Support/JsonDepth.h"

#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Text/Unicode.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace kivro {

namespace {

constexpr std::size_t kMaxNameCharacters = 40;
constexpr std::size_t kMaxAuthorCharacters = 40;
constexpr std::size_t kMaxIdCharacters = 40;

bool isAsciiAlphanumeric(UChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(UChar c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(UChar c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Blanks and tabs only: a line break at either end still spoils a colour.
icu::UnicodeString trimmedOfBlanks(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isblank(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    while (end > start) {
        int32_t before = text.moveIndex32(end, -1);
        if (!u_isblank(text.char32At(before)))
            break;
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

bool isColour(const std::optional<std::string>& text) {
    return PetSkin::rgb(text).has_value();
}

// ---- reading the document ----

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string requiredText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (!value)
        throw PetSkin::ReadError(std::string("The skin file has no \"") + key + "\".");
    if (!value->is_string())
        throw PetSkin::ReadError(std::string("\"") + key + "\" in the skin file must be a text.");
    return value->get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw PetSkin::ReadError(std::string("\"") + key + "\" in the skin file must be a text.");
    return value->get<std::string>();
}

PetSkin readDocument(std::string_view bytes) {
    if (jsonNestsDeeperThan(bytes))
        throw PetSkin::ReadError("The skin file is not valid JSON.");
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded())
        throw PetSkin::ReadError("The skin file is not valid JSON.");
    if (!json.is_object())
        throw PetSkin::ReadError("The skin file does not hold a skin.");
    PetSkin skin;
    if (const nlohmann::json* value = member(json, "format")) {
        auto number = value->is_number() ? jsonnumbers::exactInt64(*value) : std::nullopt;
        if (!number)
            throw PetSkin::ReadError("\"format\" in the skin file must be a whole number.");
        skin.format = *number;
    }
    skin.id = requiredText(json, "id");
    skin.name = requiredText(json, "name");
    skin.author = optionalText(json, "author");
    skin.bodyTop = requiredText(json, "bodyTop");
    skin.bodyBottom = requiredText(json, "bodyBottom");
    skin.face = optionalText(json, "face");
    skin.cheeks = optionalText(json, "cheeks");
    skin.glow = optionalText(json, "glow");
    return skin;
}

// ---- writing the document ----

std::string jsonText(const std::string& text) {
    std::string out;
    try {
        out = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        throw PetSkin::WriteError("The skin holds text that is not valid UTF-8.");
    }
    std::string escaped;
    escaped.reserve(out.size());
    for (char c : out) {
        if (c == '/')
            escaped += "\\/";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

PetSkin::PetSkin(Fields fields)
    : format(currentFormat), id(fields.id ? std::move(*fields.id) : slug(fields.name)),
      name(std::move(fields.name)), author(std::move(fields.author)), bodyTop(std::move(fields.bodyTop)),
      bodyBottom(std::move(fields.bodyBottom)), face(std::move(fields.face)),
      cheeks(std::move(fields.cheeks)), glow(std::move(fields.glow)) {}

PetSkin PetSkin::validated() const {
    std::string trimmedName = text::trimmed(name);
    if (trimmedName.empty() || text::characterCount(trimmedName) > kMaxNameCharacters)
        throw SkinError("The skin needs a name of up to 40 characters.");
    if (!isColour(bodyTop) || !isColour(bodyBottom))
        throw SkinError("bodyTop and bodyBottom must be #RRGGBB colours.");
    const std::pair<const char*, const std::optional<std::string>*> optionalColours[] = {
        {"face", &face}, {"cheeks", &cheeks}, {"glow", &glow}};
    for (const auto& [field, value] : optionalColours)
        if (*value && !isColour(*value))
            throw SkinError(std::string(field) + " must be a #RRGGBB colour.");
    if (format && *format > currentFormat)
        throw SkinError("This skin needs a newer version of Kivro.");

    PetSkin out = *this;
    out.id = id.empty() ? slug(trimmedName) : slug(id);
    out.name = std::move(trimmedName);
    if (author)
        out.author = text::characterPrefix(*author, kMaxAuthorCharacters);
    return out;
}

PetSkin PetSkin::decode(std::string_view bytes) {
    return readDocument(bytes).validated();
}

std::string PetSkin::encoded() const {
    std::vector<std::pair<std::string_view, std::string>> members;
    if (author)
        members.emplace_back("author", jsonText(*author));
    members.emplace_back("bodyBottom", jsonText(bodyBottom));
    members.emplace_back("bodyTop", jsonText(bodyTop));
    if (cheeks)
        members.emplace_back("cheeks", jsonText(*cheeks));
    if (face)
        members.emplace_back("face", jsonText(*face));
    if (format)
        members.emplace_back("format", std::to_string(*format));
    if (glow)
        members.emplace_back("glow", jsonText(*glow));
    members.emplace_back("id", jsonText(id));
    members.emplace_back("name", jsonText(name));

    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        out += "  \"";
        out += members[i].first;
        out += "\" : ";
        out += members[i].second;
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

std::string PetSkin::slug(std::string_view input) {
    icu::UnicodeString lower = text::toUnicode(text::lowercased(input));
    std::string dashed;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && characters) {
        characters->setText(lower);
        int32_t start = characters->first();
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
             start = end, end = characters->next()) {
            bool keep = end - start == 1 && isAsciiAlphanumeric(lower.charAt(start));
            dashed += keep ? static_cast<char>(lower.charAt(start)) : '-';
        }
    } else {
        for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
            UChar32 c = lower.char32At(i);
            dashed += c < 0x80 && isAsciiAlphanumeric(static_cast<UChar>(c)) ? static_cast<char>(c) : '-';
        }
    }

    std::string joined;
    std::size_t pos = 0;
    while (pos < dashed.size()) {
        std::size_t next = dashed.find('-', pos);
        if (next == std::string::npos)
            next = dashed.size();
        if (next > pos) {
            if (!joined.empty())
                joined += '-';
            joined.append(dashed, pos, next - pos);
        }
        pos = next + 1;
    }
    if (joined.empty())
        return "skin";
    // A cut that ends on a "-" would leave an id whose own slug differs, so the id would change
    // each time the skin is read again.
    std::string id = joined.substr(0, kMaxIdCharacters);
    while (id.ends_with('-'))
        id.pop_back();
    return id;
}

std::optional<PetSkin::Rgb> PetSkin::rgb(const std::optional<std::string>& input) {
    if (!input)
        return std::nullopt;
    icu::UnicodeString digits = trimmedOfBlanks(text::toUnicode(*input));
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.length() != 6)
        return std::nullopt;
    std::uint32_t v = 0;
    for (int32_t i = 0; i < 6; ++i) {
        UChar c = digits.charAt(i);
        if (!isHexDigit(c))
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(hexValue(c));
    }
    return Rgb{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

std::string PetSkin::hex(double red, double green, double blue) {
    auto byte = [](double component) {
        // NaN has no place on the scale; it reads as 0 rather than reaching the rounding.
        double clamped = std::isnan(component) ? 0.0 : std::clamp(component, 0.0, 1.0);
        return static_cast<unsigned>(std::lround(clamped * 255.0));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
    return buffer;
}

const std::vector<PetSkin>& PetSkin::builtIn() {
    static const std::vector<PetSkin> skins = {
        PetSkin({.name = "Midnight",
                 .bodyTop = "#4A4F85",
                 .bodyBottom = "#1C1F3A",
                 .face = "#F4F6FF",
                 .cheeks = "#FF6FA5",
                 .glow = "#8FB3FF"}),
        PetSkin({.name = "Bubblegum", .bodyTop = "#FFD1E8", .bodyBottom = "#FF7EB9", .glow = "#FF9ED0"}),
        PetSkin({.name = "Mint Chip", .bodyTop = "#D2FAE3", .bodyBottom = "#6FD39B", .face = "#2B1B12"}),
        PetSkin({.name = "Terminal",
                 .bodyTop = "#3A3F38",
                 .bodyBottom = "#121411",
                 .face = "#A6F25C",
                 .cheeks = "#3E6B2A",
                 .glow = "#A6F25C"}),
        PetSkin({.name = "Sunset", .bodyTop = "#FFD36E", .bodyBottom = "#FF6F61", .glow = "#FFB347"}),
        PetSkin({.name = "Classic Beige", .bodyTop = "#F1E9D6", .bodyBottom = "#CFC3A6", .glow = "#A6F25C"}),
    };
    return skins;
}

} // namespace kivro

std::size_t std::hash<kivro::PetSkin>::operator()(const kivro::PetSkin& skin) const noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2); };
    auto text = [&](const std::optional<std::string>& t) {
        mix(t.has_value());
        if (t)
            mix(std::hash<std::string>{}(*t));
    };
    mix(skin.format.has_value());
    if (skin.format)
        mix(std::hash<std::int64_t>{}(*skin.format));
    mix(std::hash<std::string>{}(skin.id));
    mix(std::hash<std::string>{}(skin.name));
    text(skin.author);
    mix(std::hash<std::string>{}(skin.bodyTop));
    mix(std::hash<std::string>{}(skin.bodyBottom));
    text(skin.face);
    text(skin.cheeks);
    text(skin.glow);
    return seed;
}
