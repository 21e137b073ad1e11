#pragma once

#include "KivroCore/Calendar/CalendarReader.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <map>
#include <vector>

namespace kivro {

// The iCalendar files a user puts in the product folder's "Calendars" (for desktops without a
// calendar store of their own). Files are watched; a burst of changes is handled once, and a file
// whose size and modification time are unchanged is not parsed again. GUI thread only.
class CalendarFolder final : public QObject {
    Q_OBJECT
public:
    static constexpr int kBurstMilliseconds = 120;

    explicit CalendarFolder(std::filesystem::path folder, QObject* parent = nullptr);

    const std::filesystem::path& path() const { return m_folder; }
    // Makes the folder (0700) when missing and watches it and its files.
    void watch();
    // Reads new and changed files and forgets removed ones; true when anything differs.
    bool rescan();
    // At least one file holds a readable calendar.
    bool readable() const;
    std::vector<const ParsedCalendar*> calendars() const;
    // How many times a file was parsed (a file left alone is not parsed again).
    int parses() const { return m_parses; }

signals:
    void changed();

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        ParsedCalendar calendar;
    };

    void burst();

    std::filesystem::path m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_burst;
    std::map<std::filesystem::path, Entry> m_entries;
    int m_parses = 0;
};

} // namespace kivro
