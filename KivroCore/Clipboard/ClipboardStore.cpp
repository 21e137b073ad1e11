#include "KivroCore/Clipboard/ClipboardStore.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Support/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

StoreFile journalFile(const fs::path& directory) {
    return StoreFile(directory / ClipboardStore::kJournalFile,
                     {"clipboard journal", "clipboard", ".unreadable", ClipboardStore::kMaxHistoryBytes});
}

// The changes of a journal, in order; a line that is no change (one a crash cut short) is passed over.
std::vector<ClipboardChange> changesIn(std::string_view journal) {
    std::vector<ClipboardChange> changes;
    for (std::size_t start = 0; start < journal.size();) {
        std::size_t end = journal.find('\n', start);
        if (end == std::string_view::npos)
            end = journal.size();
        if (auto change = ClipboardChange::decode(journal.substr(start, end - start)))
            changes.push_back(std::move(*change));
        start = end + 1;
    }
    return changes;
}

std::size_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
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

    std::optional<ClipboardHistory> history = readBoth(true);
    m_fileBytes = sizeOf(m_directory / kHistoryFile);
    // A line a crash cut short is dropped, so the next line starts on a line of its own.
    const fs::path journal = m_directory / kJournalFile;
    if (const auto bytes = journalFile(m_directory).read();
        bytes && !bytes->empty() && bytes->back() != '\n') {
        const std::size_t whole = bytes->rfind('\n') == std::string::npos ? 0 : bytes->rfind('\n') + 1;
        if (::truncate(journal.c_str(), static_cast<off_t>(whole)) != 0)
            log::warning("clipboard",
                         "history.journal could not be mended: " + std::string(std::strerror(errno)));
    }
    m_journalBytes = sizeOf(journal);
    return history ? std::move(*history) : ClipboardHistory();
}

std::optional<ClipboardHistory> ClipboardStore::readBoth(bool damagedAside) {
    // Kept for the user rather than overwritten by the next save.
    const StoreFile file = historyFile(m_directory);
    const auto bytes = file.read();
    ClipboardHistory history;
    if (bytes) {
        try {
            SalvagedClipboardHistory salvaged = ClipboardHistory::salvage(*bytes);
            if (salvaged.damaged && damagedAside)
                file.copyAside(*bytes, std::to_string(salvaged.history.items.size()) + " items kept");
            history = std::move(salvaged.history);
        } catch (const ClipboardDecodeError& error) {
            if (!damagedAside)
                return std::nullopt;
            file.setAside(error.what());
        }
    }
    if (const auto journal = journalFile(m_directory).read())
        history.apply(changesIn(*journal));
    return history;
}

namespace {
constexpr std::string_view thumbnailSuffix = ".thumb.png";
} // namespace

std::size_t ClipboardStore::removeLeftovers(const fs::path& directory) {
    const StoreFile history = historyFile(directory);
    std::size_t removed = history.removeTempFiles();
    std::vector<fs::path> sources = history.copies();
    sources.push_back(history.path());
    for (const fs::path& journal : journalFile(directory).copies())
        sources.push_back(journal);
    sources.push_back(directory / kJournalFile);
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

void ClipboardStore::append(ClipboardChange change, std::function<void()> done) {
    m_writer.post([this, change = std::move(change), done = std::move(done)] {
        writeChange(change);
        if (done)
            done();
    });
}

void ClipboardStore::flush() {
    m_writer.waitIdle();
}

void ClipboardStore::told(std::optional<SaveFailure> failure) {
    if (failure)
        log::warning("clipboard", "history not saved: " + failure->detail);
    if (m_onWritten)
        m_onWritten(failure);
}

void ClipboardStore::writeChange(const ClipboardChange& change) {
    // A change missing from the journal would make the later ones wrong: they wait for a whole save.
    if (m_journalBehind)
        return told(SaveFailure{SaveFailure::Kind::other, "an earlier change is still to be saved"});
    const std::string line = change.encode() + '\n';
    const fs::path path = m_directory / kJournalFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    std::size_t written = 0;
    int error = fd < 0 ? errno : 0;
    while (fd >= 0 && written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
        // A line cut short would join the next one: the journal ends where it ended.
        if (written != line.size() && ::ftruncate(fd, static_cast<off_t>(m_journalBytes)) != 0)
            error = errno;
        ::close(fd);
    }
    if (written != line.size()) {
        m_journalBehind = true;
        return told(SaveFailure::fromErrno(error, "history.journal: " + std::string(std::strerror(error))));
    }
    m_journalBytes += line.size();
    if (m_journalBytes > std::max(kMinJournalBytes, m_fileBytes))
        merge();
    told(std::nullopt);
}

void ClipboardStore::merge() {
    // Read back from disk, not handed over: the GUI thread copies nothing, and nothing is kept twice.
    const std::optional<ClipboardHistory> history = readBoth(false);
    if (!history)
        return;
    try {
        const std::string bytes = history->encode();
        files::atomicWrite(m_directory / kHistoryFile, bytes, 0600);
        m_fileBytes = bytes.size();
        ::unlink((m_directory / kJournalFile).c_str());
        m_journalBytes = 0;
    } catch (const std::exception& error) {
        // The journal still holds every change; the merge is tried again after the next one.
        log::warning("clipboard", std::string("history.json not merged with its journal: ") + error.what());
    }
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
        const std::string bytes = history->encode();
        files::atomicWrite(m_directory / kHistoryFile, bytes, 0600);
        // The file now holds every change the journal did.
        ::unlink((m_directory / kJournalFile).c_str());
        m_fileBytes = bytes.size();
        m_journalBytes = 0;
        m_journalBehind = false;
    } catch (const files::FileError& error) {
        failure = SaveFailure::fromErrno(error.errorNumber(), error.what());
    } catch (const std::exception& error) {
        failure = SaveFailure{SaveFailure::Kind::other, error.what()};
    }
    told(failure);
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
