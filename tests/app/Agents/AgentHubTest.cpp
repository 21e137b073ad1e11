#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentSocketServer.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSounds.h"
#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A hook's end of one connection: sends a line, then reads until the app closes.
class Hook final {
public:
    Hook(const std::string& path, std::string_view line) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL);
    }
    ~Hook() { ::close(m_fd); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    // What the app wrote before closing, or nothing while the connection stays open.
    std::optional<std::string> reply(std::chrono::milliseconds limit = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_read;
            m_read.append(buffer, static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

private:
    int m_fd = -1;
    std::string m_read;
};

std::string line(std::string_view source, std::string_view json) {
    return std::string(source) + "\t" + std::string(json) + "\n";
}

std::string request(std::string_view session, std::string_view extra = "") {
    return line("claude", R"({"hook_event_name":"PermissionRequest","session_id":")" + std::string(session) +
                              R"(","cwd":"/src/kivro","tool_name":"Bash","tool_input":{"command":"ls -la"})" +
                              std::string(extra) + "}");
}

class AgentHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        m_clock = clock.get();
        Platform::setClock(std::move(clock));
        auto sounds = std::make_unique<FakeSounds>();
        m_sounds = sounds.get();
        Platform::setSounds(std::move(sounds));

        AgentHub::Surroundings around;
        around.openAgentsTab = [this] { ++m_opens; };
        around.collapseNotch = [this] { ++m_collapses; };
        around.frontmostApp = [this] { return m_front; };
        around.now = [this] { return dates::fromUnixSeconds(1.8e9 + m_clock->now()); };
        m_socket = (paths::productFolder() / "agent.sock").string();
        m_hub = std::make_unique<AgentHub>(m_settings, m_hud, m_status, m_socket, around);
        QObject::connect(m_hub.get(), &AgentHub::petSignal,
                         [this](const MascotSignal& signal) { m_signals.push_back(signal); });
        m_hub->start();
        ASSERT_TRUE(m_hub->isListening());
    }
    void TearDown() override {
        m_hub.reset();
        Platform::setSounds(nullptr);
        Platform::setClock(nullptr);
    }

    // Sends a line and waits until the hub has handled it.
    std::unique_ptr<Hook> send(const std::string& text) {
        const auto before = m_handled;
        auto hook = std::make_unique<Hook>(m_socket, text);
        QMetaObject::Connection a =
            QObject::connect(m_hub.get(), &AgentHub::trackerChanged, [this] { ++m_handled; });
        QMetaObject::Connection b =
            QObject::connect(m_hub.get(), &AgentHub::pendingChanged, [this] { ++m_handled; });
        (void)QTest::qWaitFor([&] { return m_handled != before; }, 500);
        QObject::disconnect(a);
        QObject::disconnect(b);
        return hook;
    }

    const AgentSession* session(std::string_view id) const { return m_hub->tracker().session(id); }

    Settings m_settings{test::testHome() / "settings.json"};
    HUDModel m_hud;
    NotchStatus m_status;
    FakeClock* m_clock = nullptr;
    FakeSounds* m_sounds = nullptr;
    std::string m_socket;
    std::unique_ptr<AgentHub> m_hub;
    std::vector<MascotSignal> m_signals;
    std::optional<std::string> m_front;
    int m_opens = 0;
    int m_collapses = 0;
    int m_handled = 0;
};

bool jq(const std::string& json, const QString& filter) {
    QProcess p;
    p.start("jq", {"-e", filter});
    p.write(json.data(), static_cast<qint64>(json.size()));
    p.closeWriteChannel();
    p.waitForFinished(5000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct LineCase {
    const char* name;
    std::string line;
    bool approvals;
    // The session's state text after the line; empty: no session.
    const char* state;
    // The collapsed notch's symbol; empty: none.
    const char* hud;
    std::vector<MascotSignal::Kind> petSignals;
    bool staysOpen;
};
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

std::string stateText(const AgentSession& s) {
    using S = AgentSession::State;
    if (const auto* w = s.state.as<S::Working>())
        return "working:" + w->tool.value_or("");
    if (const auto* w = s.state.as<S::Waiting>())
        return "waiting:" + w->text;
    if (const auto* d = s.state.as<S::Done>())
        return "done:" + d->message.value_or("");
    return "idle";
}

using K = MascotSignal::Kind;
const LineCase kLines[] = {
    {"toolUse",
     line("claude", R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"Edit"})"),
     false,
     "working:Edit",
     "",
     {K::agentActivity},
     false},
    {"turnDone",
     line("codex", R"({"hook_event_name":"Stop","session_id":"s","last_assistant_message":"ok"})"),
     false,
     "done:ok",
     "checkmark.circle.fill",
     {K::agentDone},
     false},
    {"needsInput",
     line("claude",
          R"({"hook_event_name":"Notification","session_id":"s","notification_type":"permission_prompt"})"),
     false,
     "waiting:Needs your permission",
     "exclamationmark.bubble.fill",
     {K::agentNeedsInput},
     false},
    {"requestWithApprovalsOff",
     request("s"),
     false,
     "waiting:Wants to use Bash",
     "exclamationmark.bubble.fill",
     {K::agentNeedsInput},
     false},
    {"requestInAnAutoMode",
     request("s", R"(,"permission_mode":"BypassPermissions")"),
     true,
     "waiting:Wants to use Bash",
     "exclamationmark.bubble.fill",
     {K::agentNeedsInput},
     false},
    {"requestPutToTheUser",
     request("s"),
     true,
     "waiting:Wants to use Bash",
     "exclamationmark.bubble.fill",
     {K::agentNeedsInput},
     true},
    {"grokPromptLeadingTabs",
     "\t\t" + line("grok", R"({"hookEventName":"UserPromptSubmit","sessionId":"s"})"),
     false,
     "working:",
     "",
     {K::agentActivity},
     false},
    {"unknownName",
     line("cursor", R"({"hook_event_name":"Stop","session_id":"s"})"),
     false,
     "",
     "",
     {},
     false},
    {"noTab", "claude {\"hook_event_name\":\"Stop\"}\n", false, "", "", {}, false},
    {"nothingAfterTheTab", "claude\t\n", false, "", "", {}, false},
    {"invalidJSON", line("claude", R"({"hook_event_name":"Stop",)"), false, "", "", {}, false},
    {"topLevelArray", line("claude", R"([{"hook_event_name":"Stop"}])"), false, "", "", {}, false},
    // As deep as kivro-mcp reads, and one level deeper: a runaway hook's, dropped unparsed.
    {"nestedAsDeepAsAllowed",
     line("claude", R"({"hook_event_name":"SessionStart","session_id":"s","x":)" + std::string(63, '[') +
                        std::string(63, ']') + "}"),
     false,
     "idle",
     "",
     {},
     false},
    {"nestedTooDeep",
     line("claude", R"({"hook_event_name":"SessionStart","session_id":"s","x":)" + std::string(64, '[') +
                        std::string(64, ']') + "}"),
     false,
     "",
     "",
     {},
     false},
    {"sessionEnd",
     line("claude", R"({"hook_event_name":"SessionEnd","session_id":"s"})"),
     false,
     "",
     "",
     {},
     false},
};

class AgentHubLine : public AgentHubTest, public ::testing::WithParamInterface<LineCase> {};

} // namespace

TEST_P(AgentHubLine, BecomesSessionStateMessagePetSignalAndReply) {
    const LineCase& c = GetParam();
    m_settings.set(Keys::agentApprovals, c.approvals);
    auto hook = send(c.line);
    const auto reply = hook->reply(c.staysOpen ? 300ms : 3000ms);
    if (c.staysOpen) {
        EXPECT_FALSE(reply.has_value()) << "the connection waits for the user";
        ASSERT_EQ(m_hub->pending().size(), 1u);
        EXPECT_EQ(m_hub->pending()[0].detail, "ls -la");
        EXPECT_EQ(m_hub->pending()[0].project, "kivro");
        EXPECT_EQ(m_opens, 1);
        EXPECT_EQ(m_sounds->played, std::vector<std::string>{"message-new-instant"});
    } else {
        EXPECT_EQ(reply, std::optional<std::string>("")) << "closed without a line";
        EXPECT_TRUE(m_hub->pending().empty());
        EXPECT_EQ(m_opens, 0);
        EXPECT_TRUE(m_sounds->played.empty());
    }
    if (*c.state) {
        ASSERT_NE(session("s"), nullptr);
        EXPECT_EQ(stateText(*session("s")), c.state);
    } else {
        EXPECT_TRUE(m_hub->tracker().sessions().empty());
    }
    const auto& hud = m_hud.current();
    if (*c.hud) {
        ASSERT_TRUE(hud.has_value());
        EXPECT_EQ(hud->symbol, c.hud);
        EXPECT_FALSE(hud->value.has_value());
    } else {
        EXPECT_FALSE(hud.has_value());
    }
    std::vector<K> kinds;
    for (const auto& s : m_signals)
        kinds.push_back(s.kind());
    EXPECT_EQ(kinds, c.petSignals);
}

INSTANTIATE_TEST_SUITE_P(Lines, AgentHubLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentHubTest, EachHubLinksTheAIAppsOnItsFirstStartOnly) {
    // Two sets of parts in one process: each hub links once, however often it is started.
    std::vector<int> links(2, 0);
    std::vector<std::unique_ptr<AgentHub>> hubs;
    for (int i = 0; i < 2; ++i) {
        AgentHub::Surroundings around;
        around.linkAIApps = [&links, i] { ++links[i]; };
        hubs.push_back(std::make_unique<AgentHub>(
            m_settings, m_hud, m_status,
            (paths::productFolder() / ("hub" + std::to_string(i) + ".sock")).string(), around));
    }
    for (auto& hub : hubs) {
        hub->start();
        hub->stop();
        hub->start();
        EXPECT_TRUE(hub->isListening());
    }
    EXPECT_EQ(links, (std::vector<int>{1, 1}));
}

TEST_F(AgentHubTest, AllowAndDenyWriteTheDecisionAndCollapseAfterTheLastPrompt) {
    m_settings.set(Keys::agentApprovals, true);
    auto first = send(request("a"));
    auto second = send(request("b"));
    ASSERT_EQ(m_hub->pending().size(), 2u);

    m_hub->decide(m_hub->pending()[0].id, true);
    const auto allowed = first->reply();
    ASSERT_TRUE(allowed.has_value());
    EXPECT_EQ(
        *allowed,
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})"
        "\n");
    EXPECT_TRUE(jq(
        *allowed,
        R"(.hookSpecificOutput | .hookEventName == "PermissionRequest" and .decision == {"behavior":"allow"})"));
    EXPECT_EQ(m_collapses, 0) << "a prompt is still waiting";
    EXPECT_EQ(m_hud.current()->label, QString("Allowed"));
    EXPECT_EQ(stateText(*session("a")), "working:");

    m_hub->decide(m_hub->pending()[0].id, false);
    const auto denied = second->reply();
    ASSERT_TRUE(denied.has_value());
    EXPECT_TRUE(jq(
        *denied,
        R"(.hookSpecificOutput.decision | .behavior == "deny" and .reason == "Denied from the Kivro notch" and .message == "Denied from the Kivro notch")"));
    EXPECT_EQ(m_collapses, 1);
    EXPECT_EQ(m_hud.current()->symbol, "xmark.circle.fill");
    EXPECT_TRUE(m_hub->pending().empty());
    EXPECT_EQ(m_signals.back(), MascotSignal::agentActivity(AgentActivity::thinking));
}

TEST_F(AgentHubTest, AnUnansweredPromptClosesAfterThirtySecondsAndTheSessionWorksAgain) {
    m_settings.set(Keys::agentApprovals, true);
    auto hook = send(request("s"));
    ASSERT_EQ(m_hub->pending().size(), 1u);
    const QUuid id = m_hub->pending()[0].id;
    m_clock->advance(29.9);
    EXPECT_EQ(m_hub->pending().size(), 1u);
    m_clock->advance(0.1);
    EXPECT_TRUE(m_hub->pending().empty());
    EXPECT_EQ(hook->reply(), std::optional<std::string>(""));
    EXPECT_EQ(stateText(*session("s")), "working:");
    EXPECT_EQ(m_collapses, 1);
    // A late answer writes nothing.
    m_hub->decide(id, true);
    EXPECT_EQ(m_collapses, 1);
}

TEST_F(AgentHubTest, AskInTerminalClosesWithoutALine) {
    m_settings.set(Keys::agentApprovals, true);
    auto hook = send(request("s"));
    m_hud.hideNow();
    m_hub->askInTerminal(m_hub->pending()[0].id);
    EXPECT_EQ(hook->reply(), std::optional<std::string>(""));
    EXPECT_FALSE(m_hud.current().has_value());
    EXPECT_EQ(stateText(*session("s")), "working:");
}

TEST_F(AgentHubTest, PromptsBeyondSixteenAreHandedBackAtOnce) {
    m_settings.set(Keys::agentApprovals, true);
    std::vector<std::unique_ptr<Hook>> hooks;
    for (std::size_t i = 0; i < AgentHub::maxPending; ++i)
        hooks.push_back(send(request("s" + std::to_string(i))));
    ASSERT_EQ(m_hub->pending().size(), AgentHub::maxPending);
    auto extra = send(request("extra"));
    EXPECT_EQ(extra->reply(), std::optional<std::string>(""));
    EXPECT_EQ(m_hub->pending().size(), AgentHub::maxPending);
    EXPECT_EQ(stateText(*session("extra")), "waiting:Wants to use Bash");
}

TEST_F(AgentHubTest, StopClosesEveryPromptAndRemovesTheSocket) {
    m_settings.set(Keys::agentApprovals, true);
    auto a = send(request("a"));
    auto b = send(request("b"));
    m_hub->stop();
    EXPECT_TRUE(m_hub->pending().empty());
    EXPECT_EQ(a->reply(), std::optional<std::string>(""));
    EXPECT_EQ(b->reply(), std::optional<std::string>(""));
    EXPECT_FALSE(fs::exists(m_socket));
    EXPECT_FALSE(m_hub->isListening());
    EXPECT_EQ(session("a")->id, "a") << "the sessions stay";
}

TEST_F(AgentHubTest, LabelsAreCutToTwelveCharacters) {
    EXPECT_EQ(AgentHub::cutLabel("abcdefghijklmnopqrst"), "abcdefghijk\u2026");
    EXPECT_EQ(AgentHub::cutLabel("abcdefghijkl"), "abcdefghijkl");
    // Characters, not bytes: twelve accented letters and dashes stay whole.
    EXPECT_EQ(AgentHub::cutLabel("\u00e9t\u00e9-\u00e9t\u00e9-\u00e9t\u00e9-"),
              "\u00e9t\u00e9-\u00e9t\u00e9-\u00e9t\u00e9-");
    send(line("claude", R"({"hook_event_name":"Stop","session_id":"s","cwd":"/w/abcdefghijklmnopqrst"})"));
    EXPECT_EQ(m_hud.current()->label, QString::fromUtf8("abcdefghijk\u2026"));
}

TEST_F(AgentHubTest, SessionsExpireOnTheTimerWhichStopsWithTheLastOne) {
    send(line("claude", R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"Edit"})"));
    EXPECT_EQ(m_clock->pendingCount(), 1);
    m_signals.clear();
    m_clock->advance(630);
    EXPECT_EQ(stateText(*session("s")), "idle");
    EXPECT_EQ(m_signals, std::vector<MascotSignal>{MascotSignal::agentActivity(AgentActivity::idle)});
    m_clock->advance(1200);
    EXPECT_TRUE(m_hub->tracker().sessions().empty());
    EXPECT_EQ(m_clock->pendingCount(), 0);
    send(line("claude", R"({"hook_event_name":"SessionStart","session_id":"t"})"));
    EXPECT_EQ(m_clock->pendingCount(), 1);
}

TEST_F(AgentHubTest, APromptRecordsTheAppInFront) {
    m_front = "org.gnome.Terminal";
    send(line("claude", R"({"hook_event_name":"UserPromptSubmit","session_id":"s"})"));
    EXPECT_EQ(session("s")->hostApp, "org.gnome.Terminal");
    m_front = "firefox";
    send(line("claude", R"({"hook_event_name":"PreToolUse","session_id":"s"})"));
    EXPECT_EQ(session("s")->hostApp, "org.gnome.Terminal");
}

namespace {
int openDescriptors() {
    int open = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++open;
    return open;
}

// A hook that writes its line and goes without waiting; false when the socket's queue is full.
bool sendAndGo(const std::string& path, const std::string& text) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return sent;
}
} // namespace

// A runaway hook that makes up a session per call, from several processes at once: each line is
// read and its connection closed off the GUI thread, so no descriptor waits for the GUI thread;
// the GUI thread takes the flood in slices with other work between them; the oldest sessions end.
TEST_F(AgentHubTest, AFloodOfMadeUpSessionsCostsBoundedDescriptorsAndLeavesTheNewest) {
    constexpr int kWriters = 8;
    constexpr int kLinesEach = 400;
    const int before = openDescriptors();
    std::atomic<int> writing{kWriters};
    std::atomic<int> sent{0};
    // The GUI thread runs no events while the hooks write.
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kLinesEach; ++i) {
                const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
                if (!sendAndGo(
                        m_socket,
                        line("claude", R"({"hook_event_name":"SessionStart","session_id":")" + id + "\"}")))
                    break;
                ++sent;
            }
            --writing;
        });
    int worst = 0;
    while (writing > 0)
        worst = std::max(worst, openDescriptors() - before);
    for (auto& writer : writers)
        writer.join();
    ASSERT_GT(sent, 10 * static_cast<int>(AgentTracker::maxSessions));
    EXPECT_LE(worst, static_cast<int>(AgentSocketServer::maxConnections) + kWriters + 8)
        << "descriptors held for lines the GUI thread had yet to take";

    std::thread lastHook([this] {
        Hook(m_socket, line("claude", R"({"hook_event_name":"SessionStart","session_id":"last"})"));
    });
    bool answeredAmidTheFlood = false;
    QTimer::singleShot(0, [&] { answeredAmidTheFlood = session("last") == nullptr; });
    const bool arrived = QTest::qWaitFor([&] { return session("last") != nullptr; }, 30000);
    lastHook.join();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(answeredAmidTheFlood) << "the GUI thread waited for the whole flood";
    EXPECT_EQ(m_hub->tracker().sessions().size(), AgentTracker::maxSessions);
    EXPECT_EQ(m_hub->tracker().sessions().front().id, "last");
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(session("w" + std::to_string(w) + "-0"), nullptr) << "the oldest sessions end";
}
