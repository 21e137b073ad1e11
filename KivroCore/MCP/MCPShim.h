#pragma once

#include <filesystem>
#include <string>

namespace kivro::MCPShim {

// The text of the launcher script "bin/kivro-mcp" that AI apps run: a POSIX sh script that starts
// the kivro-mcp installed beside the app at `appPath` (its absolute path written in), or says on
// standard error where to get Kivro and exits with status 1. It never searches the disk.
std::string script(const std::filesystem::path& appPath);

} // namespace kivro::MCPShim
