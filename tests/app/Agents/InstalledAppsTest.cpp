#include "Kivro/Agents/InstalledApps.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// Puts a variable back as it was when the test ends.
class ScopedVariable final {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(InstalledApps, FindsAppsByTheirDesktopEntryOrCommandInThisSession) {
    fs::path home = test::testHome();
    fs::path bin = test::makeTempDir("bin");
    ScopedVariable path("PATH", bin.string() + ":/usr/bin:/bin");
    ScopedVariable dataDirs("XDG_DATA_DIRS", (home / "system-share").string());
    const MCPClient& cursor = *MCPClient::find("cursor");
    const MCPClient& zed = *MCPClient::find("zed");
    EXPECT_FALSE(InstalledApps::isInstalled(cursor));
    test::writeFile(home / "system-share/applications/cursor.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(InstalledApps::isInstalled(cursor));
    EXPECT_FALSE(InstalledApps::isInstalled(zed));
    test::writeFile(bin / "zeditor", "#!/bin/sh\n");
    EXPECT_TRUE(InstalledApps::isInstalled(zed));
    EXPECT_EQ(InstalledApps::configPath(zed), (home / ".config/zed/settings.json").string());
}
