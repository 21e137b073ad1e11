#include "KivroCore/Support/DesktopEntry.h"

namespace kivro {

namespace {
constexpr std::size_t kMaxName = 256;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}
} // namespace

std::optional<std::string> DesktopEntry::name(std::string_view contents) {
    return value(contents, "Name");
}

std::optional<std::string> DesktopEntry::icon(std::string_view contents) {
    return value(contents, "Icon");
}

std::optional<std::string> DesktopEntry::value(std::string_view contents, std::string_view key) {
    bool inEntry = false;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        std::string_view line = trimmed(contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.starts_with(key))
            continue;
        std::string_view rest = trimmed(line.substr(key.size()));
        if (!rest.starts_with('='))
            continue; // "Name[fr]=", "NameX=" and the like
        std::string_view value = trimmed(rest.substr(1));
        if (value.empty())
            continue;
        if (value.size() > kMaxName)
            value = value.substr(0, kMaxName);
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace kivro
