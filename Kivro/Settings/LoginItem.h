#pragma once

#include <QString>

#include <filesystem>

namespace kivro {

// Opening Kivro at login: the XDG autostart entry "kivro.desktop" in $XDG_CONFIG_HOME/autostart,
// whose Exec is the running program's absolute path. GUI thread only.
namespace LoginItem {

std::filesystem::path entryPath();

// The entry exists and is not hidden or switched off.
bool isEnabled();

// Writes the entry for `executable` (the running Kivro by default); false when it cannot be
// written. The caller then shows isEnabled(), the real state.
bool registerItem(const QString& executable = {});

// Removes the entry; false when it stays.
bool unregisterItem();

} // namespace LoginItem

} // namespace kivro
