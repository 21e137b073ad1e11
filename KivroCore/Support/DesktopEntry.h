#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// What Kivro reads of an app's desktop entry file (freedesktop.org Desktop Entry format).
struct DesktopEntry {
    // The unlocalised Name of the [Desktop Entry] group; nothing when the file has none. Other
    // groups (actions) and malformed lines are ignored; a name is cut at 256 bytes.
    static std::optional<std::string> name(std::string_view contents);
    // The unlocalised Icon of the same group: a theme icon name or an absolute path.
    static std::optional<std::string> icon(std::string_view contents);
    // Any unlocalised key of the same group, by the same rules.
    static std::optional<std::string> value(std::string_view contents, std::string_view key);
};

} // namespace kivro
