#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kivro::ClipStudio {

// The longest file name Linux file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// What reserveUnique may add to a name: a space and a number of up to 20 digits.
inline constexpr std::size_t kNumberBytes = 21;

// User text (a pet's or a skin's name) made fit to be part of one file name: "/" and control
// characters become "-", bytes that are not UTF-8 become U+FFFD, leading dots go (no hidden file,
// no "." or ".."), and the text is cut at a character boundary to leave `reservedBytes` of the
// 255-byte limit for what the caller adds. Nothing left gives `fallback`.
std::string safeNameComponent(std::string_view text, std::string_view fallback, std::size_t reservedBytes);

// The first location, starting with `location` itself, at which nothing exists: a taken name gets
// a space and the first free number from 2 up before its extension ("Tuk 2.mp4"). Creates and
// reserves nothing, so two callers asking at once may get the same answer: writers use
// reserveUnique instead.
std::filesystem::path unique(const std::filesystem::path& location);

// Like unique, but claims the name by creating an empty file there exclusively (with `mode`, as
// narrowed by the umask) and returns it, so concurrent writers never receive the same file. The
// caller writes into the returned file and removes it if it gives up. Throws files::FileError when
// the location names no file or the file cannot be created.
std::filesystem::path reserveUnique(const std::filesystem::path& location, mode_t mode = 0644);

} // namespace kivro::ClipStudio
