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
    // The unlocalised Icon of the same group, read the same way: an icon name or a file's path.
    // Nothing when absent, empty or over 4096 bytes (no usable name or path is that long).
    static std::optional<std::string> icon(std::string_view contents);
};

} // namespace kivro
