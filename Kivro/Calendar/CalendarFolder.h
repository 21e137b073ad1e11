#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <vector>

namespace kivro {

// The iCalendar files a user puts in the product folder's "Calendars" (for desktops without a
// calendar store of their own). Files are watched, and a burst of changes is handled once; this
// only lists the files with their size and time, reading them is the calendar set's work off the
// GUI thread. GUI thread only.
class CalendarFolder final : public QObject {
    Q_OBJECT
public:
    static constexpr int kBurstMilliseconds = 120;

    struct File {
        std::filesystem::path path;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;

        bool operator==(const File&) const = default;
    };

    explicit CalendarFolder(std::filesystem::path folder, QObject* parent = nullptr);

    const std::filesystem::path& path() const { return m_folder; }
    // Makes the folder (0700) when missing and watches it and its files.
    void watch();
    // Lists the files again; true when a file came, went or changed.
    bool rescan();
    // The ".ics" files, by path.
    const std::vector<File>& files() const { return m_files; }

signals:
    void changed();

private:
    void burst();

    std::filesystem::path m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_burst;
    std::vector<File> m_files;
};

} // namespace kivro
