#include "Kivro/Calendar/CalendarFolder.h"

#include "KivroCore/Text/AsciiText.h"

#include <algorithm>

namespace kivro {

namespace {

bool isCalendarFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && text::asciiLowercased(entry.path().extension().string()) == ".ics";
}

} // namespace

CalendarFolder::CalendarFolder(std::filesystem::path folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kBurstMilliseconds);
    connect(&m_burst, &QTimer::timeout, this, &CalendarFolder::burst);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_burst.start(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_burst.start(); });
}

void CalendarFolder::watch() {
    std::error_code error;
    if (!std::filesystem::exists(m_folder, error)) {
        std::filesystem::create_directories(m_folder, error);
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    const QString folder = QString::fromStdString(m_folder.string());
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    for (const File& file : m_files) {
        const QString path = QString::fromStdString(file.path.string());
        if (!m_watcher.files().contains(path))
            m_watcher.addPath(path);
    }
}

bool CalendarFolder::rescan() {
    std::vector<File> next;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!isCalendarFile(*it))
            continue;
        std::error_code sizeError;
        std::error_code timeError;
        File file{it->path(), std::filesystem::file_size(it->path(), sizeError),
                  std::filesystem::last_write_time(it->path(), timeError)};
        if (!sizeError && !timeError)
            next.push_back(std::move(file));
    }
    std::ranges::sort(next, {}, &File::path);
    const bool changed = next != m_files;
    m_files = std::move(next);
    if (!m_watcher.directories().isEmpty())
        watch();
    return changed;
}

void CalendarFolder::burst() {
    if (rescan())
        emit changed();
}

} // namespace kivro
