#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivro::files {

namespace fs = std::filesystem;

class FileError final : public std::runtime_error {
public:
    FileError(const std::string& what, int errorNumber) : std::runtime_error(what), m_errno(errorNumber) {}
    int errorNumber() const { return m_errno; }

private:
    int m_errno;
};

// Writes `bytes` to `path` so that readers see either the old or the new content, never a part:
// a temp file in the same folder, created with `mode`, fsynced, then renamed over the target.
// The parent folder must exist. Throws FileError.
void atomicWrite(const fs::path& path, std::string_view bytes, mode_t mode = 0600);

// Creates `path` and any missing parents; folders this call creates get `mode`. Throws FileError.
void createDirectories(const fs::path& path, mode_t mode = 0700);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const fs::path& path);

// The whole of a regular file (or a link to one) of at most `maxBytes`, read without reading past
// the limit. What is not a regular file (a FIFO, a device, a socket) is never opened. Throws
// FileError when the file cannot be opened, is not a regular file (EINVAL) or is larger than
// `maxBytes` (EFBIG).
std::string readRegularFile(const fs::path& path, std::size_t maxBytes);

// Replaces the content of the existing file `path` with `bytes`, in place (not atomically). A link
// at `path` is not followed. Throws FileError.
void overwrite(const fs::path& path, std::string_view bytes);

// Creates `path` exclusively (O_EXCL) with `mode` and returns true; false when it already exists.
// Throws FileError on any other failure.
bool createExclusive(const fs::path& path, mode_t mode = 0644);

// A path's permission bits, or nothing when it does not exist.
std::optional<mode_t> permissions(const fs::path& path);

// Takes from the folder or regular file `path` every permission bit outside `mode`; a link is left
// alone. Does nothing when `path` is missing or already narrow enough.
void narrowPermissions(const fs::path& path, mode_t mode);

// Removes from `folder` the temp files atomicWrite leaves behind when the process dies mid-write,
// for the target names `ours` accepts. Returns how many were removed.
std::size_t removeTempFiles(const fs::path& folder, const std::function<bool(std::string_view)>& ours);

} // namespace kivro::files
