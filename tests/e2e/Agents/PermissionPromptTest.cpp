#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Base/Settings.h"
#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccessibleTree.h"

using namespace kivro;

namespace {

// The built program with its buttons visible on the accessibility bus.
class RunningKivro : public test::RunningKivro {
public:
    RunningKivro() : test::RunningKivro({"--no-onboarding"}, accessibleEnvironment()) {}

private:
    static QProcessEnvironment accessibleEnvironment() {
        QProcessEnvironment env = environment();
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return env;
    }
};

// The command Claude Code runs for a permission request, as the settings file holds it.
QString permissionCommand() {
    const auto settings = nlohmann::json::parse(test::readFile(AgentLink::claudeSettingsPath()));
    return QString::fromStdString(
        settings["hooks"]["PermissionRequest"][0]["hooks"][0]["command"].get<std::string>());
}

const QByteArray kRequest =
    R"({"session_id":"e2e","transcript_path":"/tmp/t.jsonl","cwd":"/work/kivro","permission_mode":"default",)"
    R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make test",)"
    R"("description":"Run the tests"}})";

// What the program reads at its start: approvals on or off.
// Links Claude Code with approvals on, as the settings window does, before the app starts.
void linkClaude() {
    Settings settings(paths::configFolder() / "settings.json");
    AgentLink::connectClaude(settings, true);
}

void writeApprovals(bool on) {
    test::writeFile(paths::configFolder() / "settings.json",
                    std::string(R"({"agentApprovals": )") + (on ? "true" : "false") + "}");
}

class PermissionPrompt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { atspi_init(); }
};

} // namespace

TEST_F(PermissionPrompt, AllowPressedInTheNotchAnswersTheWaitingHook) {
    linkClaude();
    writeApprovals(true);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    QProcess hook;
    hook.start("/bin/sh", {"-c", permissionCommand()});
    ASSERT_TRUE(hook.waitForStarted(5000));
    hook.write(kRequest);
    ASSERT_TRUE(hook.waitForBytesWritten(5000));
    hook.closeWriteChannel();

    ASSERT_TRUE(test::accessible::pressButton(kivro.pid(), "Allow"))
        << kivro.stderrText().toStdString() << test::accessible::tree();
    ASSERT_TRUE(hook.waitForFinished(20000));
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_EQ(
        hook.readAllStandardOutput().toStdString(),
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})"
        "\n");
    EXPECT_TRUE(hook.readAllStandardError().isEmpty());
}

TEST_F(PermissionPrompt, WithApprovalsOffTheHookReturnsAtOnceSayingNothing) {
    linkClaude();
    const QString command = permissionCommand();
    writeApprovals(false);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    QProcess hook;
    QElapsedTimer timer;
    timer.start();
    hook.start("/bin/sh", {"-c", command});
    hook.write(kRequest);
    hook.closeWriteChannel();
    ASSERT_TRUE(hook.waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_TRUE(hook.readAllStandardOutput().isEmpty());
}
