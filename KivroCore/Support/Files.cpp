#include "KivroCore/Support/Files.h"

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

std::string randomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(8, 'x');
    for (char& c : out)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    return out;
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
        temp = folder / ("." + path.filename().string() + ".tmp-" + randomSuffix());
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
    // Non-blocking, so that opening a FIFO nobody writes to returns at once.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail("cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        throw FileError(path.string() + " is not a regular file", EINVAL);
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

} // namespace kivro::files
