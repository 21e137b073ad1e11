#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::searchPath {

// The folders of a colon-separated list such as PATH or XDG_DATA_DIRS, in order. Relative and empty
// entries are skipped: they would name folders below whatever the working folder happens to be.
std::vector<std::string> folders(std::string_view list);

// The first executable regular file named `program` in the folders of `list`; nothing when none.
std::optional<std::string> find(std::string_view program, std::string_view list);

} // namespace kivro::searchPath
