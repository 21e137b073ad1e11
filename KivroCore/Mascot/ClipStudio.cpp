#include "KivroCore/Mascot/ClipStudio.h"

#include "KivroCore/Support/Files.h"

#include <cerrno>
#include <cstdint>
#include <string>

namespace kivro::ClipStudio {

namespace fs = std::filesystem;

namespace {

// Anything at the path takes the name, a dangling link included: writing there would follow it.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "", "." and ".." name a folder, not a file to number.
bool namesAFile(const fs::path& location) {
    fs::path name = location.filename();
    return !name.empty() && name != "." && name != "..";
}

// The candidates after the location itself: "stem 2.ext", "stem 3.ext", ...
class Numbered final {
public:
    explicit Numbered(const fs::path& location) : m_folder(location.parent_path()) {
        fs::path name = location.filename();
        fs::path extension = name.extension();
        // "name." has no extension worth keeping apart: the dot stays with the stem.
        if (extension == ".") {
            m_stem = name.string();
        } else {
            m_stem = name.stem().string();
            m_extension = extension.string();
        }
    }

    fs::path operator()(std::uint64_t n) const {
        return m_folder / (m_stem + " " + std::to_string(n) + m_extension);
    }

private:
    fs::path m_folder;
    std::string m_stem;
    std::string m_extension;
};

} // namespace

fs::path unique(const fs::path& location) {
    if (!namesAFile(location) || !taken(location))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (!taken(candidate))
            return candidate;
    }
}

fs::path reserveUnique(const fs::path& location, mode_t mode) {
    if (!namesAFile(location))
        throw files::FileError("no file name given in \"" + location.string() + "\"", EINVAL);
    if (files::createExclusive(location, mode))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (files::createExclusive(candidate, mode))
            return candidate;
    }
}

} // namespace kivro::ClipStudio
