#include "KivroCore/Support/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kivro::files {

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(err), err);
}

class Fd final {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempSuffixLength = 8;

std::string randomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(kTempSuffixLength, 'x');
    for (char& c : out)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    return out;
}

std::string fileTypeName(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "something else";
}

[[noreturn]] void failNotRegular(const fs::path& path, mode_t mode) {
    throw FileError(path.string() + " is " + fileTypeName(mode) + ", not a regular file", EINVAL);
}

std::string tempFileName(const fs::path& path) {
    return "." + path.filename().string() + std::string(kTempMarker) + randomSuffix();
}

// The target name of one of atomicWrite's temp file names ".<target>.tmp-<8 letters or digits>".
std::optional<std::string_view> tempFileTarget(std::string_view name) {
    const std::size_t tail = kTempMarker.size() + kTempSuffixLength;
    if (name.size() <= 1 + tail || name.front() != '.')
        return std::nullopt;
    const std::string_view suffix = name.substr(name.size() - kTempSuffixLength);
    if (name.substr(name.size() - tail, kTempMarker.size()) != kTempMarker ||
        !std::ranges::all_of(suffix, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
        return std::nullopt;
    return name.substr(1, name.size() - 1 - tail);
}

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", path, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

void atomicWrite(const fs::path& path, std::string_view bytes, mode_t mode) {
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
        temp = folder / tempFileName(path);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (raw < 0 && errno != EEXIST)
            fail("cannot create", temp, errno);
    }
    if (raw < 0)
        fail("cannot create a temp file for", path, EEXIST);
    Fd fd(raw);
    try {
        // The umask may have narrowed the mode at creation; set exactly what was asked.
        if (::fchmod(fd.get(), mode) != 0)
            fail("cannot set the mode of", temp, errno);
        writeAll(fd.get(), bytes, temp);
        if (::fsync(fd.get()) != 0)
            fail("cannot sync", temp, errno);
        if (::close(fd.release()) != 0)
            fail("cannot close", temp, errno);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            fail("cannot replace", path, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

void createDirectories(const fs::path& path, mode_t mode) {
    if (path.empty())
        return;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return;
    if (path.has_parent_path() && path.parent_path() != path)
        createDirectories(path.parent_path(), mode);
    if (::mkdir(path.c_str(), mode) != 0) {
        if (errno == EEXIST && fs::is_directory(path, ec))
            return;
        fail("cannot create the folder", path, errno);
    }
    ::chmod(path.c_str(), mode);
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return out.str();
}

std::string readRegularFile(const fs::path& path, std::size_t maxBytes) {
    // Checked before opening: opening a device can have effects of its own, and a FIFO can block.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("cannot open", path, errno);
    if (!S_ISREG(st.st_mode))
        failNotRegular(path, st.st_mode);
    // Non-blocking all the same, should a FIFO take the file's place in the meantime.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("cannot open", path, errno);
    if (::fstat(fd.get(), &st) != 0)
        fail("cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        failNotRegular(path, st.st_mode);
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read", path, errno);
        }
        if (n == 0)
            return out;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes)
            throw FileError(path.string() + " is larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

void overwrite(const fs::path& path, std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("cannot open", path, errno);
    writeAll(fd.get(), bytes, path);
    if (::close(fd.release()) != 0)
        fail("cannot write", path, errno);
}

bool createExclusive(const fs::path& path, mode_t mode) {
    int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0) {
        if (errno == EEXIST)
            return false;
        fail("cannot create", path, errno);
    }
    ::close(raw);
    return true;
}

std::optional<mode_t> permissions(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

void narrowPermissions(const fs::path& path, mode_t mode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return;
    if ((st.st_mode & 07777 & ~mode) != 0)
        ::chmod(path.c_str(), st.st_mode & 07777 & mode);
}

std::size_t removeTempFiles(const fs::path& folder, const std::function<bool(std::string_view)>& ours) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto target = tempFileTarget(name);
        std::error_code typeError;
        if (!target || !ours(*target) || it->symlink_status(typeError).type() != fs::file_type::regular)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace kivro::files
