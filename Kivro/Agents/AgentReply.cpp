#include "Kivro/Agents/AgentReply.h"

#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kivro {

AgentReply::AgentReply(int fd) : m_fd(fd) {}

AgentReply::~AgentReply() {
    close();
}

void AgentReply::send(std::string_view text) {
    std::lock_guard guard(m_lock);
    if (m_closed)
        return;
    std::string line(text);
    line += '\n';
    // A peer that went away must not raise SIGPIPE in the app.
    [[maybe_unused]] ssize_t written = ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL);
    closeLocked();
}

void AgentReply::close() {
    std::lock_guard guard(m_lock);
    if (!m_closed)
        closeLocked();
}

bool AgentReply::isClosed() const {
    std::lock_guard guard(m_lock);
    return m_closed;
}

void AgentReply::closeLocked() {
    ::close(m_fd);
    m_closed = true;
}

} // namespace kivro
