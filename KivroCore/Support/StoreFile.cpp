#include "KivroCore/Support/StoreFile.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace kivro {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Renames `from` to `to` unless something is at `to` already: an earlier copy is never replaced.
// The error number, or 0.
int moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: the check and the rename are not one step, which only
    // another writer of the same folder could notice.
    if (present(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

StoreFile::StoreFile(fs::path path, Options options)
    : m_path(std::move(path)), m_options(std::move(options)) {}

fs::path StoreFile::asidePath(std::size_t age) const {
    fs::path aside = m_path;
    aside += m_options.asideSuffix;
    if (age > 0)
        aside += "." + std::to_string(age);
    return aside;
}

std::optional<std::string> StoreFile::read() const {
    if (!present(m_path))
        return std::nullopt;
    try {
        return files::readRegularFile(m_path, m_options.maxBytes);
    } catch (const files::FileError& error) {
        setAside(error.what());
    }
    return std::nullopt;
}

void StoreFile::makeRoomAside() const {
    const auto with = [](fs::path path, const std::string& ending) { return path += ending; };
    std::vector<std::string> endings{""};
    endings.insert(endings.end(), m_options.companions.begin(), m_options.companions.end());
    for (const std::string& ending : endings) {
        ::unlink(with(asidePath(kKeptCopies - 1), ending).c_str());
        for (std::size_t age = kKeptCopies - 1; age > 0; --age)
            if (present(with(asidePath(age - 1), ending)))
                moveWithoutReplacing(with(asidePath(age - 1), ending), with(asidePath(age), ending));
    }
}

std::optional<fs::path> StoreFile::setAside(std::string_view reason) const {
    const fs::path aside = asidePath(0);
    makeRoomAside();
    const int error = moveWithoutReplacing(m_path, aside);
    if (error == 0)
        for (const std::string& ending : m_options.companions) {
            fs::path companion = m_path, companionAside = aside;
            companion += ending;
            companionAside += ending;
            if (present(companion))
                moveWithoutReplacing(companion, companionAside);
        }
    logAside("could not be read", reason, "kept aside as", aside, error ? std::strerror(error) : "");
    return error == 0 ? std::optional<fs::path>(aside) : std::nullopt;
}

std::optional<fs::path> StoreFile::copyHolding(std::string_view bytes) const {
    for (const fs::path& copy : copies()) {
        std::error_code ec;
        if (fs::file_size(copy, ec) != bytes.size() || ec)
            continue;
        try {
            if (files::readRegularFile(copy, m_options.maxBytes) == bytes)
                return copy;
        } catch (const files::FileError&) {
        }
    }
    return std::nullopt;
}

void StoreFile::copyAside(std::string_view bytes, std::string_view reason) const {
    // The same damaged file met at every launch is kept once, so the older copies stay.
    if (const auto kept = copyHolding(bytes)) {
        logAside("could be read only in part", reason, "a copy of the whole file is kept already as", *kept,
                 "");
        return;
    }
    const fs::path aside = asidePath(0);
    // The file's own mode, though never open to others: the copy holds the user's data.
    const mode_t mode = files::permissions(m_path).value_or(0600) & 0600;
    makeRoomAside();
    std::string failure;
    if (present(aside)) {
        failure = "an earlier copy is in the way";
    } else {
        try {
            files::atomicWrite(aside, bytes, mode);
        } catch (const files::FileError& error) {
            failure = error.what();
        }
    }
    logAside("could be read only in part", reason, "a copy of the whole file is kept as", aside, failure);
}

void StoreFile::logAside(std::string_view how, std::string_view reason, std::string_view kept,
                         const fs::path& aside, const std::string& failure) const {
    log::warning(m_options.category, m_options.what + " " + m_path.string() + " " + std::string(how) + " (" +
                                         std::string(reason) + "); " + std::string(kept) + " " +
                                         aside.string() +
                                         (failure.empty() ? "" : " (failed: " + failure + ")"));
}

std::vector<fs::path> StoreFile::copies() const {
    std::vector<fs::path> out;
    for (std::size_t age = 0; age < kKeptCopies; ++age)
        if (present(asidePath(age)))
            out.push_back(asidePath(age));
    return out;
}

std::size_t StoreFile::removeTempFiles() const {
    const std::string name = m_path.filename().string();
    const std::string asideName = name + m_options.asideSuffix;
    return files::removeTempFiles(m_path.parent_path(), [&](std::string_view target) {
        return target == name || target.starts_with(asideName);
    });
}

} // namespace kivro
