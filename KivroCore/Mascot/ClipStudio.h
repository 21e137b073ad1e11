#pragma once

#include <sys/types.h>

#include <filesystem>

namespace kivro::ClipStudio {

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
