#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivro::test {

// A real HTTP server on 127.0.0.1 that answers the lyrics service's "/api/get" and logs every
// query. Tracks are looked up by "track_name"; an unknown track gets a 404. Runs on its own
// threads; safe to use from the test's thread.
class FakeLyricsServer final {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };
    // One request: its path and decoded query items.
    struct Query {
        std::string path;
        std::map<std::string, std::string> params;
        std::string userAgent;
    };

    FakeLyricsServer();
    ~FakeLyricsServer();
    FakeLyricsServer(const FakeLyricsServer&) = delete;
    FakeLyricsServer& operator=(const FakeLyricsServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string baseURL() const;

    // The answer for a track: {"syncedLyrics": lrc} with status 200.
    void serveLyrics(const std::string& track, const std::string& lrc,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void serve(const std::string& track, Answer answer);

    std::vector<Query> queries() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_port = 0;
};

} // namespace kivro::test
