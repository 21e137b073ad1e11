#include "KivroCore/Clipboard/ClipboardStore.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Support/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

namespace kivro {

namespace fs = std::filesystem;

namespace {
StoreFile historyFile(const fs::path& directory) {
    return StoreFile(directory / ClipboardStore::kHistoryFile,
                     {"clipboard history", "clipboard", ".unreadable", ClipboardStore::kMaxHistoryBytes});
}

// Every image file name in `bytes`: a UUID and ".png". Found in the raw text, so a damaged copy
// names its images as well as a sound one.
void collectImageNames(std::string_view bytes, std::set<std::string, std::less<>>& names) {
    constexpr std::string_view extension = ".png";
    constexpr std::size_t uuidLength = 36;
    for (std::size_t at = bytes.find(extension); at != std::string_view::npos;
         at = bytes.find(extension, at + 1)) {
        if (at < uuidLength)
            continue;
        const std::string_view name = bytes.substr(at - uuidLength, uuidLength + extension.size());
        if (clipids::isImageFileName(name))
            names.emplace(name);
    }
}
} // namespace

fs::path ClipboardStore::directoryIn(const fs::path& productFolder) {
    return productFolder / "Clipboard";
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
    files::narrowPermissions(m_directory, 0700);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_directory, ec))
        if (entry.symlink_status(ec).type() == fs::file_type::regular)
            files::narrowPermissions(entry.path(), 0600);

    // Kept for the user rather than overwritten by the next save.
    const StoreFile file = historyFile(m_directory);
    const auto bytes = file.read();
    if (!bytes)
        return {};
    try {
        SalvagedClipboardHistory salvaged = ClipboardHistory::salvage(*bytes);
        if (salvaged.damaged)
            file.copyAside(*bytes, std::to_string(salvaged.history.items.size()) + " items kept");
        return std::move(salvaged.history);
    } catch (const ClipboardDecodeError& error) {
        file.setAside(error.what());
    }
    return {};
}

namespace {
constexpr std::string_view thumbnailSuffix = ".thumb.png";
} // namespace

std::size_t ClipboardStore::removeLeftovers(const fs::path& directory) {
    const StoreFile history = historyFile(directory);
    std::size_t removed = history.removeTempFiles();
    std::vector<fs::path> sources = history.copies();
    sources.push_back(history.path());
    std::set<std::string, std::less<>> named;
    for (const fs::path& source : sources) {
        std::error_code ec;
        // What is not a regular file names no image; a history that cannot be read might.
        if (fs::status(source, ec).type() != fs::file_type::regular)
            continue;
        try {
            collectImageNames(files::readRegularFile(source, kMaxHistoryBytes), named);
        } catch (const files::FileError& error) {
            log::warning("clipboard", std::string("no clipboard image removed: ") + error.what());
            return removed;
        }
    }
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // An image's small picture ("<stem>.thumb.png") goes with its image.
        const std::string image = name.ends_with(thumbnailSuffix)
                                      ? name.substr(0, name.size() - thumbnailSuffix.size()) + ".png"
                                      : name;
        std::error_code typeError;
        if (!clipids::isImageFileName(image) || named.contains(image) ||
            it->symlink_status(typeError).type() != fs::file_type::regular)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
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
    std::optional<SaveFailure> failure;
    try {
        files::atomicWrite(m_directory / kHistoryFile, history->encode(), 0600);
    } catch (const files::FileError& error) {
        failure = SaveFailure::fromErrno(error.errorNumber(), error.what());
    } catch (const std::exception& error) {
        failure = SaveFailure{SaveFailure::Kind::other, error.what()};
    }
    if (failure)
        log::warning("clipboard", "history.json not saved: " + failure->detail);
    if (m_onWritten)
        m_onWritten(failure);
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
