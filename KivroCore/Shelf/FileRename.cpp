#include "KivroCore/Shelf/FileRename.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Text/Unicode.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivro::filerename {

namespace {

[[noreturn]] void failWith(int error, const std::filesystem::path& from, std::string_view newName) {
    if (error == EEXIST || error == ENOTEMPTY)
        throw RenameError(existsMessage(newName));
    throw files::FileError("Couldn't rename \"" + from.filename().string() + "\": " + std::strerror(error),
                           error);
}

} // namespace

std::optional<std::string> requestedName(std::string_view typed, std::string_view current) {
    std::string name = text::trimmed(typed);
    if (name.empty() || name == current || name.find('/') != std::string::npos)
        return std::nullopt;
    return name;
}

std::string existsMessage(std::string_view name) {
    return "\u201C" + std::string(name) + "\u201D already exists";
}

void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::string newName = to.filename().native();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        failWith(error, from, newName);
    // The file system cannot rename without replacing: a hard link fails when `to` exists, so a
    // file keeps the guarantee; a folder has no such way and is refused.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        failWith(errno, from, newName);
    if (S_ISDIR(st.st_mode))
        failWith(error, from, newName);
    if (::link(from.c_str(), to.c_str()) != 0)
        failWith(errno, from, newName);
    if (::unlink(from.c_str()) != 0) {
        const int unlinkError = errno;
        ::unlink(to.c_str());
        failWith(unlinkError, from, newName);
    }
}

} // namespace kivro::filerename
