#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kivro::fileurl {

// The local path a "file:" URL names (percent-escapes decoded to raw bytes, so names that are not
// UTF-8 survive), or nothing for any other URL and for a file URL on another host.
std::optional<std::filesystem::path> path(std::string_view url);

// The "file://" URL of an absolute path, with percent-escapes for every byte outside the
// unreserved and path characters.
std::string fromPath(const std::filesystem::path& path);

// The path without "." and ".." components and without repeated or trailing slashes.
std::filesystem::path standardized(const std::filesystem::path& path);

} // namespace kivro::fileurl
