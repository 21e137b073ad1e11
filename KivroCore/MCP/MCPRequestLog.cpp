#include "KivroCore/MCP/MCPRequestLog.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivro::MCPRequestLog {

namespace {

constexpr off_t trimAbove = 1'000'000;
constexpr std::size_t keepBytes = 500'000;

class LockedFile final {
public:
    // Opens the log for appending, creating it 0600, and locks it. A trim by another writer
    // replaces the file, so after taking the lock make sure it is still the file at the path.
    explicit LockedFile(const std::filesystem::path& file) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            m_fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (m_fd < 0)
                return;
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    close();
                    return;
                }
            }
            struct stat opened {};
            struct stat named {};
            if (::fstat(m_fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
                return;
            close();
        }
    }
    ~LockedFile() { close(); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    int fd() const { return m_fd; }

private:
    void close() {
        if (m_fd >= 0)
            ::close(m_fd); // also releases the lock
        m_fd = -1;
    }
    int m_fd = -1;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

void append(std::string_view tool, TimePoint at, const std::filesystem::path& file) {
    std::string line;
    try {
        nlohmann::json entry = {{"at", dates::iso8601(at)}, {"tool", std::string(tool)}};
        line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (const std::exception&) {
        return;
    }
    std::optional<LockedFile> log(std::in_place, file);
    // The folder is there for every request but the very first: made only when it is missing.
    if (log->fd() < 0 && errno == ENOENT && file.has_parent_path()) {
        try {
            files::createDirectories(file.parent_path(), 0700);
        } catch (const files::FileError& e) {
            log::warning("mcp", std::string("no folder for the request log: ") + e.what());
        }
        log.emplace(file);
    }
    if (log->fd() < 0) {
        log::warning("mcp", std::string("cannot open the request log: ") + std::strerror(errno));
        return;
    }
    if (!writeAll(log->fd(), line))
        return;
    off_t end = ::lseek(log->fd(), 0, SEEK_END);
    if (end <= trimAbove)
        return;
    auto contents = files::readFile(file);
    if (!contents)
        return;
    std::string_view kept(*contents);
    if (kept.size() > keepBytes)
        kept.remove_prefix(kept.size() - keepBytes);
    if (std::size_t newline = kept.find('\n'); newline != std::string_view::npos)
        kept.remove_prefix(newline + 1);
    try {
        files::atomicWrite(file, kept, 0600);
    } catch (const files::FileError& e) {
        log::warning("mcp", std::string("request log not trimmed: ") + e.what());
    }
}

std::size_t count(const std::filesystem::path& file) {
    auto contents = files::readFile(file);
    if (!contents)
        return 0;
    return static_cast<std::size_t>(std::count(contents->begin(), contents->end(), '\n'));
}

std::optional<TimePoint> lastRequest(const std::filesystem::path& file) {
    auto contents = files::readFile(file);
    if (!contents)
        return std::nullopt;
    std::string_view text(*contents);
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::size_t start = text.rfind('\n');
    std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
    nlohmann::json entry = nlohmann::json::parse(last, nullptr, false);
    if (!entry.is_object())
        return std::nullopt;
    auto at = entry.find("at");
    if (at == entry.end() || !at->is_string())
        return std::nullopt;
    return dates::parseIso8601(at->get<std::string>());
}

} // namespace kivro::MCPRequestLog
