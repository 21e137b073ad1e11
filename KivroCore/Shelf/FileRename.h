#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivro {

// A rename that cannot be done; what() is the user's text.
class RenameError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace filerename {

// The name a typed text asks for: trimmed of white space and new lines at both ends; nothing when
// that is empty, equal to `current` or holds a "/" (no rename then, and nothing to report).
std::optional<std::string> requestedName(std::string_view typed, std::string_view current);

// "“name” already exists".
std::string existsMessage(std::string_view name);

// Renames `from` to `to` without ever replacing what is at `to`: renameat2 with RENAME_NOREPLACE,
// or, where the file system lacks it, link and unlink for a file. Throws RenameError when `to`
// exists, files::FileError with the system's reason otherwise.
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace filerename
} // namespace kivro
