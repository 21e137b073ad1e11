// The half of ZipArchive.h that writes with libzip, in an object of its own: the app reaches it only
// through its media module, so the program itself never loads libzip.
#include "KivroCore/Shelf/ZipArchive.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace kivro::ziparchive {

namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The archive of no entries: only the end-of-central-directory record.
void writeEmptyArchive(const fs::path& output) {
    const std::string record = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    files::atomicWrite(output, record, 0644);
}

} // namespace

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
