#pragma once

#include "Kivro/Agents/AgentReply.h"
#include "KivroCore/Support/UnixSocket.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace kivro {

// The app's private Unix socket for the coding agents' hook script and the MCP command. Each
// connection carries one line and gets at most one reply line. A worker thread accepts and
// reads every connection at once, each within its own deadline, and hands each complete line
// with its reply channel to the handler on the GUI thread, in the order the lines completed.
class AgentSocketServer final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const std::string& line, std::shared_ptr<AgentReply> reply)>;

    static constexpr std::size_t maxLineBytes = 3'999'999;
    static constexpr std::size_t chunkBytes = 65'536;
    // The kernel cuts any larger queue to its own limit (net.core.somaxconn), so this asks for
    // the longest the system allows: a burst of hook events must not be refused.
    static constexpr int backlog = std::numeric_limits<int>::max();
    // The whole line must arrive within this time from the accept, so a dawdling client holds
    // no one else up and cannot hold its connection open for long.
    static constexpr std::chrono::milliseconds readDeadline{2000};
    // Connections being read at once; a new one beyond this closes the oldest idle one.
    static constexpr std::size_t maxConnections = 32;
    // Longest socket path the platform's address can hold, as every client counts it.
    static constexpr std::size_t maxPathBytes = unixsocket::maxPathBytes;

    AgentSocketServer(std::string path, Handler handler, QObject* parent = nullptr);
    ~AgentSocketServer() override;

    // Listens on the path: its folder is made private (0700), a stale socket is replaced, and the
    // socket is 0600 from the moment it exists. Throws std::system_error.
    void start();
    // Stops listening and removes the socket file; lines not yet handled are dropped.
    void stop();

    bool isListening() const { return m_listenFd >= 0; }
    const std::string& path() const { return m_path; }

    // Whether the process at the other end of a connected Unix socket runs as this user.
    static bool peerIsSameUser(int fd);

private:
    void run();
    void deliver(std::string line, std::shared_ptr<AgentReply> reply);

    std::string m_path;
    Handler m_handler;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<unsigned> m_generation{0};
    std::thread m_worker;
};

} // namespace kivro
