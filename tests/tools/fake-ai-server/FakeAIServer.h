#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro::test {

// A real HTTP server on 127.0.0.1 that speaks the AI service's protocol: it registers installs
// ("v1/register"), checks the signature of every other request against the install's public key,
// answers "/v1/quota", and gives scripted answers (JSON, event streams, error statuses) for any
// path. Every request is recorded. Runs on its own threads; safe to use from the test's thread.
class FakeAIServer final {
public:
    struct Answer {
        int status = 200;
        std::string contentType = "application/json";
        // Sent one by one with chunked transfer when `streamed`, else joined as one body.
        std::vector<std::string> chunks;
        bool streamed = false;
        std::chrono::milliseconds chunkDelay{0};
        // Drops the connection after the chunks instead of ending the answer.
        bool cut = false;
        // Never answers (until the server stops or `releaseHanging`).
        bool hang = false;

        static Answer json(int status, const nlohmann::json& body);
        static Answer text(int status, std::string body, std::string contentType = "text/plain");
        // A 200 event stream sent in the given pieces.
        static Answer events(std::vector<std::string> pieces);
    };

    struct Request {
        std::string method;
        std::string path;       // as received, below the prefix included
        std::string signedPath; // the path below the prefix, the one a signature covers
        std::map<std::string, std::string> headers;
        std::string body;
        bool signatureValid = false;
        std::string verdict; // why a signature was refused, "ok" or "unsigned"
    };

    // `prefix` mounts the service below a path of its own ("/api").
    explicit FakeAIServer(std::string prefix = {});
    ~FakeAIServer();
    FakeAIServer(const FakeAIServer&) = delete;
    FakeAIServer& operator=(const FakeAIServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><prefix>".
    std::string baseURL() const;

    // Queues an answer for the next request to `path` ("/v1/chat"); each is used once.
    void script(const std::string& path, Answer answer);
    // The answer for `path` whenever nothing is scripted for it.
    void setFallback(const std::string& path, Answer answer);
    // Serves `html` to unsigned GETs of `path` ("/verify"): the product site's pages.
    void servePage(const std::string& path, std::string html);
    // What "/v1/quota" answers when nothing is scripted: {"actionsRemaining": n}, or {} when none.
    void setQuota(std::optional<std::int64_t> actionsRemaining);
    // The token a registration must carry; empty accepts any non-empty token.
    void setExpectedToken(std::string token);

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& signedPath) const;
    // The JSON bodies of the requests to `signedPath`, in order.
    std::vector<nlohmann::json> bodies(const std::string& signedPath) const;
    // The registered public key (raw bytes) of an install.
    std::optional<std::string> publicKeyOf(const std::string& installId) const;

    void releaseHanging();

private:
    struct State;
    std::string m_prefix;
    std::shared_ptr<State> m_state;
    int m_port = 0;
};

} // namespace kivro::test
