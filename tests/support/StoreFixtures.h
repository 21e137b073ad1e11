#pragma once

#include "KivroCore/Support/Log.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace kivro::test {

// What may stand where a store expects its file, and must never be read as one.
enum class NotAFile { fifo, device, linkToZero };

inline constexpr NotAFile kNotFiles[] = {NotAFile::fifo, NotAFile::device, NotAFile::linkToZero};

inline const char* name(NotAFile kind) {
    switch (kind) {
    case NotAFile::fifo:
        return "FIFO";
    case NotAFile::device:
        return "device";
    case NotAFile::linkToZero:
        return "link to /dev/zero";
    }
    return "";
}

// Makes one at `path`; the device is an endless one, like /dev/zero. False when this user may not
// make it (a device needs the right to).
inline bool makeNotAFile(const std::filesystem::path& path, NotAFile kind) {
    std::filesystem::create_directories(path.parent_path());
    switch (kind) {
    case NotAFile::fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case NotAFile::device:
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case NotAFile::linkToZero:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

// The type of what is at `path` itself (a link is not followed).
inline std::filesystem::file_type typeAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type();
}

inline std::filesystem::file_type fileType(NotAFile kind) {
    switch (kind) {
    case NotAFile::fifo:
        return std::filesystem::file_type::fifo;
    case NotAFile::device:
        return std::filesystem::file_type::character;
    case NotAFile::linkToZero:
        return std::filesystem::file_type::symlink;
    }
    return std::filesystem::file_type::none;
}

// The core's log lines while it lives, one per line.
class CoreLogCapture final {
public:
    CoreLogCapture() : m_lines(std::make_shared<Lines>()) {
        log::setSink([lines = m_lines](log::Level, std::string_view, std::string_view message) {
            std::lock_guard lock(lines->mutex);
            lines->text.append(message).append("\n");
        });
    }
    ~CoreLogCapture() { log::setSink({}); }
    CoreLogCapture(const CoreLogCapture&) = delete;
    CoreLogCapture& operator=(const CoreLogCapture&) = delete;

    std::string text() const {
        std::lock_guard lock(m_lines->mutex);
        return m_lines->text;
    }

private:
    struct Lines {
        std::mutex mutex;
        std::string text;
    };
    std::shared_ptr<Lines> m_lines;
};

} // namespace kivro::test
