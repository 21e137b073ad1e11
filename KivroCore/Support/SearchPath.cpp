#include "KivroCore/Support/SearchPath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kivro::searchPath {

std::vector<std::string> folders(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view entry = list.substr(start, end - start);
        if (entry.starts_with('/'))
            out.emplace_back(entry);
        start = end + 1;
    }
    return out;
}

std::optional<std::string> find(std::string_view program, std::string_view list) {
    if (program.empty() || program.find('/') != std::string_view::npos)
        return std::nullopt;
    for (const std::string& folder : folders(list)) {
        std::string candidate = folder;
        if (!candidate.ends_with('/'))
            candidate += '/';
        candidate += program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace kivro::searchPath
