#pragma once

#include "KivroCore/Support/Dates.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kivro {

// The AI request log "Kivro/ai-requests.jsonl": one JSON line per stream or JSON request, so the
// user can see what was sent. It holds the user's text, so the file is 0600 in a 0700 folder,
// and it is capped: past `kCapBytes` only the newest lines up to `kKeepBytes` are kept.
class AIRequestLog final {
public:
    static constexpr std::size_t kCapBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kKeepBytes = 2 * 1024 * 1024;

    // The log in the product folder `productFolder`.
    static std::filesystem::path fileIn(const std::filesystem::path& productFolder);

    // {"at": ISO 8601 UTC with whole seconds, "body": the body as JSON (an empty object when the
    // bytes are not JSON), "endpoint": the path}, keys sorted, compact, ended by one line feed.
    static std::string line(TimePoint at, std::string_view path, std::string_view body);

    // The newest whole lines of `content` that fit in `keepBytes`.
    static std::string newestPart(std::string_view content, std::size_t keepBytes);

    // Appends one line, creating the folder and the file as needed. Never fails: a log that
    // cannot be written must not fail the request.
    static void append(const std::filesystem::path& file, std::string_view line,
                       std::size_t capBytes = kCapBytes, std::size_t keepBytes = kKeepBytes) noexcept;
};

} // namespace kivro
