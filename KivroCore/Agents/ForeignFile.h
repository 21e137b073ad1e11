#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writing another program's settings file (a coding agent's hooks, an AI app's MCP servers):
// edited where it really lies, backed up once, replaced atomically, and never more open than
// it was.
namespace kivro::ForeignFile {

namespace fs = std::filesystem;

inline constexpr std::string_view backupSuffix = ".kivro-backup";

// The path with every symbolic link resolved, the last one too, even when the file it names
// does not exist yet; so a linked file is edited at its target and the link stays a link.
fs::path resolved(const fs::path& path);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> read(const fs::path& path);

fs::path backupPath(const fs::path& path);

// Keeps `previous`, the file's bytes before an edit, beside it with the backup suffix and the
// file's mode, unless a backup exists already: a backup is never overwritten. Throws
// files::FileError.
void backUp(const fs::path& target, std::string_view previous);

// Writes `bytes` to `target` (already resolved) atomically. The file keeps its permission bits;
// a new file gets `newFileMode`. When `previous` holds the file's earlier bytes they are first
// backed up as backUp() does. When the backup cannot be written, the target is not touched.
// Throws files::FileError.
void write(const fs::path& target, std::string_view bytes, const std::optional<std::string>& previous,
           mode_t newFileMode = 0600);

// Removes a file that an edit left holding nothing (one Kivro created); no backup is made, as
// nothing of the user's is in it. A missing file is fine. Throws files::FileError.
void remove(const fs::path& target);

} // namespace kivro::ForeignFile
