#include "FakeLyricsServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kivro::test {

struct FakeLyricsServer::State {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<Query> queries;
};

FakeLyricsServer::FakeLyricsServer() : m_state(std::make_shared<State>()) {
    // One request per connection, so stopping never waits for an idle keep-alive.
    m_state->server.set_keep_alive_max_count(1);
    std::weak_ptr<State> weak = m_state;
    m_state->server.Get(".*", [weak](const httplib::Request& req, httplib::Response& res) {
        auto state = weak.lock();
        if (!state)
            return;
        Query query{req.path, {}, req.get_header_value("User-Agent")};
        for (const auto& [key, value] : req.params)
            query.params[key] = value;
        Answer answer{404, R"({"message":"not found"})", {}};
        {
            std::lock_guard lock(state->mutex);
            state->queries.push_back(query);
            if (req.path == "/api/get") {
                if (auto it = state->answers.find(query.params["track_name"]); it != state->answers.end())
                    answer = it->second;
            }
        }
        if (answer.delay.count() > 0)
            std::this_thread::sleep_for(answer.delay);
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    });
    m_port = m_state->server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake lyrics server could not bind");
    auto state = m_state;
    m_state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // A stop before the loop runs is not seen by it, and the loop would then wait for a
    // connection forever: a short test destroys its server that soon.
    for (int i = 0; i < 5000 && !m_state->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeLyricsServer::~FakeLyricsServer() {
    m_state->server.stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::string FakeLyricsServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void FakeLyricsServer::serveLyrics(const std::string& track, const std::string& lrc,
                                   std::chrono::milliseconds delay) {
    serve(track, {200, nlohmann::json{{"trackName", track}, {"syncedLyrics", lrc}}.dump(), delay});
}

void FakeLyricsServer::serve(const std::string& track, Answer answer) {
    std::lock_guard lock(m_state->mutex);
    m_state->answers[track] = std::move(answer);
}

std::vector<FakeLyricsServer::Query> FakeLyricsServer::queries() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queries;
}

} // namespace kivro::test
