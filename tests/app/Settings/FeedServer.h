#pragma once

// A stand-in for the maker's download host on 127.0.0.1: serves scripted replies for
// "/kivro/version.json", its signature and "/kivro/flags.json", and counts the requests.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kivro::test {

class FeedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    FeedServer() {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply{404, ""};
            {
                std::lock_guard lock(m_mutex);
                ++m_hits[request.path];
                m_userAgent = request.get_header_value("User-Agent");
                if (auto it = m_replies.find(request.path); it != m_replies.end())
                    reply = it->second;
            }
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
        });
        // One request per connection: a client that reuses a kept-alive connection just as the
        // server closes it sends its request again, and a test would count two.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FeedServer() {
        m_server.stop();
        m_thread.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void set(const std::string& path, Reply reply) {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    int hits(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }
    int totalHits() {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [path, count] : m_hits)
            n += count;
        return n;
    }
    std::string userAgent() {
        std::lock_guard lock(m_mutex);
        return m_userAgent;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_hits;
    std::string m_userAgent;
};

} // namespace kivro::test
