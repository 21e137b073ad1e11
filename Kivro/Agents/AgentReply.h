#pragma once

#include <mutex>
#include <string_view>

namespace kivro {

// The one-shot reply channel of an agent-socket connection: at most one line is written, then
// the connection is closed. Safe to use from any thread; the last holder closes it.
class AgentReply final {
public:
    explicit AgentReply(int fd);
    ~AgentReply();
    AgentReply(const AgentReply&) = delete;
    AgentReply& operator=(const AgentReply&) = delete;

    // Writes `text` and a newline in one write (not retried), then closes.
    void send(std::string_view text);
    // Closes without a reply.
    void close();
    bool isClosed() const;

private:
    void closeLocked();

    mutable std::mutex m_lock;
    int m_fd;
    bool m_closed = false;
};

} // namespace kivro
