#include "KivroCore/Support/DesktopEntry.h"

namespace kivro {

namespace {
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxIcon = 4096;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls `visit(key, value)`, both trimmed, for each key line of the [Desktop Entry] group, until it
// returns true.
template <typename Visit> void forEachEntryKey(std::string_view contents, Visit visit) {
    bool inEntry = false;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        const std::string_view line = trimmed(contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inEntry && equals != std::string_view::npos &&
            visit(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))))
            return;
    }
}

// The first non-empty value of `key` in the [Desktop Entry] group ("Name[fr]" is another key).
std::optional<std::string_view> value(std::string_view contents, std::string_view key) {
    std::optional<std::string_view> found;
    forEachEntryKey(contents, [&](std::string_view k, std::string_view v) {
        if (k == key && !v.empty())
            found = v;
        return found.has_value();
    });
    return found;
}
} // namespace

std::optional<std::string> DesktopEntry::name(std::string_view contents) {
    auto found = value(contents, "Name");
    if (!found)
        return std::nullopt;
    return std::string(found->substr(0, kMaxName));
}

std::optional<std::string> DesktopEntry::icon(std::string_view contents) {
    auto found = value(contents, "Icon");
    if (!found || found->size() > kMaxIcon)
        return std::nullopt;
    return std::string(*found);
}

std::string DesktopEntry::quoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

std::string DesktopEntry::autostartEntry(std::string_view executable) {
    std::string out = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Kivro\n"
                      "Comment=Tuk, your desktop companion\n";
    out += "Exec=" + quoteExecArgument(executable) + "\n";
    out += "Icon=kivro\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
    return out;
}

bool DesktopEntry::autostartEnabled(std::string_view contents) {
    bool enabled = true;
    forEachEntryKey(contents, [&](std::string_view key, std::string_view value) {
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            enabled = false;
        return false;
    });
    return enabled;
}

} // namespace kivro
