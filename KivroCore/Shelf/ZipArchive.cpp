#include "KivroCore/Shelf/ZipArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace kivro::ziparchive {

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return text;
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void addTree(const fs::path& source, const std::string& name, std::vector<Entry>& entries) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
        throw ZipError();
    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
        if (length < 0)
            throw ZipError();
        target.resize(static_cast<std::size_t>(length));
        entries.push_back({name, source, Entry::Kind::link, target});
    } else if (S_ISREG(st.st_mode)) {
        entries.push_back({name, source, Entry::Kind::file, {}});
    } else if (S_ISDIR(st.st_mode)) {
        entries.push_back({name + "/", source, Entry::Kind::folder, {}});
        std::error_code error;
        fs::directory_iterator it(source, error);
        if (error)
            throw ZipError();
        std::vector<std::string> children;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error)
                throw ZipError();
            children.push_back(it->path().filename().native());
        }
        if (error)
            throw ZipError();
        std::ranges::sort(children);
        for (const std::string& child : children)
            addTree(source / child, name + "/" + child, entries);
    }
    // FIFOs, sockets and devices are left out.
}

} // namespace

std::vector<Entry> plan(const std::vector<fs::path>& items) {
    std::vector<Entry> entries;
    if (items.empty())
        return entries;
    const std::string first = withoutTrailingSlashes(items.front().native());
    if (items.size() == 1) {
        addTree(first, lastComponent(first), entries);
        return entries;
    }
    const std::string folder = parentOf(first);
    for (const fs::path& item : items) {
        const std::string path = withoutTrailingSlashes(item.native());
        std::string name;
        if (parentOf(path) == folder) {
            name = lastComponent(path);
        } else {
            name = path;
            while (name.starts_with('/'))
                name.erase(0, 1);
        }
        if (name.empty())
            throw ZipError();
        addTree(path, name, entries);
    }
    return entries;
}

} // namespace kivro::ziparchive
