#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace kivro::test {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<IsolatedEnv>& current() {
    static std::unique_ptr<IsolatedEnv> env;
    return env;
}

class IsolatedEnvListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { current() = std::make_unique<IsolatedEnv>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { current().reset(); }
};
} // namespace

IsolatedEnv::IsolatedEnv() {
    std::string pattern = (fs::temp_directory_path() / "kivro-test.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    for (const char* sub : {"home", "home/.local/share", "home/.config", "home/.cache", "runtime"})
        fs::create_directories(m_root / sub);
    ::chmod((m_root / "runtime").c_str(), 0700);
    set("HOME", (m_root / "home").string());
    set("XDG_DATA_HOME", (m_root / "home/.local/share").string());
    set("XDG_CONFIG_HOME", (m_root / "home/.config").string());
    set("XDG_CACHE_HOME", (m_root / "home/.cache").string());
    set("XDG_RUNTIME_DIR", (m_root / "runtime").string());
    set("TZ", "UTC");
    tzset();
}

IsolatedEnv::~IsolatedEnv() {
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    tzset();
    std::error_code ec;
    // Tests may leave read-only folders behind on purpose; make them removable first.
    for (auto it =
             fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_root, ec);
}

void IsolatedEnv::set(const std::string& name, const std::string& value) {
    if (!m_saved.contains(name)) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
}

ProcessZone::ProcessZone(const std::string& zone) {
    ::setenv("TZ", zone.c_str(), 1);
    tzset();
}

ProcessZone::~ProcessZone() {
    ::setenv("TZ", "UTC", 1);
    tzset();
}

fs::path testHome() {
    if (!current())
        throw std::logic_error("testHome() called outside a test");
    return current()->root() / "home";
}

fs::path makeTempDir(const std::string& name) {
    if (!current())
        throw std::logic_error("makeTempDir() called outside a test");
    fs::path base = current()->root() / "tmp";
    fs::create_directories(base);
    std::string pattern = (base / (name + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void installIsolatedEnvListener() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolatedEnvListener);
}

std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

fs::path sourceDir() {
    return KIVRO_SOURCE_DIR;
}

} // namespace kivro::test
