#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivro {

// A zip archive could not be made; what() is the user's text, "zip failed".
class ZipError final : public std::runtime_error {
public:
    ZipError() : std::runtime_error("zip failed") {}
};

namespace ziparchive {

// One entry of the archive and where its content comes from.
struct Entry {
    enum class Kind { file, folder, link };
    std::string name; // folders end in "/"
    std::filesystem::path source;
    Kind kind = Kind::file;
    std::string linkTarget;

    bool operator==(const Entry&) const = default;
};

// What zipping `items` stores: one item stays the top entry under its own name; of several, those
// in the first one's folder go under their bare names and the others under their absolute path
// without the leading "/". Folders are walked without following links; links are stored as links;
// FIFOs, sockets and devices are left out (reading them could block for ever). Throws ZipError
// when an item or a folder cannot be read.
std::vector<Entry> plan(const std::vector<std::filesystem::path>& items);

// Writes the archive of `entries` to `output` (replaced). Throws ZipError.
void write(const std::vector<Entry>& entries, const std::filesystem::path& output);
// The same for the plan of `items`.
void write(const std::vector<std::filesystem::path>& items, const std::filesystem::path& output);

} // namespace ziparchive
} // namespace kivro
