#include "Kivro/Agents/AgentSocketServer.h"

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A plain client of the socket, as the hook script and the MCP command are.
class Client final {
public:
    explicit Client(const std::string& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void closeWriting() { ::shutdown(m_fd, SHUT_WR); }

    // Everything until the app closes the connection, while the GUI thread runs; nothing when
    // the connection is still open after `limit`.
    std::optional<std::string> readToEnd(std::chrono::milliseconds limit = 5000ms) {
        std::string out;
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[65536];
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return out;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

struct Received {
    AgentRequest request;
    std::shared_ptr<AgentReply> reply;
};

class AgentSocketServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = (paths::productFolder() / "agent.sock").string();
        m_server = std::make_unique<AgentSocketServer>(m_path, [this](AgentRequest request, auto reply) {
            m_received.push_back({request, reply});
            if (m_answer)
                m_answer(request, *reply);
        });
    }

    bool waitForLines(std::size_t count, int ms = 5000) {
        return QTest::qWaitFor([&] { return m_received.size() >= count; }, ms);
    }

    std::string m_path;
    std::unique_ptr<AgentSocketServer> m_server;
    std::vector<Received> m_received;
    std::function<void(const AgentRequest&, AgentReply&)> m_answer;
};

fs::path standInHook() {
    return test::sourceDir() / "tests/app/Agents/stand-in-hook.pl";
}

} // namespace

TEST_F(AgentSocketServerTest, ListensPrivatelyAndReplacesAStaleSocket) {
    fs::create_directories(paths::productFolder());
    fs::permissions(paths::productFolder(), fs::perms(0755));
    test::writeFile(m_path, "left by an earlier run");
    ::umask(0);
    m_server->start();
    ::umask(022);
    EXPECT_TRUE(m_server->isListening());
    EXPECT_EQ(*files::permissions(paths::productFolder()), 0700u);
    EXPECT_TRUE(fs::is_socket(m_path));
    EXPECT_EQ(*files::permissions(m_path), 0600u);

    m_server->stop();
    EXPECT_FALSE(fs::exists(m_path));
    Client late(m_path);
    EXPECT_FALSE(late.connected());
}

TEST_F(AgentSocketServerTest, BindsTheLongestPathTheAddressHolds) {
    fs::path folder = test::makeTempDir("long");
    auto pathOf = [&](std::size_t length) {
        std::string base = folder.string() + "/";
        return base + std::string(length - base.size(), 's');
    };
    AgentSocketServer longest(pathOf(AgentSocketServer::maxPathBytes), {});
    EXPECT_NO_THROW(longest.start());
    AgentSocketServer tooLong(pathOf(AgentSocketServer::maxPathBytes + 1), {});
    try {
        tooLong.start();
        FAIL() << "bound a path the address cannot hold";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENAMETOOLONG);
    }
    EXPECT_FALSE(fs::exists(pathOf(AgentSocketServer::maxPathBytes + 1)));
}

TEST_F(AgentSocketServerTest, HandlesOnlyTheFirstLineAndRepliesOnce) {
    m_answer = [](const AgentRequest&, AgentReply& reply) {
        reply.send(R"({"ok":true})");
        reply.send(R"({"ok":"again"})");
    };
    m_server->start();
    Client client(m_path);
    client.write("mcp\t{\"a\":1}\nmcp\t{\"b\":2}\n"); // the writing side stays open
    EXPECT_EQ(client.readToEnd(), "{\"ok\":true}\n");
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].request.name, "mcp");
    EXPECT_EQ(m_received[0].request.body, "{\"a\":1}");
    QTest::qWait(100);
    EXPECT_EQ(m_received.size(), 1u);
}

TEST_F(AgentSocketServerTest, DropsEmptyLinesAndDeliversUnterminatedAndRepairedOnes) {
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.close(); };
    m_server->start();
    {
        Client empty(m_path);
        empty.write("\n");
        EXPECT_EQ(empty.readToEnd(), "");
    }
    {
        Client unterminated(m_path);
        unterminated.write("mcp\t{\"tool\":\"get_clipboard\"}");
        unterminated.closeWriting();
        EXPECT_EQ(unterminated.readToEnd(), "");
    }
    {
        Client badBytes(m_path);
        badBytes.write("mcp\t\xFF\xFEok\n");
        EXPECT_EQ(badBytes.readToEnd(), "");
    }
    {
        Client nothing(m_path);
        nothing.closeWriting();
        EXPECT_EQ(nothing.readToEnd(), ""); // closed without reaching the handler
    }
    ASSERT_TRUE(waitForLines(2));
    QTest::qWait(100);
    ASSERT_EQ(m_received.size(), 2u);
    EXPECT_EQ(m_received[0].request.body, "{\"tool\":\"get_clipboard\"}");
    EXPECT_EQ(m_received[1].request.body, "\xEF\xBF\xBD\xEF\xBF\xBDok");
}

TEST_F(AgentSocketServerTest, ASilentClientDoesNotHoldUpOthersAndIsClosedAtItsDeadline) {
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.close(); };
    m_server->start();
    auto started = std::chrono::steady_clock::now();
    Client silent(m_path);
    Client dawdler(m_path);
    dawdler.write("mcp\t{\"half\":");
    QTest::qWait(50);
    Client prompt(m_path);
    prompt.write("mcp\t{}\n");
    ASSERT_TRUE(waitForLines(1, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, AgentSocketServer::readDeadline / 2);
    EXPECT_EQ(m_received[0].request.body, "{}");

    EXPECT_EQ(silent.readToEnd(5000ms), "");
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, AgentSocketServer::readDeadline);
    EXPECT_LT(waited, AgentSocketServer::readDeadline + 1500ms);
    // What a dawdler sent by its deadline is its line.
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(m_received[1].request.body, "{\"half\":");
    QTest::qWait(100);
    EXPECT_EQ(m_received.size(), 2u);
}

TEST_F(AgentSocketServerTest, SilentConnectionsBeyondTheCapNeverStarveARealHook) {
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.close(); };
    m_server->start();
    std::vector<std::unique_ptr<Client>> silent;
    for (std::size_t i = 0; i < AgentSocketServer::maxConnections; ++i) {
        silent.push_back(std::make_unique<Client>(m_path));
        ASSERT_TRUE(silent.back()->connected());
    }
    QTest::qWait(100);
    auto started = std::chrono::steady_clock::now();
    Client hook(m_path);
    hook.write("mcp\t{}\n");
    ASSERT_TRUE(waitForLines(1, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, AgentSocketServer::readDeadline / 2);
    EXPECT_EQ(m_received[0].request.name, "mcp");
    // The oldest silent one made room and was closed at once; the newest is still open.
    EXPECT_EQ(silent.front()->readToEnd(500ms), "");
    EXPECT_EQ(silent.back()->readToEnd(100ms), std::nullopt);
}

// A burst of hook events lands while the worker is busy accepting: the queue the kernel keeps
// for the socket must be as long as the system allows, or the late ones are refused.
TEST_F(AgentSocketServerTest, ListensWithTheSystemsLongestQueue) {
    m_server->start();
    QProcess ss;
    ss.start("ss", {"-xlH", "src", QString::fromStdString(m_path)});
    if (!ss.waitForFinished(5000) || ss.exitCode() != 0)
        GTEST_SKIP() << "ss (iproute2) cannot list the socket here";
    // Columns: type, state, queued, queue length, address, ...
    const QStringList columns = QString::fromUtf8(ss.readAllStandardOutput()).simplified().split(' ');
    ASSERT_GE(columns.size(), 5) << columns.join(' ').toStdString();
    std::ifstream limitFile("/proc/sys/net/core/somaxconn");
    int systemLimit = 0;
    limitFile >> systemLimit;
    ASSERT_GT(systemLimit, 0);
    EXPECT_EQ(columns[3].toInt(), systemLimit);
}

TEST_F(AgentSocketServerTest, OutOfDescriptorsTheServerDropsConnectionsInsteadOfSpinning) {
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.close(); };
    m_server->start();
    int open = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++open;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(open + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 16; ++i)
        clients.push_back(std::make_unique<Client>(m_path));
    // With no descriptor left to accept them, a loop that retried at once would burn a core.
    const std::clock_t cpuBefore = std::clock();
    QTest::qWait(500);
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    clients.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_LT(cpuSeconds, 0.15);

    Client hook(m_path);
    hook.write("mcp\t{}\n");
    ASSERT_TRUE(waitForLines(1, 2000));
    EXPECT_EQ(m_received.back().request.name, "mcp");
}

TEST_F(AgentSocketServerTest, CutsOffAnEndlessLine) {
    m_server->start();
    Client flood(m_path);
    // More than the cap, never a newline, the socket left open. The writer blocks once the
    // server stops reading, until the connection is closed under it.
    std::thread writer([&] { flood.write("mcp\t" + std::string(5 << 20, 'x')); });
    bool arrived = waitForLines(1);
    if (arrived)
        m_received[0].reply->close();
    else
        m_server->stop();
    writer.join();
    ASSERT_TRUE(arrived);
    EXPECT_GT(m_received[0].request.body.size(), AgentSocketServer::maxLineBytes - 4);
    EXPECT_LE(m_received[0].request.body.size(),
              AgentSocketServer::maxLineBytes + AgentSocketServer::chunkBytes);
}

TEST_F(AgentSocketServerTest, AReplyClosedFirstWritesNothing) {
    m_answer = [](const AgentRequest&, AgentReply& reply) {
        reply.close();
        reply.send("{}");
        EXPECT_TRUE(reply.isClosed());
    };
    m_server->start();
    Client client(m_path);
    client.write("mcp\t{}\n");
    EXPECT_EQ(client.readToEnd(), "");
}

TEST_F(AgentSocketServerTest, AReplyDroppedByEveryoneClosesTheConnection) {
    m_server->start();
    Client client(m_path);
    client.write("mcp\t{}\n");
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(client.readToEnd(200ms), std::nullopt); // still open while the line is held
    m_received.clear();
    EXPECT_EQ(client.readToEnd(), "");
}

TEST_F(AgentSocketServerTest, LinesReadBeforeStopAreDropped) {
    m_server->start();
    Client client(m_path);
    client.write("mcp\t{}\n");
    // Give the worker time to read the line, but run no events: the line waits in the queue.
    std::this_thread::sleep_for(200ms);
    m_server->stop();
    QTest::qWait(100);
    EXPECT_TRUE(m_received.empty());
    EXPECT_EQ(client.readToEnd(), "");
}

TEST_F(AgentSocketServerTest, ChecksThePeerIsTheSameUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(AgentSocketServer::peerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(AgentSocketServer::peerIsSameUser(-1));
}

TEST_F(AgentSocketServerTest, RefusesAConnectionFromAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user; the peer check itself is tested above";
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.send("{\"secret\":1}"); };
    m_server->start();
    // Open the way for the other user on purpose, so only the peer check stands between them;
    // only inside this test's own temp folder (the system's temp folder is already open).
    const fs::path testRoot = test::testHome().parent_path();
    for (fs::path p = paths::productFolder(); p != testRoot.parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0711);
    ::chmod(m_path.c_str(), 0666);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.data(), m_path.size());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(11);
        const char line[] = "claude\t{\"hook_event_name\":\"Stop\"}\n";
        [[maybe_unused]] ssize_t w = ::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::_exit(n <= 0 ? 0 : 12); // closed (or reset) without a word
    }
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QTest::qWait(100);
    EXPECT_TRUE(m_received.empty());
}

TEST_F(AgentSocketServerTest, AStandInHookScriptGetsTheDecisionReply) {
    const std::string decision =
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
    m_answer = [&](const AgentRequest& request, AgentReply& reply) {
        const auto& event = request.event;
        if (event && event->kind.is<AgentEvent::Kind::PermissionRequest>())
            reply.send(decision);
        else
            reply.close();
    };
    m_server->start();
    QProcess hook;
    hook.start("/usr/bin/perl", {QString::fromStdString(standInHook().string()), "claude"});
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(R"({"hook_event_name":"PermissionRequest","session_id":"s1","tool_name":"Bash",
                   "tool_input":{"command":"rm -rf build"}})");
    hook.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hook.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(hook.readAllStandardOutput().toStdString(), decision + "\n");
    ASSERT_EQ(m_received.size(), 1u);
    const auto& event = m_received[0].request.event;
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, (AgentEvent::Kind{AgentEvent::Kind::PermissionRequest{"Bash", "rm -rf build"}}));
}

TEST_F(AgentSocketServerTest, AnInstalledHookCommandReachesTheSocketFromATrickyPath) {
    // The hook script lives where a quote, a dollar sign and a space would trip a shell.
    fs::path dir = test::makeTempDir() / "it's $HOME \"x\"";
    fs::create_directories(dir);
    fs::path helper = dir / "kivro-agent";
    fs::copy_file(standInHook(), helper);
    std::string settings = AgentHookConfig::installClaude(std::nullopt, helper.string(), false, 45);
    std::string command = nlohmann::json::parse(settings)["hooks"]["Stop"][0]["hooks"][0]["command"];
    m_answer = [](const AgentRequest&, AgentReply& reply) { reply.close(); };
    m_server->start();

    QProcess agent;
    agent.start("/bin/sh", {"-c", QString::fromStdString(command)});
    ASSERT_TRUE(agent.waitForStarted());
    agent.write(
        R"({"hook_event_name":"Stop","session_id":"s9","cwd":"/w/app","last_assistant_message":"Done."})");
    agent.closeWriteChannel();
    ASSERT_TRUE(waitForLines(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return agent.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().toStdString();
    EXPECT_EQ(m_received[0].request.name, "claude");
    const auto& event = m_received[0].request.event;
    ASSERT_TRUE(event);
    EXPECT_EQ(event->sessionID, "s9");
    EXPECT_EQ(event->kind, (AgentEvent::Kind{AgentEvent::Kind::TurnDone{"Done."}}));
}

TEST_F(AgentSocketServerTest, TheOpenCodePluginSendsItsEventsAndTakesTheDecision) {
    if (QStandardPaths::findExecutable("node").isEmpty())
        GTEST_SKIP() << "node is not installed";
    fs::path helper = paths::productFolder() / "bin" / "kivro-agent";
    fs::create_directories(helper.parent_path());
    fs::copy_file(standInHook(), helper);
    fs::path plugin = test::testHome() / ".config/opencode/plugin/kivro.js";
    test::writeFile(plugin, AgentHookConfig::openCodePlugin(helper.string(), true));
    m_answer = [](const AgentRequest& request, AgentReply& reply) {
        if (request.event && request.event->kind.is<AgentEvent::Kind::PermissionRequest>())
            reply.send(
                R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})");
        else
            reply.close();
    };
    m_server->start();

    QProcess node;
    node.start("node", {QString::fromStdString(
                            (test::sourceDir() / "tests/app/Agents/drive-opencode-plugin.mjs").string()),
                        QString::fromStdString(plugin.string())});
    ASSERT_TRUE(node.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return node.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    EXPECT_EQ(node.readAllStandardOutput().trimmed().toStdString(), R"({"status":"deny"})");

    std::vector<AgentEvent> events;
    for (const auto& r : m_received) {
        ASSERT_EQ(r.request.name, "opencode");
        const auto& event = r.request.event;
        ASSERT_TRUE(event);
        events.push_back(*event);
    }
    using K = AgentEvent::Kind;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, K{K::SessionStart{}});
    EXPECT_EQ(events[1].kind, K{K::ToolUse{"bash"}});
    EXPECT_EQ(events[2].kind, (K{K::PermissionRequest{"bash", "ls -la"}}));
    EXPECT_EQ(events[3].kind, K{K::TurnDone{std::nullopt}});
    for (const auto& e : events) {
        EXPECT_EQ(e.sessionID, "oc1");
        EXPECT_EQ(e.cwd, "/w/app");
    }
}
