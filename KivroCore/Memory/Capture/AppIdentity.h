#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Who a window belongs to, as X11 and the process table tell it, turned into one app id.
//
// The lists of known apps (denied apps, browsers, chat apps, terminals, ...) are kept under the
// apps' bundle identifiers; one alias table maps the Linux ids of each app (desktop-file ids,
// WM_CLASS names, executables, Flatpak and Snap ids) to that identifier, so every list matches the
// app however it was installed. An app the table does not know keeps its own Linux id.
struct AppIdentity {
    std::string desktopFileId;   // "org.gnome.Terminal.desktop" or without the suffix; may be empty
    std::string wmClassName;     // the class half of WM_CLASS, e.g. "Gnome-terminal"
    std::string wmClassInstance; // the instance half of WM_CLASS, e.g. "gnome-terminal-server"
    std::string executable;      // the program's path or name
    std::optional<int64_t> pid;  // the window's process, when known

    static constexpr std::string_view kOwnAppId = "com.nelu.kivro";

    // The bundle identifier of the first of desktop-file id, WM_CLASS class, WM_CLASS instance and
    // executable that the alias table knows; else the first of them that is present, as given
    // (without a ".desktop" suffix or folders); empty when none is. Windows of this very process
    // are always this app.
    std::string appId() const;

    // The bundle identifier a Linux id stands for (matching ignores ASCII case, folders and a
    // ".desktop" suffix); a bundle identifier gives itself. Nothing for an unknown id.
    static std::optional<std::string> bundleIdentifier(std::string_view linuxId);
    // bundleIdentifier(id), or the id itself when the table does not know it.
    static std::string canonical(std::string_view id);
    // The Linux ids the table lists for a bundle identifier, lower case.
    static std::vector<std::string> linuxIds(std::string_view bundleId);
    // Every bundle identifier the table maps to.
    static std::vector<std::string> knownBundleIdentifiers();
};

} // namespace kivro
