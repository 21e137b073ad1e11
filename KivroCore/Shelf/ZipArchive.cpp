#include "KivroCore/Shelf/ZipArchive.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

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

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The archive of no entries: only the end-of-central-directory record.
void writeEmptyArchive(const fs::path& output) {
    const std::string record = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    files::atomicWrite(output, record, 0644);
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

void write(const std::vector<fs::path>& items, const fs::path& output) {
    write(plan(items), output);
}

void write(const std::vector<Entry>& entries, const fs::path& output) {
    if (entries.empty()) {
        writeEmptyArchive(output);
        return;
    }
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive) {
        log::warning("shelf", "zip: cannot create " + output.string());
        throw ZipError();
    }
    zip_t* za = archive.get();
    for (const Entry& entry : entries) {
        struct stat st {};
        if (::lstat(entry.source.c_str(), &st) != 0)
            throw ZipError();
        zip_int64_t index = -1;
        mode_t type = S_IFREG;
        switch (entry.kind) {
        case Entry::Kind::folder:
            index = zip_dir_add(za, entry.name.c_str(), ZIP_FL_ENC_GUESS);
            type = S_IFDIR;
            break;
        case Entry::Kind::file: {
            zip_source_t* source = zip_source_file(za, entry.source.c_str(), 0, -1);
            if (source) {
                index = zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
                if (index < 0)
                    zip_source_free(source);
            }
            break;
        }
        case Entry::Kind::link: {
            // The entry refers to `entry.linkTarget`, which lives in `entries` until the archive closes.
            zip_source_t* source = zip_source_buffer(za, entry.linkTarget.data(), entry.linkTarget.size(), 0);
            if (source) {
                index = zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
                if (index < 0)
                    zip_source_free(source);
                else
                    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
            }
            type = S_IFLNK;
            break;
        }
        }
        if (index < 0) {
            log::warning("shelf", std::string("zip: ") + zip_strerror(za));
            throw ZipError();
        }
        const zip_uint32_t attributes = static_cast<zip_uint32_t>(type | (st.st_mode & 07777)) << 16;
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, attributes);
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), st.st_mtime, 0);
    }
    if (zip_close(za) != 0) {
        log::warning("shelf", std::string("zip: ") + zip_strerror(za));
        throw ZipError();
    }
    archive.release();
}

} // namespace kivro::ziparchive
