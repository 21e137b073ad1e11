#include "KivroCore/Shelf/OutputFile.h"

#include "KivroCore/Support/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace kivro {

namespace outputs {

namespace {

std::string trimmedLastComponent(const fs::path& source) {
    std::string text = source.native();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

bool canWrite(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

fs::path folderFor(const fs::path& source, const fs::path& downloads,
                   const std::function<bool(const fs::path&)>& writable) {
    std::string text = source.native();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    const fs::path folder = fs::path(text).parent_path();
    if (!folder.empty() && writable(folder))
        return folder;
    return downloads;
}

std::string baseName(const fs::path& source) {
    const std::string last = trimmedLastComponent(source);
    const std::size_t dot = last.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0)
        return last;
    return last.substr(0, dot);
}

std::string name(const fs::path& source, const std::optional<std::string>& suffix) {
    std::string result = baseName(source);
    if (suffix)
        result += " (" + *suffix + ")";
    return result;
}

fs::path candidate(const fs::path& folder, std::string_view name, std::string_view ext, unsigned long n) {
    std::string file(name);
    if (n > 1)
        file += " " + std::to_string(n);
    file += ".";
    file += ext;
    return folder / file;
}

} // namespace outputs

namespace {

// A new empty file beside `path`, created exclusively with the usual permissions (umask applies).
std::filesystem::path makeTemp(const std::filesystem::path& path, std::string_view ext) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".kivro-";
        for (int i = 0; i < 8; ++i)
            name.push_back(kLetters[pick(random)]);
        name += ".";
        name += ext;
        std::filesystem::path temp = path.parent_path() / name;
        if (files::createExclusive(temp, 0666))
            return temp;
    }
    throw files::FileError("cannot create a temporary file beside \"" + path.string() + "\"", EEXIST);
}

} // namespace

OutputFile::OutputFile(std::filesystem::path path, std::filesystem::path temp)
    : m_path(std::move(path)), m_temp(std::move(temp)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_temp(std::move(other.m_temp)), m_done(other.m_done) {
    other.m_done = true;
}

OutputFile::~OutputFile() {
    discard();
}

OutputFile OutputFile::reserve(const std::filesystem::path& folder, std::string_view name,
                               std::string_view ext) {
    for (unsigned long n = 1;; ++n) {
        std::filesystem::path path = outputs::candidate(folder, name, ext, n);
        if (!files::createExclusive(path, 0666))
            continue;
        try {
            return OutputFile(path, makeTemp(path, ext));
        } catch (...) {
            ::unlink(path.c_str());
            throw;
        }
    }
}

OutputFile OutputFile::reserveFor(const std::filesystem::path& source,
                                  const std::optional<std::string>& suffix, std::string_view ext,
                                  const std::filesystem::path& downloads,
                                  const std::function<bool(const std::filesystem::path&)>& writable) {
    const std::filesystem::path folder = outputs::folderFor(source, downloads, writable);
    if (folder == downloads && !std::filesystem::exists(folder))
        files::createDirectories(folder, 0755);
    return reserve(folder, outputs::name(source, suffix), ext);
}

std::filesystem::path OutputFile::commit() {
    if (m_done)
        throw files::FileError("the output \"" + m_path.string() + "\" is already finished", EINVAL);
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        discard();
        throw files::FileError("cannot move the output to \"" + m_path.string() + "\"", error);
    }
    m_done = true;
    return m_path;
}

void OutputFile::discard() noexcept {
    if (m_done)
        return;
    m_done = true;
    ::unlink(m_temp.c_str());
    ::unlink(m_path.c_str());
}

} // namespace kivro
