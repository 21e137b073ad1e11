#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Base/Settings.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

std::string shipped() {
    return test::readFile(test::sourceDir() / "resources/kivro-agent");
}

} // namespace

// A hook script damaged while Kivro was away (zeroed by a torn write, emptied, made
// unexecutable) is the app's own again after the next launch, so the linked agents reach it.
TEST(HookScriptRepair, ALaunchWritesADamagedScriptAgain) {
    fs::create_directories(paths::home() / ".claude");
    {
        Settings settings(paths::configFolder() / "settings.json");
        AgentLink::connectClaude(settings, false);
    }
    const fs::path script = AgentLink::helperPath();
    ASSERT_EQ(test::readFile(script), shipped());

    struct Case {
        const char* name;
        std::string bytes;
        fs::perms mode;
    };
    const Case cases[] = {
        {"zeroed", std::string(shipped().size(), '\0'), fs::perms(0755)},
        {"empty", "", fs::perms(0755)},
        {"not executable", shipped(), fs::perms(0644)},
        {"missing", {}, fs::perms::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == fs::perms::none) {
            fs::remove(script);
        } else {
            test::writeFile(script, c.bytes);
            fs::permissions(script, c.mode);
        }
        test::RunningKivro kivro;
        ASSERT_TRUE(kivro.waitFor("hook script written again")) << kivro.stderrText().toStdString();
        // Ended once started in full, as a session ends it.
        ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
        EXPECT_EQ(test::readFile(script), shipped());
        EXPECT_EQ(files::permissions(script), std::optional<mode_t>(0755));
        EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    }
}
