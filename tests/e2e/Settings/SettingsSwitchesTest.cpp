// Every switch the Settings window of the real program shows, flipped as a screen reader flips it.
#include "RunningKivro.h"
#include "TestEnv.h"
#include "X11Driver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "AccessibleTree.h"

using namespace kivro;
using namespace kivro::test;

namespace {

using Json = nlohmann::json;

Json settingsFile() {
    const std::filesystem::path file = testHome() / ".config/Kivro/settings.json";
    if (!std::filesystem::exists(file))
        return Json::object();
    return Json::parse(readFile(file), nullptr, false);
}

// The settings' values that differ between two readings of the file.
std::map<std::string, Json> differences(const Json& before, const Json& after) {
    std::map<std::string, Json> out;
    for (const auto& [key, value] : after.items()) {
        if (!before.contains(key) || before[key] != value)
            out[key] = value;
    }
    return out;
}

// A reference that is let go of with the object.
struct Node {
    explicit Node(AtspiAccessible* node = nullptr) : node(node) {}
    Node(Node&& other) noexcept : node(std::exchange(other.node, nullptr)) {}
    Node& operator=(Node&& other) noexcept {
        std::swap(node, other.node);
        return *this;
    }
    ~Node() {
        if (node)
            g_object_unref(node);
    }
    AtspiAccessible* node;
};

// The Settings window of the program, once it is open.
Node settingsWindow(qint64 pid) {
    Node app(accessible::application(pid));
    if (!app.node)
        return Node();
    const int count = atspi_accessible_get_child_count(app.node, nullptr);
    for (int i = 0; i < count; ++i) {
        Node window(atspi_accessible_get_child_at_index(app.node, i, nullptr));
        if (window.node && accessible::name(window.node) == "Kivro Settings")
            return window;
    }
    return Node();
}

// The switches the window shows that a user can flip, by their words.
std::map<std::string, Node> switches(AtspiAccessible* window) {
    std::map<std::string, Node> out;
    accessible::walk(window, [&](AtspiAccessible* node) {
        if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_CHECK_BOX &&
            accessible::hasState(node, ATSPI_STATE_VISIBLE) &&
            accessible::hasState(node, ATSPI_STATE_SENSITIVE))
            out.try_emplace(accessible::name(node), static_cast<AtspiAccessible*>(g_object_ref(node)));
        return true;
    });
    return out;
}

bool flip(AtspiAccessible* box) {
    AtspiAction* action = atspi_accessible_get_action_iface(box);
    const bool done = action && atspi_action_do_action(action, 0, nullptr);
    if (action)
        g_object_unref(action);
    return done;
}

// The program as a screen reader meets it.
QProcessEnvironment screenReaderEnv() {
    QProcessEnvironment env = RunningKivro::environment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

// Opens Settings from the notch's button, as a user would.
Node openSettings(X11Driver& driver, RunningKivro& kivro) {
    Node window;
    waitUntil(
        [&] {
            // From below, so the notch is closed before the click opens it.
            driver.move(960, 800);
            QTest::qWait(500);
            driver.click(960, 15);
            accessible::pressButton(kivro.pid(), "Settings", 15000);
            return waitUntil([&] { return (window = settingsWindow(kivro.pid())).node != nullptr; }, 10000);
        },
        120000);
    return window;
}

} // namespace

TEST(SettingsSwitches, EachSwitchGoesOnOffAndOnAgainAndStaysSo) {
    atspi_init();
    // Turning a feature on may take the program a while on a busy machine; only a hang takes this long.
    atspi_set_timeout(30000, 60000);
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    // Apps the memory has seen have a switch each.
    writeFile(
        testHome() / ".config/Kivro/settings.json",
        R"({"memorySeenApps": {"org.gnome.TextEditor": "Text Editor", "org.gnome.Terminal": "Terminal"}})");
    // The coding agents are on this computer: an absent one's switch changes nothing.
    for (const char* folder : {".claude", ".codex", ".grok", ".config/opencode"})
        std::filesystem::create_directories(testHome() / folder);
    std::optional<RunningKivro> kivro;
    kivro.emplace(QStringList{"--no-onboarding"}, screenReaderEnv());
    ASSERT_TRUE(kivro->waitFor("launch:done")) << kivro->stderrText().toStdString();
    Node window = openSettings(driver, *kivro);
    ASSERT_TRUE(window.node) << accessible::tree();

    // A switch can bring others into view (a feature's details once it is on): those are flipped too.
    std::set<std::string> flipped;
    std::map<std::string, std::map<std::string, Json>> keysOf;
    for (bool more = true; more;) {
        more = false;
        for (auto& [name, box] : switches(window.node)) {
            if (!flipped.insert(name).second)
                continue;
            more = true;
            SCOPED_TRACE(name);
            std::vector<bool> steps = {true, false, true};
            if (accessible::hasState(box.node, ATSPI_STATE_CHECKED))
                steps.insert(steps.begin(), false);
            std::map<bool, Json> file;
            for (const bool on : steps) {
                const bool flippedOnce = flip(box.node);
                const bool turned =
                    flippedOnce &&
                    waitUntil([&] { return accessible::hasState(box.node, ATSPI_STATE_CHECKED) == on; },
                              60000);
                // A moment for a crash to end it, or for the switch to flip back.
                ASSERT_FALSE(kivro->process().state() == QProcess::NotRunning ||
                             kivro->process().waitForFinished(300))
                    << "Kivro "
                    << (kivro->process().exitStatus() == QProcess::CrashExit ? "crashed" : "ended")
                    << " turning it " << (on ? "on" : "off") << ":\n"
                    << kivro->stderrText().right(3000).toStdString();
                ASSERT_TRUE(flippedOnce) << "the switch cannot be flipped";
                ASSERT_TRUE(turned) << "the switch does not turn " << (on ? "on" : "off");
                EXPECT_EQ(accessible::hasState(box.node, ATSPI_STATE_CHECKED), on)
                    << "the switch flipped back";
                file[on] = settingsFile();
            }
            keysOf[name] = differences(file[false], file[true]);
        }
    }
    EXPECT_TRUE(flipped.contains("Show volume, brightness and Caps Lock in the notch")) << accessible::tree();

    // Each switch's settings are as it left them, also after a restart.
    const Json now = settingsFile();
    for (const auto& [name, keys] : keysOf) {
        for (const auto& [key, value] : keys) {
            // A list some switches share (the apps the memory reads) is checked by their state below.
            if (value.is_boolean()) {
                EXPECT_EQ(now.value(key, Json()), value) << name << ": " << key;
            }
        }
    }
    ASSERT_TRUE(kivro->stop()) << kivro->stderrText().right(3000).toStdString();
    window = Node();
    kivro.reset();
    kivro.emplace(QStringList{"--no-onboarding"}, screenReaderEnv());
    ASSERT_TRUE(kivro->waitFor("launch:done")) << kivro->stderrText().toStdString();
    window = openSettings(driver, *kivro);
    ASSERT_TRUE(window.node) << accessible::tree();
    // "Apps" opens the list of the apps' switches; it is no setting.
    std::map<std::string, Node> shown = switches(window.node);
    if (auto apps = shown.find("Apps"); apps != shown.end()) {
        const std::size_t closed = shown.size();
        if (!accessible::hasState(apps->second.node, ATSPI_STATE_CHECKED)) {
            ASSERT_TRUE(flip(apps->second.node));
        }
        waitUntil([&] { return switches(window.node).size() > closed; }, 60000);
        shown = switches(window.node);
        shown.erase("Apps");
    }
    std::set<std::string> missing = flipped;
    missing.erase("Apps");
    for (auto& [name, box] : shown) {
        missing.erase(name);
        if (flipped.contains(name)) {
            EXPECT_TRUE(accessible::hasState(box.node, ATSPI_STATE_CHECKED))
                << name << " is off after a restart";
        }
    }
    for (const std::string& name : missing)
        ADD_FAILURE() << name << " is gone after a restart";
    EXPECT_TRUE(kivro->stop());
}
