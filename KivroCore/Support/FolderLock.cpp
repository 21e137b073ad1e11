#include "KivroCore/Support/FolderLock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kivro {

namespace {

std::optional<long> readHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(text, text + n, pid);
    if (error != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

// False when the number could not be written, as on a full disk; the lock holds all the same.
bool writeHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// An exclusive lock on `fd` without waiting: 0, or the error number.
int lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

std::string_view nextWord(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

template <typename Number> std::optional<Number> number(std::string_view text, int base) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

FolderLock::FolderLock(std::filesystem::path folder) : m_folder(std::move(folder)) {}

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_fileFd = -1;
    m_folderFd = -1;
}

FolderLock::Outcome FolderLock::acquire() {
    if (isHeld())
        return Outcome::held;
    m_holder.reset();
    m_error.clear();
    // The folder itself, which a read-only folder locks as well as a writable one: a Kivro that
    // started while the file could not be made still holds the folder once it can. Where the
    // folder cannot be locked (a network file system may refuse), the file alone holds it.
    const int folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        m_error = "cannot open " + m_folder.string() + ": " + std::strerror(errno);
        return Outcome::unavailable;
    }
    const std::filesystem::path file = m_folder / kFileName;
    const int folderError = lockNow(folderFd);
    if (folderError == 0) {
        m_folderFd = folderFd;
    } else {
        ::close(folderFd);
        if (folderError == EWOULDBLOCK) {
            m_holder = holderOf(m_folder);
            if (!m_holder) {
                const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
                if (fd >= 0) {
                    m_holder = readHolder(fd);
                    ::close(fd);
                }
            }
            return Outcome::heldElsewhere;
        }
    }
    bool writable = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        writable = false;
        fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        if (isHeld())
            return Outcome::held;
        m_error = "cannot lock " + m_folder.string() + ": " + std::strerror(folderError);
        return Outcome::unavailable;
    }
    if (const int error = lockNow(fd); error != 0) {
        if (error == EWOULDBLOCK) {
            // A holder that locks the file alone.
            m_holder = readHolder(fd);
            ::close(fd);
            release();
            return Outcome::heldElsewhere;
        }
        ::close(fd);
        if (isHeld())
            return Outcome::held;
        m_error = "cannot lock " + file.string() + ": " + std::strerror(error);
        return Outcome::unavailable;
    }
    if (writable)
        writeHolder(fd);
    m_fileFd = fd;
    return Outcome::held;
}

std::optional<long> FolderLock::holderOf(const std::filesystem::path& folder) {
    std::ifstream in("/proc/locks");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // The folder, else the file, which holds the folder alone where the folder takes no lock.
    for (const std::filesystem::path& locked : {folder, folder / kFileName}) {
        struct stat st {};
        if (::stat(locked.c_str(), &st) != 0)
            continue;
        if (auto pid = holderIn(text.str(), major(st.st_dev), minor(st.st_dev), st.st_ino))
            return pid;
    }
    return std::nullopt;
}

std::optional<long> FolderLock::holderIn(std::string_view locks, unsigned long deviceMajor,
                                         unsigned long deviceMinor, unsigned long inode) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:01:131090 0 EOF"; a waiter's line has "->" after the number.
    while (!locks.empty()) {
        const std::size_t end = std::min(locks.find('\n'), locks.size());
        std::string_view line = locks.substr(0, end);
        locks.remove_prefix(std::min(end + 1, locks.size()));
        nextWord(line); // "1:"
        std::string_view kind = nextWord(line);
        if (kind == "->")
            continue;
        if (kind != "FLOCK")
            continue;
        nextWord(line); // ADVISORY or MANDATORY
        nextWord(line); // READ or WRITE
        const auto pid = number<long>(nextWord(line), 10);
        const std::string_view file = nextWord(line);
        const std::size_t first = file.find(':');
        const std::size_t second = first == std::string_view::npos ? first : file.find(':', first + 1);
        if (!pid || *pid <= 0 || second == std::string_view::npos)
            continue;
        if (number<unsigned long>(file.substr(0, first), 16) == deviceMajor &&
            number<unsigned long>(file.substr(first + 1, second - first - 1), 16) == deviceMinor &&
            number<unsigned long>(file.substr(second + 1), 10) == inode)
            return pid;
    }
    return std::nullopt;
}

} // namespace kivro
