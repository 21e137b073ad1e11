#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kivro::test {

// Gives the running test a private home: HOME, the XDG folders and TZ point into a fresh temp
// folder, and everything is put back (and the folder removed) afterwards. The test mains install
// one per test, so no test can touch the real home.
class IsolatedEnv final {
public:
    IsolatedEnv();
    ~IsolatedEnv();
    IsolatedEnv(const IsolatedEnv&) = delete;
    IsolatedEnv& operator=(const IsolatedEnv&) = delete;

    const std::filesystem::path& root() const { return m_root; }

private:
    void set(const std::string& name, const std::string& value);

    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The process's time zone (TZ), as the app reads it, for as long as this lives; UTC again after.
class ProcessZone final {
public:
    explicit ProcessZone(const std::string& zone);
    ~ProcessZone();
    ProcessZone(const ProcessZone&) = delete;
    ProcessZone& operator=(const ProcessZone&) = delete;
};

// The current test's private home (valid between a test's start and end).
std::filesystem::path testHome();

// A fresh empty folder inside the current test's private home.
std::filesystem::path makeTempDir(const std::string& name = "tmp");

// Installs the per-test environment listener; called by the test mains.
void installIsolatedEnvListener();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// The names of the entries of a folder, none when it does not exist.
std::set<std::string> fileNames(const std::filesystem::path& folder);

// The source tree, for test data and scripts.
std::filesystem::path sourceDir();

} // namespace kivro::test
