#pragma once

#include "KivroCore/Mascot/PetSkin.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace kivro::SkinFile {

// A skin document is a few hundred bytes; anything past this is not one.
inline constexpr std::size_t kMaxBytes = 64 * 1024;

// Reads, parses and validates one skin file; only a regular file of at most kMaxBytes is read.
// Throws files::FileError, PetSkin::ReadError or PetSkin::SkinError.
PetSkin read(const std::filesystem::path& path);

// Every valid skin among the folder's files whose extension is exactly "tukskin", in listing
// order; what cannot be read or is no valid skin is left out. A folder that cannot be listed
// gives none.
std::vector<PetSkin> readFolder(const std::filesystem::path& folder);

} // namespace kivro::SkinFile
