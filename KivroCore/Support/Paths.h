#pragma once

#include <filesystem>

namespace kivro::paths {

namespace fs = std::filesystem;

// The user's home folder: $HOME, else the password database.
fs::path home();
// $XDG_DATA_HOME, else ~/.local/share.
fs::path dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
fs::path configHome();
// $XDG_RUNTIME_DIR when set.
fs::path runtimeDir();

// The product folder "Kivro" inside the data home. Not created here.
fs::path productFolder();
// "~/.config/Kivro", home of settings.json. Not created here.
fs::path configFolder();
// XDG_DOWNLOAD_DIR of ~/.config/user-dirs.dirs, else ~/Downloads.
fs::path downloadsFolder();
// downloadsFolder(), made (0755, as the desktop makes its user folders) when it is missing.
// Throws files::FileError when it cannot be made.
fs::path madeDownloadsFolder();

} // namespace kivro::paths
