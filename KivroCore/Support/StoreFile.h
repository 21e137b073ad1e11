#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// One file a store keeps the user's data in, read and set aside with care. Only a regular file (or
// a link to one) of at most `maxBytes` is read, so a FIFO, a device or an endless file in its place
// can never stop the app. What cannot be used is set aside, never overwritten: the newest copy is
// "<file><suffix>", earlier ones "<file><suffix>.1", ".2", ... up to kKeptCopies in all. A file
// moved aside keeps its mode; a copy written aside takes the file's mode, less any access for
// others. Every setting aside is logged as a warning in `category`.
class StoreFile final {
public:
    static constexpr std::size_t kKeptCopies = 5;

    struct Options {
        // How the log line names the file: "settings file".
        std::string what;
        std::string category;
        std::string asideSuffix;
        std::size_t maxBytes;
        // Files that belong to this one, named by what follows its name ("-wal"): they move
        // aside with it, to the name of its copy followed by the same ending.
        std::vector<std::string> companions = {};
    };

    StoreFile(std::filesystem::path path, Options options);

    const std::filesystem::path& path() const { return m_path; }

    // The file's bytes. Nothing when there is no file, and when what is there cannot be read as one:
    // it is then set aside, with the reason in the log.
    std::optional<std::string> read() const;
    // Moves the file aside because of `reason` (say, the JSON error), keeping its mode. Where it
    // went, or nothing when it could not be moved (the log says why).
    std::optional<std::filesystem::path> setAside(std::string_view reason) const;
    // Keeps `bytes`, what the file held when only part of it could be used, as a copy aside; the
    // file itself stays for the store to replace. Bytes one of the copies holds already are not
    // copied again.
    void copyAside(std::string_view bytes, std::string_view reason) const;
    // The copies kept aside, newest first.
    std::vector<std::filesystem::path> copies() const;
    // Removes what writes of this file left behind when the process died mid-write. How many.
    std::size_t removeTempFiles() const;

private:
    std::filesystem::path asidePath(std::size_t age) const;
    // The kept copy whose content is `bytes`, if there is one.
    std::optional<std::filesystem::path> copyHolding(std::string_view bytes) const;
    // Moves every copy one age older, dropping the oldest, so the newest place is free.
    void makeRoomAside() const;
    void logAside(std::string_view how, std::string_view reason, std::string_view kept,
                  const std::filesystem::path& aside, const std::string& failure) const;

    std::filesystem::path m_path;
    Options m_options;
};

} // namespace kivro
