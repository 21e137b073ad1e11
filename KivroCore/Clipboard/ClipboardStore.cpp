#include "KivroCore/Clipboard/ClipboardStore.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Support/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace kivro {

namespace fs = std::filesystem;

namespace {
void narrow(const fs::path& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    if ((info.st_mode & 07777 & ~mode) != 0)
        ::chmod(path.c_str(), info.st_mode & mode);
}
} // namespace

fs::path ClipboardStore::defaultDirectory() {
    return paths::productFolder() / "Clipboard";
}

ClipboardStore::ClipboardStore(fs::path directory) : m_directory(std::move(directory)) {}

ClipboardStore::~ClipboardStore() {
    flush();
}

ClipboardHistory ClipboardStore::load() {
    try {
        files::createDirectories(m_directory, 0700);
    } catch (const files::FileError& error) {
        log::warning("clipboard", std::string("clipboard folder: ") + error.what());
    }
    narrow(m_directory, 0700);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_directory, ec))
        if (entry.is_regular_file(ec))
            narrow(entry.path(), 0600);

    const fs::path file = m_directory / kHistoryFile;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return {};
    if (auto bytes = files::readFile(file)) {
        try {
            return ClipboardHistory::decode(*bytes);
        } catch (const ClipboardDecodeError& error) {
            log::warning("clipboard", std::string("history.json cannot be read: ") + error.what());
        }
    }
    // Kept for the user rather than overwritten by the next save.
    fs::rename(file, m_directory / kUnreadableFile, ec);
    if (ec)
        log::warning("clipboard", "history.json could not be moved aside: " + ec.message());
    return {};
}

void ClipboardStore::save(ClipboardHistory history) {
    std::lock_guard guard(m_mutex);
    m_pending = std::move(history);
    if (std::exchange(m_posted, true))
        return;
    m_writer.post([this] { writeNewest(); });
}

void ClipboardStore::flush() {
    m_writer.waitIdle();
}

void ClipboardStore::writeNewest() {
    std::optional<ClipboardHistory> history;
    {
        std::lock_guard guard(m_mutex);
        history.swap(m_pending);
        m_posted = false;
    }
    if (!history)
        return;
    try {
        files::atomicWrite(m_directory / kHistoryFile, history->encode(), 0600);
    } catch (const std::exception& error) {
        log::warning("clipboard", std::string("history.json not saved: ") + error.what());
    }
}

std::optional<fs::path> ClipboardStore::imagePath(std::string_view name) const {
    if (!clipids::isImageFileName(name))
        return std::nullopt;
    return m_directory / std::string(name);
}

bool ClipboardStore::writeImage(std::string_view name, std::string_view png) {
    auto path = imagePath(name);
    if (!path)
        return false;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST;
    std::size_t written = 0;
    while (written < png.size()) {
        const ssize_t n = ::write(fd, png.data() + written, png.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != png.size()) {
        ::unlink(path->c_str());
        return false;
    }
    return true;
}

void ClipboardStore::deleteImage(std::string_view name) {
    if (auto path = imagePath(name))
        ::unlink(path->c_str());
}

} // namespace kivro
