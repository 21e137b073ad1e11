#include "KivroCore/AI/AIRequestLog.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivro {

std::filesystem::path AIRequestLog::fileIn(const std::filesystem::path& productFolder) {
    return productFolder / "ai-requests.jsonl";
}

std::string AIRequestLog::line(TimePoint at, std::string_view path, std::string_view body) {
    nlohmann::json parsedBody = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsedBody.is_discarded())
        parsedBody = nlohmann::json::object();
    nlohmann::json object = {{"at", dates::iso8601(at)}, {"body", std::move(parsedBody)}, {"endpoint", path}};
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string AIRequestLog::newestPart(std::string_view content, std::size_t keepBytes) {
    if (content.size() <= keepBytes)
        return std::string(content);
    std::size_t start = content.size() - keepBytes;
    // Start at a line's beginning, so no line is kept in part.
    if (content[start - 1] != '\n') {
        std::size_t feed = content.find('\n', start);
        start = feed == std::string_view::npos ? content.size() : feed + 1;
    }
    return std::string(content.substr(start));
}

void AIRequestLog::append(const std::filesystem::path& file, std::string_view line, std::size_t capBytes,
                          std::size_t keepBytes) noexcept {
    try {
        try {
            files::createDirectories(file.parent_path(), 0700);
        } catch (const files::FileError&) {
            // The open below reports the real trouble.
        }
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            log::warning("ai", std::string("cannot open the AI request log: ") + std::strerror(errno));
            return;
        }
        // A log left readable by others by an older build is narrowed; it holds the user's text.
        ::fchmod(fd, 0600);
        std::size_t written = 0;
        while (written < line.size()) {
            ssize_t n = ::write(fd, line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        struct stat st {};
        const bool tooBig = ::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) > capBytes;
        ::close(fd);
        if (!tooBig)
            return;
        if (auto content = files::readFile(file))
            files::atomicWrite(file, newestPart(*content, keepBytes), 0600);
    } catch (const std::exception& e) {
        log::warning("ai", std::string("cannot write the AI request log: ") + e.what());
    } catch (...) {
        log::warning("ai", "cannot write the AI request log");
    }
}

} // namespace kivro
