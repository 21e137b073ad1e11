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

    // One argument of an Exec key as written in the file: always double-quoted, with the
    // characters the quoting rules reserve escaped, then escaped again as a string value, and
    // "%" doubled so no field code is read into it.
    static std::string quoteExecArgument(std::string_view argument);
    // The autostart entry that opens the program at `executable` (an absolute path) at login.
    static std::string autostartEntry(std::string_view executable);
    // Whether an autostart entry is in force: false when its [Desktop Entry] group sets
    // "Hidden=true" or "X-GNOME-Autostart-enabled=false".
    static bool autostartEnabled(std::string_view contents);
    // The unlocalised Icon of the same group, read the same way: an icon name or a file's path.
    // Nothing when absent, empty or over 4096 bytes (no usable name or path is that long).
    static std::optional<std::string> icon(std::string_view contents);
};

} // namespace kivro
