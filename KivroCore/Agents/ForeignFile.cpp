#include "KivroCore/Agents/ForeignFile.h"

#include "KivroCore/Support/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivro::ForeignFile {

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw files::FileError(what + " " + path.string() + ": " + std::strerror(err), err);
}

void writeBackup(const fs::path& backup, std::string_view bytes, mode_t mode) {
    int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        fail("cannot create the backup", backup, errno);
    }
    auto cleanup = [&](int err) {
        ::close(fd);
        ::unlink(backup.c_str());
        fail("cannot write the backup", backup, err);
    };
    if (::fchmod(fd, mode) != 0)
        cleanup(errno);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            cleanup(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0)
        cleanup(errno);
    ::close(fd);
}

} // namespace

fs::path resolved(const fs::path& path) {
    fs::path current = fs::absolute(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(current, ec); ++hops) {
        fs::path target = fs::read_symlink(current, ec);
        if (ec)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    fs::path folder = fs::weakly_canonical(current.parent_path(), ec);
    return ec ? current : folder / current.filename();
}

std::optional<std::string> read(const fs::path& path) {
    return files::readFile(path);
}

fs::path backupPath(const fs::path& path) {
    fs::path backup = path;
    backup += backupSuffix;
    return backup;
}

void backUp(const fs::path& target, std::string_view previous) {
    writeBackup(backupPath(target), previous, files::permissions(target).value_or(0600));
}

void write(const fs::path& target, std::string_view bytes, const std::optional<std::string>& previous,
           mode_t newFileMode) {
    files::createDirectories(target.parent_path(), 0700);
    mode_t mode = files::permissions(target).value_or(newFileMode);
    if (previous)
        writeBackup(backupPath(target), *previous, mode);
    files::atomicWrite(target, bytes, mode);
}

void remove(const fs::path& target) {
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        fail("cannot remove", target, errno);
}

} // namespace kivro::ForeignFile
