#include "KivroCore/MCP/MCPSocketBridge.h"

#include "KivroCore/Support/FolderLock.h"
#include "KivroCore/Support/UnixSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivro::MCPSocketBridge {

namespace {

constexpr std::size_t chunkSize = 65536;
constexpr std::size_t maxReply = 7'999'999;

class Socket final {
public:
    Socket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(MCPBridgeError::Kind kind) {
    throw MCPBridgeError(kind);
}

} // namespace

std::optional<std::string> whyUnreachable(const std::string& socketPath) {
    const std::filesystem::path folder = std::filesystem::path(socketPath).parent_path();
    if (folder.empty() || !FolderLock::holderOf(folder))
        return std::nullopt;
    const std::string where = " (" + folder.string() + ")";
    if (socketPath.size() > unixsocket::maxPathBytes)
        return "the path of its connection for AI apps is longer than the system allows";
    if (::access(folder.c_str(), W_OK) != 0) {
        if (errno == EROFS)
            return "its data folder" + where + " is on a read-only disk";
        if (errno == EACCES || errno == EPERM)
            return "it isn't allowed to write to its data folder" + where;
    }
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0))
        return "the disk of its data folder" + where + " is full";
    return "its connection for AI apps isn't open yet";
}

nlohmann::json send(const nlohmann::json& request, const std::string& socketPath, int timeoutSeconds) {
    Socket socket;
    if (socket.fd() < 0)
        fail(MCPBridgeError::Kind::notRunning);
    // Nobody to connect to: a Kivro that runs without its socket is told apart from none.
    const auto nobodyListens = [&socketPath]() {
        if (auto reason = whyUnreachable(socketPath))
            throw MCPBridgeError(MCPBridgeError::Kind::unreachable, *reason);
        fail(MCPBridgeError::Kind::notRunning);
    };
    if (socketPath.size() > unixsocket::maxPathBytes)
        nobodyListens();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTSOCK)
            nobodyListens();
        fail(MCPBridgeError::Kind::notRunning);
    }
    // Only the user's own app may answer: a listener of another user at this path is not Kivro.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid())
        fail(MCPBridgeError::Kind::notRunning);

    std::string line = "mcp\t" + request.dump() + "\n";
    ssize_t written = ::send(socket.fd(), line.data(), line.size(), MSG_NOSIGNAL);
    if (written < 0 || static_cast<std::size_t>(written) != line.size())
        fail(MCPBridgeError::Kind::notRunning);

    // Each read waits at most the time-out, and the whole reply must come within it too, so a
    // peer that trickles bytes cannot hold the command.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string reply;
    std::string buffer(chunkSize, '\0');
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd waiting{socket.fd(), POLLIN, 0};
        int ready = ::poll(&waiting, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
        reply += chunk;
        if (chunk.find('\n') != std::string_view::npos || reply.size() > maxReply)
            break;
    }
    std::size_t newline = reply.find('\n');
    if (newline != std::string::npos)
        reply.resize(newline);
    nlohmann::json object = nlohmann::json::parse(reply, nullptr, false);
    if (!object.is_object())
        fail(MCPBridgeError::Kind::noAnswer);
    return object;
}

} // namespace kivro::MCPSocketBridge
