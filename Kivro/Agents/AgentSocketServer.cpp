#include "Kivro/Agents/AgentSocketServer.h"

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/Unicode.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kivro {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error ? error : EIO, std::generic_category(), what);
}

void setBlocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// The socket's folder holds only our own things: it must be ours and closed to everyone else.
void preparePrivateFolder(const fs::path& folder) {
    try {
        files::createDirectories(folder, 0700);
    } catch (const files::FileError& e) {
        fail(e.errorNumber(), e.what());
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        fail(errno, "cannot inspect " + folder.string());
    if (!S_ISDIR(st.st_mode))
        fail(ENOTDIR, folder.string() + " is not a folder");
    if (st.st_uid != ::geteuid())
        fail(EPERM, folder.string() + " belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        fail(errno, "cannot make " + folder.string() + " private");
}

struct Connection {
    int fd = -1;
    std::string data;
    SteadyClock::time_point deadline;
    bool done = false;
};

// A warning that a flood would repeat with every line: said once, then at most every ten
// seconds with how often it happened meanwhile.
class Throttled {
public:
    explicit Throttled(std::string what) : m_what(std::move(what)) {}
    void note() {
        ++m_count;
        const auto now = SteadyClock::now();
        if (now < m_next)
            return;
        log::warning("agents", m_count == 1 ? m_what : m_what + " (" + std::to_string(m_count) + " times)");
        m_count = 0;
        m_next = now + std::chrono::seconds(10);
    }

private:
    std::string m_what;
    std::size_t m_count = 0;
    SteadyClock::time_point m_next{};
};

} // namespace

AgentSocketServer::AgentSocketServer(std::string path, Handler handler, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_handler(std::move(handler)) {}

AgentSocketServer::~AgentSocketServer() {
    stop();
}

void AgentSocketServer::start() {
    if (isListening())
        return;
    fs::path path(m_path);
    preparePrivateFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
    ::unlink(m_path.c_str());

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail(EIO, "cannot create the agent socket");
    auto closeOnFailure = [&](int error, const std::string& what) {
        ::close(fd);
        fail(error, what);
    };

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_path.size() > maxPathBytes)
        closeOnFailure(ENAMETOOLONG, "the agent socket path is too long");
    std::memcpy(address.sun_path, m_path.data(), m_path.size());

    // Created under a narrow umask so the socket is never open to others, not even briefly.
    mode_t oldMask = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int bindError = errno;
    ::umask(oldMask);
    if (bound != 0)
        closeOnFailure(bindError, "cannot bind " + m_path);
    ::chmod(m_path.c_str(), 0600);
    if (::listen(fd, backlog) != 0)
        closeOnFailure(errno, "cannot listen on " + m_path);
    setBlocking(fd, false);

    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        closeOnFailure(errno, "cannot create the agent socket's wake-up");

    m_listenFd = fd;
    m_wakeFd = wake;
    m_stopping = false;
    m_worker = std::thread([this] { run(); });
}

void AgentSocketServer::stop() {
    if (!isListening())
        return;
    ++m_generation;
    m_stopping = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    if (m_worker.joinable())
        m_worker.join();
    std::deque<Pending> dropped;
    {
        std::lock_guard lock(m_queueLock);
        dropped.swap(m_queue);
        m_queuedBytes = 0;
        m_drainPosted = false;
    }
    dropped.clear(); // closes each connection no one else holds
    ::close(m_wakeFd);
    ::close(m_listenFd);
    m_wakeFd = -1;
    m_listenFd = -1;
    ::unlink(m_path.c_str());
}

bool AgentSocketServer::peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

bool AgentSocketServer::queueFull() const {
    return m_queue.size() >= maxQueued || m_queuedBytes >= maxQueuedBytes;
}

void AgentSocketServer::wakeWorker() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void AgentSocketServer::deliver(AgentRequest request, std::shared_ptr<AgentReply> reply) {
    const std::size_t cost = request.cost();
    bool post = false;
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back({std::move(request), std::move(reply), cost});
        m_queuedBytes += cost;
        post = !std::exchange(m_drainPosted, true);
    }
    if (!post)
        return;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { drain(generation); }, Qt::QueuedConnection);
}

void AgentSocketServer::drain(unsigned generation) {
    // A drain posted before stop() belongs to no one now: stop() emptied the queue.
    if (generation != m_generation)
        return;
    const auto until = SteadyClock::now() + sliceTime;
    bool more = false;
    for (;;) {
        Pending next;
        bool wake = false;
        {
            std::lock_guard lock(m_queueLock);
            if (m_queue.empty()) {
                m_drainPosted = false;
                break;
            }
            if (SteadyClock::now() >= until) {
                more = true;
                break;
            }
            const bool wasFull = queueFull();
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= next.cost;
            wake = wasFull && !queueFull();
        }
        if (wake)
            wakeWorker();
        if (m_handler)
            m_handler(std::move(next.request), std::move(next.reply));
        if (generation != m_generation)
            return;
    }
    if (m_settled)
        m_settled();
    if (more && generation == m_generation)
        QMetaObject::invokeMethod(
            this, [this, generation] { drain(generation); }, Qt::QueuedConnection);
}

void AgentSocketServer::run() {
    std::vector<Connection> connections;
    std::vector<char> buffer(chunkBytes);
    // Held open so that, out of file descriptors, one can be freed to accept and drop a pending
    // connection; left pending, it would wake the loop again at once, forever.
    int spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    bool loggedAcceptFailure = false;
    // When accepting fails and nothing could be dropped, the listening socket rests a moment.
    SteadyClock::time_point acceptPausedUntil{};

    Throttled tooLong("dropped an agent socket line longer than " + std::to_string(maxLineBytes) + " bytes");
    Throttled tooLarge("dropped an agent socket line nesting deeper than " +
                       std::to_string(AgentEvent::maxDepth) + " levels or holding more than " +
                       std::to_string(AgentEvent::maxValues) + " values");
    Throttled behind("agent socket lines come faster than the app takes them; new ones wait");
    std::size_t reading = 0; // bytes of all connections' unfinished lines

    auto finish = [&](Connection& c) {
        c.done = true;
        reading -= c.data.size();
        const std::string data = std::exchange(c.data, {});
        if (data.empty()) {
            ::close(c.fd);
            return;
        }
        const std::size_t length = std::min(data.find('\n'), data.size());
        // Cut where reading stopped: an agent's line then reads as no event, a request of
        // another kind is answered as one not understood.
        if (length > maxLineBytes)
            tooLong.note();
        bool nestedTooDeep = false;
        std::optional<AgentRequest> request = AgentRequest::read(
            text::toUtf8(text::toUnicode(std::string_view(data).substr(0, length))), &nestedTooDeep);
        if (nestedTooDeep)
            tooLarge.note();
        auto reply = std::make_shared<AgentReply>(c.fd);
        if (!request)
            return; // dropping the reply closes the connection
        if (!request->wantsReply()) {
            reply->close();
        } else {
            // Replies are written from the GUI thread in one blocking call; a peer that stops
            // reading must not hold that thread for long.
            setBlocking(c.fd, true);
            timeval sendLimit{2, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        }
        deliver(std::move(*request), std::move(reply));
    };

    auto readSome = [&](Connection& c) {
        ssize_t n = ::read(c.fd, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            finish(c);
            return;
        }
        c.data.append(buffer.data(), static_cast<std::size_t>(n));
        reading += static_cast<std::size_t>(n);
        if (std::memchr(buffer.data(), '\n', static_cast<std::size_t>(n)) || c.data.size() > maxLineBytes)
            finish(c);
    };

    auto acceptAll = [&] {
        while (true) {
            {
                std::lock_guard lock(m_queueLock);
                if (queueFull())
                    return;
            }
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                const int error = errno;
                if (error == EINTR || error == ECONNABORTED)
                    continue;
                if (error == EAGAIN || error == EWOULDBLOCK)
                    return;
                if (!loggedAcceptFailure) {
                    loggedAcceptFailure = true;
                    log::warning("agents", std::string("cannot accept an agent socket connection: ") +
                                               std::strerror(error) + "; dropping it");
                }
                if ((error == EMFILE || error == ENFILE) && spareFd >= 0) {
                    ::close(spareFd);
                    int dropped = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (dropped >= 0)
                        ::close(dropped);
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    if (dropped >= 0 && spareFd >= 0)
                        continue;
                } else if (spareFd < 0) {
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                }
                acceptPausedUntil = SteadyClock::now() + std::chrono::milliseconds(100);
                return;
            }
            if (!peerIsSameUser(fd)) {
                log::warning("agents", "refused an agent socket connection from another user");
                ::close(fd);
                continue;
            }
            if (connections.size() >= maxConnections) {
                // What has come on the others is read first (a burst of hooks is accepted faster
                // than polled): only one that has sent nothing yet is idle.
                for (auto& c : connections) {
                    if (c.data.empty())
                        readSome(c);
                }
                std::erase_if(connections, [](const Connection& c) { return c.done; });
            }
            if (connections.size() >= maxConnections) {
                // A new connection is never turned away for idle ones: the oldest that has sent
                // nothing is closed, or, when every one has sent something, the oldest is ended
                // with what it sent, as at its deadline.
                auto oldest =
                    std::ranges::find_if(connections, [](const Connection& c) { return c.data.empty(); });
                if (oldest == connections.end())
                    oldest = connections.begin();
                finish(*oldest);
                connections.erase(oldest);
            }
            connections.push_back({fd, {}, SteadyClock::now() + readDeadline, false});
        }
    };

    std::vector<pollfd> polls;
    while (!m_stopping) {
        polls.clear();
        polls.push_back({m_wakeFd, POLLIN, 0});
        auto now = SteadyClock::now();
        const bool acceptPaused = now < acceptPausedUntil;
        bool full = false;
        {
            std::lock_guard lock(m_queueLock);
            full = queueFull();
        }
        if (full)
            behind.note();
        // poll skips a negative fd; while the queue is full the GUI thread wakes the loop
        polls.push_back({acceptPaused || full ? -1 : m_listenFd, POLLIN, 0});
        int timeout = acceptPaused
                          ? static_cast<int>(
                                std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now).count())
                          : -1;
        // Past the cap on unfinished lines only the fullest connection is read on.
        const Connection* only = nullptr;
        if (reading > maxReadingBytes)
            only = &*std::ranges::max_element(connections, {},
                                              [](const Connection& c) { return c.data.size(); });
        for (const auto& c : connections) {
            polls.push_back({c.fd, static_cast<short>(!only || only == &c ? POLLIN : 0), 0});
            auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
            left = std::max<decltype(left)>(left, 0);
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        int ready = ::poll(polls.data(), polls.size(), timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (m_stopping)
            break;
        if (polls[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }
        // Polled connections first: the accept below may add to the list.
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (polls[i + 2].revents != 0)
                readSome(connections[i]);
        }
        now = SteadyClock::now();
        for (auto& c : connections) {
            if (!c.done && now >= c.deadline)
                finish(c);
        }
        std::erase_if(connections, [](const Connection& c) { return c.done; });
        if (polls[1].revents != 0)
            acceptAll();
    }
    for (auto& c : connections)
        ::close(c.fd);
    if (spareFd >= 0)
        ::close(spareFd);
}

} // namespace kivro
