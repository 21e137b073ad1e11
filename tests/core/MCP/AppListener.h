#pragma once

// A real Unix-socket listener standing in for the running app on the agent socket: it accepts
// connections, reads each request line and answers with whatever the test scripted.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivro::test {

class AppListener final {
public:
    // Answers one request line with the returned bytes (sent as they are), then closes.
    using Answer = std::function<std::string(const std::string& requestLine)>;

    AppListener(std::string path, Answer answer) : m_path(std::move(path)), m_answer(std::move(answer)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        m_path.copy(address.sun_path, sizeof address.sun_path - 1);
        ::unlink(m_path.c_str());
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0)
            throw std::runtime_error("cannot listen on " + m_path);
        m_thread = std::thread([this] { serve(); });
    }

    ~AppListener() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }

    std::vector<std::string> requests() {
        std::lock_guard guard(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string line;
            char c;
            while (::recv(client, &c, 1, 0) == 1 && c != '\n')
                line += c;
            {
                std::lock_guard guard(m_mutex);
                m_requests.push_back(line);
            }
            std::string reply = m_answer(line);
            if (!reply.empty())
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string m_path;
    Answer m_answer;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace kivro::test
