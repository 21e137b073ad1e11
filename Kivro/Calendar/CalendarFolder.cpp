#include "Kivro/Calendar/CalendarFolder.h"

#include "KivroCore/Text/AsciiText.h"

#include <QLoggingCategory>

#include <fstream>
#include <iterator>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcCalendarFolder, "com.nelu.kivro.calendar")

bool isCalendarFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && text::asciiLowercased(entry.path().extension().string()) == ".ics";
}

ParsedCalendar readCalendar(const std::filesystem::path& file, std::uintmax_t size) {
    if (size > ParsedCalendar::kMaxBytes) {
        qCInfo(lcCalendarFolder).noquote()
            << "calendar file too large, skipped:" << QString::fromStdString(file.filename().string());
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParsedCalendar calendar = ParsedCalendar::parse(bytes);
    if (!calendar.readable())
        qCInfo(lcCalendarFolder).noquote()
            << "not a calendar, skipped:" << QString::fromStdString(file.filename().string());
    return calendar;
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
    for (const auto& [file, entry] : m_entries) {
        const QString path = QString::fromStdString(file.string());
        if (!m_watcher.files().contains(path))
            m_watcher.addPath(path);
    }
}

bool CalendarFolder::rescan() {
    bool changed = false;
    std::map<std::filesystem::path, Entry> next;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!isCalendarFile(*it))
            continue;
        const std::filesystem::path& file = it->path();
        std::error_code statError;
        const std::uintmax_t size = std::filesystem::file_size(file, statError);
        const auto modified = std::filesystem::last_write_time(file, statError);
        if (statError)
            continue;
        if (auto old = m_entries.find(file);
            old != m_entries.end() && old->second.size == size && old->second.modified == modified) {
            next.emplace(file, std::move(old->second));
            continue;
        }
        ++m_parses;
        next.emplace(file, Entry{size, modified, readCalendar(file, size)});
        changed = true;
    }
    for (const auto& [file, entry] : m_entries)
        changed = changed || !next.contains(file);
    m_entries = std::move(next);
    if (!m_watcher.directories().isEmpty())
        watch();
    return changed;
}

bool CalendarFolder::readable() const {
    for (const auto& [file, entry] : m_entries) {
        if (entry.calendar.readable())
            return true;
    }
    return false;
}

std::vector<const ParsedCalendar*> CalendarFolder::calendars() const {
    std::vector<const ParsedCalendar*> out;
    for (const auto& [file, entry] : m_entries) {
        if (entry.calendar.readable())
            out.push_back(&entry.calendar);
    }
    return out;
}

void CalendarFolder::burst() {
    if (rescan())
        emit changed();
}

} // namespace kivro
