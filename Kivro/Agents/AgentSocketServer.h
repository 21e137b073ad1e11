#pragma once

#include "Kivro/Agents/AgentReply.h"
#include "KivroCore/Agents/AgentLine.h"
#include "KivroCore/Support/UnixSocket.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kivro {

// The app's private Unix socket for the coding agents' hook script and the MCP command. Each
// connection carries one line and gets at most one reply line. A worker thread accepts and
// reads every connection at once, each within its own deadline, reads each complete line
// (AgentRequest::read) and hands it with its reply channel to the handler on the GUI thread, in
// the order the lines completed. A line that needs no answer has its connection closed by the
// worker. What waits for the GUI thread is bounded: while the queue is full the worker accepts no
// one (the kernel holds the callers), and the GUI thread takes the queue in short slices, so a
// runaway hook neither holds the GUI thread nor grows the app.
class AgentSocketServer final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(AgentRequest request, std::shared_ptr<AgentReply> reply)>;
    // Called on the GUI thread after each slice of lines handed over at once.
    using Settled = std::function<void()>;

    // Reading stops past this many bytes of a line; no hook event or MCP request comes near it.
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
    // Bytes of unfinished lines held at once; beyond it only the fullest connection is read on,
    // so it finishes (or is cut) before the others grow.
    static constexpr std::size_t maxReadingBytes = 16 << 20;
    // Lines read and waiting for the GUI thread, by count and by what they hold; while either is
    // reached no connection is accepted.
    static constexpr std::size_t maxQueued = 256;
    static constexpr std::size_t maxQueuedBytes = 16 << 20;
    // The GUI thread hands lines to the handler for at most this long before it lets other work
    // run.
    static constexpr std::chrono::milliseconds sliceTime{8};

    AgentSocketServer(std::string path, Handler handler, QObject* parent = nullptr);
    void setSettled(Settled settled) { m_settled = std::move(settled); }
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
    struct Pending {
        AgentRequest request;
        std::shared_ptr<AgentReply> reply;
        std::size_t cost = 0;
    };

    void run();
    void deliver(AgentRequest request, std::shared_ptr<AgentReply> reply);
    void drain(unsigned generation);
    bool queueFull() const;
    void wakeWorker();

    std::string m_path;
    Handler m_handler;
    Settled m_settled;
    // Lines read and not yet handed to the handler; the worker adds, the GUI thread takes.
    mutable std::mutex m_queueLock;
    std::deque<Pending> m_queue;
    std::size_t m_queuedBytes = 0;
    bool m_drainPosted = false;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<unsigned> m_generation{0};
    std::thread m_worker;
};

} // namespace kivro
