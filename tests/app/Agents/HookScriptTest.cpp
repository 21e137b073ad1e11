#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

fs::path script() {
    return test::sourceDir() / "resources/kivro-agent";
}

struct HookRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;
};

// The hook as an agent runs it: /usr/bin/perl, the source word, the JSON on standard input.
HookRun runHook(const QStringList& arguments, const QByteArray& input) {
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start("/usr/bin/perl", QStringList{QString::fromStdString(script().string())} + arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError(), timer.elapsed()};
}

fs::path socketPath() {
    fs::create_directories(paths::productFolder());
    return paths::productFolder() / "agent.sock";
}

int listenOn(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
        ADD_FAILURE() << "cannot listen on " << path;
    return fd;
}

// One connection: reads the line, then answers `reply` (or holds the connection open while the
// test runs when `reply` is absent).
class Listener final {
public:
    explicit Listener(std::optional<std::string> reply, int replyAfterMs = 0) : m_fd(listenOn(socketPath())) {
        m_thread = std::thread([this, reply = std::move(reply), replyAfterMs] {
            pollfd p{m_fd, POLLIN, 0};
            int waited = 0;
            while (::poll(&p, 1, 50) <= 0) {
                if (m_done || (waited += 50) >= 10000)
                    return;
            }
            const int client = ::accept(m_fd, nullptr, nullptr);
            std::string line;
            char buffer[65536];
            while (line.find('\n') == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                line.append(buffer, static_cast<std::size_t>(n));
            }
            m_line = line;
            if (reply) {
                std::this_thread::sleep_for(std::chrono::milliseconds(replyAfterMs));
                (void)!::write(client, reply->data(), reply->size());
                ::close(client);
            } else {
                while (!m_done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::close(client);
            }
        });
    }
    ~Listener() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    std::string line() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_line;
    }

private:
    int m_fd;
    std::atomic<bool> m_done{false};
    std::string m_line;
    std::thread m_thread;
};

constexpr const char* kStop = R"({"hook_event_name":"Stop","session_id":"s"})";

} // namespace

TEST(HookScript, NeverBlocksOrFailsItsAgent) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    int silent = -1;
    const Case cases[] = {
        {"noSocketFile", [] {}},
        {"staleSocketFile",
         [] {
             const int fd = listenOn(socketPath());
             ::close(fd);
         }},
        {"listenerThatNeverAccepts", [&] { silent = listenOn(socketPath()); }},
        {"notADataHome", [] { test::writeFile(paths::productFolder().parent_path() / "Kivro", "a file"); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(paths::productFolder());
        c.prepare();
        const HookRun run = runHook({"claude"}, kStop);
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
        EXPECT_TRUE(run.err.isEmpty()) << c.name << ": " << run.err.toStdString();
        EXPECT_LT(run.ms, 2500) << c.name;
        if (silent >= 0)
            ::close(silent);
        silent = -1;
    }
}

TEST(HookScript, AListenerThatNeverAnswersIsLeftAfterItsDeadline) {
    Listener listener(std::nullopt);
    const HookRun run = runHook({"claude"}, kStop);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_GE(run.ms, 1400);
    EXPECT_LT(run.ms, 2500);
    EXPECT_EQ(listener.line(), std::string("claude\t") + kStop + "\n");
}

TEST(HookScript, PrettyPrintedCrLfJsonArrivesAsOneLineAndOnlyTheReplyIsPrinted) {
    Listener listener(std::string(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"}}})") + "\n");
    const HookRun run = runHook(
        {"claude"}, "{\r\n  \"hook_event_name\": \"PermissionRequest\",\r\n  \"session_id\": \"s\"\r\n}\r\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), R"({"hookSpecificOutput":{"decision":{"behavior":"allow"}}})"
                                     "\n");
    EXPECT_TRUE(run.err.isEmpty());
    const std::string line = listener.line();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.rfind("claude\t{ ", 0), 0u) << line;
}

TEST(HookScript, TheOlderCodexFormTakesTheJsonFromTheLastArgument) {
    Listener listener(std::nullopt);
    const std::string legacy = R"({"type":"agent-turn-complete","cwd":"/w"})";
    const HookRun run = runHook({"codex", QString::fromStdString(legacy)}, "ignored");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(listener.line(), "codex\t" + legacy + "\n");
}

TEST(HookScript, XdgDataHomeMustBeAbsolute) {
    qputenv("XDG_DATA_HOME", "relative/data");
    const fs::path fallback = paths::home() / ".local/share/Kivro/agent.sock";
    fs::create_directories(fallback.parent_path());
    const int fd = listenOn(fallback);
    QProcess p;
    p.start("/usr/bin/perl", {QString::fromStdString(script().string()), "grok"});
    ASSERT_TRUE(p.waitForStarted(5000));
    p.write(kStop);
    p.waitForBytesWritten(5000);
    p.closeWriteChannel();
    pollfd pfd{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&pfd, 1, 5000), 1) << "the hook connects to ~/.local/share";
    p.waitForFinished(5000);
    ::close(fd);
}

TEST(HookScript, APermissionRequestWaitsLongerForTheUsersAnswer) {
    const std::string decision =
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";
    Listener listener(decision + "\n", 2500);
    const HookRun run = runHook({"claude"}, R"({"hook_event_name":"PermissionRequest","session_id":"s"})");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), decision + "\n");
    EXPECT_GE(run.ms, 2400);
}

TEST(HookScript, InputOverFourMegabytesIsNotSent) {
    Listener listener(std::nullopt);
    const QByteArray huge =
        "{\"hook_event_name\":\"Stop\",\"x\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}";
    const HookRun run = runHook({"claude"}, huge);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(listener.line(), "");
}
