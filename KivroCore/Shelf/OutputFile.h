#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

namespace outputs {

namespace fs = std::filesystem;

// Whether the current user may create files in `folder` (access W_OK: false on a read-only mount).
bool canWrite(const fs::path& folder);

// Where the outputs of `source` go: the folder that holds it when `writable` says yes, else
// `downloads`.
fs::path folderFor(const fs::path& source, const fs::path& downloads,
                   const std::function<bool(const fs::path&)>& writable = canWrite);

// The last path component without its extension ("holiday.jpeg" gives "holiday", a folder or a
// name without extension stays whole).
std::string baseName(const fs::path& source);

// The base name of `source`, followed by " (suffix)" when a suffix is given.
std::string name(const fs::path& source, const std::optional<std::string>& suffix);

// The n-th candidate for `name`.`ext` in `folder`: n = 1 is "name.ext", then "name 2.ext", ...
fs::path candidate(const fs::path& folder, std::string_view name, std::string_view ext, unsigned long n);

} // namespace outputs

// One output file of a file action. The first free name is taken at once with O_EXCL, so two
// batches writing beside one source never get the same name; the writer fills a temp file beside
// it, and commit() renames that temp over the reservation. Unless committed, both files are
// removed when the object goes, so a failed write leaves nothing behind. Not copyable.
class OutputFile final {
public:
    // Reserves the first free "name.ext", "name 2.ext", ... in `folder` and makes the empty temp
    // file beside it. Throws files::FileError.
    static OutputFile reserve(const std::filesystem::path& folder, std::string_view name,
                              std::string_view ext);
    // The same for an output of `source`: in outputs::folderFor, under outputs::name.
    static OutputFile
    reserveFor(const std::filesystem::path& source, const std::optional<std::string>& suffix,
               std::string_view ext, const std::filesystem::path& downloads,
               const std::function<bool(const std::filesystem::path&)>& writable = outputs::canWrite);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    // The reserved location: the output's final name.
    const std::filesystem::path& path() const { return m_path; }
    // The hidden file beside it to write into; same extension, so writers that pick a format from
    // the name choose the right one.
    const std::filesystem::path& temp() const { return m_temp; }

    // Renames the temp file over the reservation and returns the final location. Throws
    // files::FileError (and then removes both).
    std::filesystem::path commit();
    // Removes both files now.
    void discard() noexcept;

private:
    OutputFile(std::filesystem::path path, std::filesystem::path temp);

    std::filesystem::path m_path;
    std::filesystem::path m_temp;
    bool m_done = false;
};

} // namespace kivro
