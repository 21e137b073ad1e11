#include "Kivro/Agents/AgentLink.h"
#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

// GLib's headers use the word "signals", which Qt defines as a macro.
#undef signals
#include <atspi/atspi.h>

#include <functional>

using namespace kivro;

namespace {

// The built program under the test's private home, its buttons visible on the accessibility bus.
class RunningKivro {
public:
    RunningKivro() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.*=true");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        m_process.setProcessEnvironment(env);
        m_process.start(KIVRO_APP_BINARY, {"--no-onboarding"});
    }
    ~RunningKivro() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitFor(const QString& text, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!stderrText().contains(text)) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return stderrText().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QString stderrText() {
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

// Depth-first search of one app's accessible tree for a showing push button with that name.
AtspiAccessible* findButton(AtspiAccessible* node, const char* name, int depth = 0) {
    if (!node || depth > 40)
        return nullptr;
    GError* error = nullptr;
    if (atspi_accessible_get_role(node, &error) == ATSPI_ROLE_PUSH_BUTTON) {
        gchar* n = atspi_accessible_get_name(node, nullptr);
        const bool match = n && std::string(n) == name;
        g_free(n);
        if (match) {
            g_object_ref(node);
            return node;
        }
    }
    g_clear_error(&error);
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        AtspiAccessible* found = findButton(child, name, depth + 1);
        if (child)
            g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// The accessible tree of every app, one line per node, for a failure's message.
void dump(AtspiAccessible* node, int depth, std::string& out) {
    if (!node || depth > 12)
        return;
    gchar* role = atspi_accessible_get_role_name(node, nullptr);
    gchar* name = atspi_accessible_get_name(node, nullptr);
    out += std::string(depth * 2, ' ') + (role ? role : "?") + " '" + (name ? name : "") + "'";
    if (depth == 1)
        out += " pid " + std::to_string(atspi_accessible_get_process_id(node, nullptr));
    out += "\n";
    g_free(role);
    g_free(name);
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        dump(child, depth + 1, out);
        if (child)
            g_object_unref(child);
    }
}

std::string accessibleTree() {
    std::string out;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    dump(desktop, 0, out);
    g_object_unref(desktop);
    return out;
}

// Presses the named button of the app with this process id; false when it does not show up.
bool pressButton(qint64 pid, const char* name, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const int apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (int i = 0; i < apps; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!app)
                continue;
            if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) {
                if (AtspiAccessible* button = findButton(app, name)) {
                    AtspiAction* action = atspi_accessible_get_action_iface(button);
                    const bool done = action && atspi_action_do_action(action, 0, nullptr);
                    if (action)
                        g_object_unref(action);
                    g_object_unref(button);
                    g_object_unref(app);
                    g_object_unref(desktop);
                    return done;
                }
            }
            g_object_unref(app);
        }
        g_object_unref(desktop);
        QThread::msleep(200);
    }
    return false;
}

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
    AgentLink::connectClaude(true);
    writeApprovals(true);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    QProcess hook;
    hook.start("/bin/sh", {"-c", permissionCommand()});
    ASSERT_TRUE(hook.waitForStarted(5000));
    hook.write(kRequest);
    ASSERT_TRUE(hook.waitForBytesWritten(5000));
    hook.closeWriteChannel();

    ASSERT_TRUE(pressButton(kivro.pid(), "Allow")) << kivro.stderrText().toStdString() << accessibleTree();
    ASSERT_TRUE(hook.waitForFinished(20000));
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_EQ(
        hook.readAllStandardOutput().toStdString(),
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})"
        "\n");
    EXPECT_TRUE(hook.readAllStandardError().isEmpty());
}

TEST_F(PermissionPrompt, WithApprovalsOffTheHookReturnsAtOnceSayingNothing) {
    AgentLink::connectClaude(true);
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
