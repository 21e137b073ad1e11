#include "FakeAIServer.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kivro::test {

namespace {

using Json = nlohmann::json;

// Written here again, apart from the client's code, so a fault there cannot hide itself.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::optional<std::string> fromBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace

struct FakeAIServer::State {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::uint64_t releaseGeneration = 0;
    std::map<std::string, std::deque<Answer>> scripts;
    std::map<std::string, Answer> fallbacks;
    std::map<std::string, std::string> pages; // unsigned GET paths -> HTML
    std::vector<Request> requests;
    std::map<std::string, std::string> installs; // id -> raw public key
    std::optional<std::int64_t> quota = 42;
    std::string expectedToken;
    int nextInstall = 1;

    std::optional<Answer> take(const std::string& path) {
        auto it = scripts.find(path);
        if (it == scripts.end() || it->second.empty()) {
            if (auto fallback = fallbacks.find(path); fallback != fallbacks.end())
                return fallback->second;
            return std::nullopt;
        }
        Answer a = std::move(it->second.front());
        it->second.pop_front();
        return a;
    }

    std::string verify(const httplib::Request& req, const std::string& signedPath) const {
        const std::string install = req.get_header_value("X-Kivro-Install");
        const std::string timestamp = req.get_header_value("X-Kivro-Timestamp");
        const std::string signature = req.get_header_value("X-Kivro-Signature");
        if (install.empty() || timestamp.empty() || signature.empty())
            return "missing signature headers";
        auto key = installs.find(install);
        if (key == installs.end())
            return "unknown install";
        long long ts = 0;
        try {
            std::size_t used = 0;
            ts = std::stoll(timestamp, &used);
            if (used != timestamp.size())
                return "timestamp is not a number";
        } catch (...) {
            return "timestamp is not a number";
        }
        if (std::llabs(ts - static_cast<long long>(std::time(nullptr))) > 300)
            return "timestamp too far from now";
        auto raw = fromBase64(signature);
        if (!raw || raw->size() != crypto_sign_BYTES)
            return "signature is not 64 bytes of base64";
        const std::string canonical =
            req.method + "\n" + signedPath + "\n" + timestamp + "\n" + sha256Hex(req.body);
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw->data()),
                                        reinterpret_cast<const unsigned char*>(canonical.data()),
                                        canonical.size(),
                                        reinterpret_cast<const unsigned char*>(key->second.data())) != 0)
            return "signature does not verify";
        return "ok";
    }

    Answer registration(const std::string& body) {
        Json request = Json::parse(body, nullptr, false);
        auto text = [&](const char* name) -> std::optional<std::string> {
            if (!request.is_object() || !request.contains(name) || !request[name].is_string())
                return std::nullopt;
            return request[name].get<std::string>();
        };
        auto publicKey = text("publicKey");
        auto token = text("turnstileToken");
        auto raw = publicKey ? fromBase64(*publicKey) : std::nullopt;
        if (!raw || raw->size() != crypto_sign_PUBLICKEYBYTES || !token || token->empty() ||
            !text("appVersion"))
            return Answer::json(400,
                                {{"error", "bad_request"}, {"message", "That registration is malformed."}});
        if (!expectedToken.empty() && *token != expectedToken)
            return Answer::json(403, {{"error", "human_check"}, {"message", "The human check didn't pass."}});
        const std::string id = "install-" + std::to_string(nextInstall++);
        installs[id] = *raw;
        return Answer::json(200, {{"installId", id}});
    }

    // A scripted registration answer binds the key too, under the id it names.
    void bindScripted(const Answer& answer, const std::string& body) {
        Json request = Json::parse(body, nullptr, false);
        std::string joined;
        for (const auto& c : answer.chunks)
            joined += c;
        Json reply = Json::parse(joined, nullptr, false);
        if (!request.is_object() || !reply.is_object() || !reply.contains("installId") ||
            !reply["installId"].is_string() || !request.contains("publicKey") ||
            !request["publicKey"].is_string())
            return;
        if (auto raw = fromBase64(request["publicKey"].get<std::string>()))
            installs[reply["installId"].get<std::string>()] = *raw;
    }
};

FakeAIServer::Answer FakeAIServer::Answer::json(int status, const nlohmann::json& body) {
    Answer a;
    a.status = status;
    a.chunks = {body.dump()};
    return a;
}

FakeAIServer::Answer FakeAIServer::Answer::text(int status, std::string body, std::string contentType) {
    Answer a;
    a.status = status;
    a.contentType = std::move(contentType);
    a.chunks = {std::move(body)};
    return a;
}

FakeAIServer::Answer FakeAIServer::Answer::events(std::vector<std::string> pieces) {
    Answer a;
    a.contentType = "text/event-stream";
    a.chunks = std::move(pieces);
    a.streamed = true;
    return a;
}

FakeAIServer::FakeAIServer(std::string prefix)
    : m_prefix(std::move(prefix)), m_state(std::make_shared<State>()) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium did not start");
    auto state = m_state;
    const std::string mount = m_prefix;
    auto handler = [state, mount](const httplib::Request& req, httplib::Response& res) {
        Request record;
        record.method = req.method;
        record.path = req.path;
        record.body = req.body;
        for (const auto& [name, value] : req.headers)
            record.headers[name] = value;
        if (req.path.compare(0, mount.size(), mount) != 0) {
            res.status = 404;
            return;
        }
        record.signedPath = req.path.substr(mount.size());

        std::optional<Answer> answer;
        {
            std::lock_guard lock(state->mutex);
            if (auto page = state->pages.find(record.signedPath);
                page != state->pages.end() && req.method == "GET") {
                record.verdict = "unsigned";
                answer = Answer::text(200, page->second, "text/html; charset=utf-8");
            } else if (record.signedPath == "/v1/register" && req.method == "POST") {
                record.verdict = "unsigned";
                answer = state->take(record.signedPath);
                if (answer)
                    state->bindScripted(*answer, req.body);
                else
                    answer = state->registration(req.body);
            } else {
                record.verdict = state->verify(req, record.signedPath);
                record.signatureValid = record.verdict == "ok";
                if (!record.signatureValid)
                    answer = Answer::json(401, {{"error", "bad_signature"}});
                else if ((answer = state->take(record.signedPath)))
                    ;
                else if (record.signedPath == "/v1/quota" && req.method == "GET")
                    answer = Answer::json(200, state->quota ? Json{{"actionsRemaining", *state->quota}}
                                                            : Json::object());
                else
                    answer = Answer::json(404, {{"error", "not_found"}});
            }
            state->requests.push_back(record);
        }

        if (answer->hang) {
            std::unique_lock lock(state->mutex);
            const auto generation = state->releaseGeneration;
            state->released.wait(lock,
                                 [&] { return state->stopping || state->releaseGeneration != generation; });
            res.status = 503;
            return;
        }
        res.status = answer->status;
        if (!answer->streamed) {
            std::string body;
            for (const auto& c : answer->chunks)
                body += c;
            res.set_content(body, answer->contentType.c_str());
            return;
        }
        res.set_chunked_content_provider(answer->contentType.c_str(),
                                         [state, a = *answer](std::size_t, httplib::DataSink& sink) {
                                             for (const auto& chunk : a.chunks) {
                                                 if (a.chunkDelay.count() > 0)
                                                     std::this_thread::sleep_for(a.chunkDelay);
                                                 if (!sink.write(chunk.data(), chunk.size()))
                                                     return false;
                                             }
                                             if (a.cut)
                                                 return false;
                                             sink.done();
                                             return true;
                                         });
    };
    m_state->server.Get(".*", handler);
    m_state->server.Post(".*", handler);
    m_state->server.set_keep_alive_timeout(1);
    m_port = m_state->server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake AI server could not bind to 127.0.0.1");
    m_state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // A stop before the loop runs is not seen by it, and the loop would then wait for a
    // connection forever: a short test destroys its server that soon.
    for (int i = 0; i < 5000 && !m_state->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAIServer::~FakeAIServer() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->released.notify_all();
    m_state->server.stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::string FakeAIServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + m_prefix;
}

void FakeAIServer::script(const std::string& path, Answer answer) {
    std::lock_guard lock(m_state->mutex);
    m_state->scripts[path].push_back(std::move(answer));
}

void FakeAIServer::setFallback(const std::string& path, Answer answer) {
    std::lock_guard lock(m_state->mutex);
    m_state->fallbacks[path] = std::move(answer);
}

void FakeAIServer::servePage(const std::string& path, std::string html) {
    std::lock_guard lock(m_state->mutex);
    m_state->pages[path] = std::move(html);
}

void FakeAIServer::setQuota(std::optional<std::int64_t> actionsRemaining) {
    std::lock_guard lock(m_state->mutex);
    m_state->quota = actionsRemaining;
}

void FakeAIServer::setExpectedToken(std::string token) {
    std::lock_guard lock(m_state->mutex);
    m_state->expectedToken = std::move(token);
}

std::vector<FakeAIServer::Request> FakeAIServer::requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

std::vector<nlohmann::json> FakeAIServer::bodies(const std::string& signedPath) const {
    std::vector<nlohmann::json> out;
    for (const Request& r : requests(signedPath))
        out.push_back(nlohmann::json::parse(r.body));
    return out;
}

std::vector<FakeAIServer::Request> FakeAIServer::requests(const std::string& signedPath) const {
    std::vector<Request> out;
    for (auto& r : requests())
        if (r.signedPath == signedPath)
            out.push_back(std::move(r));
    return out;
}

std::optional<std::string> FakeAIServer::publicKeyOf(const std::string& installId) const {
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->installs.find(installId);
    if (it == m_state->installs.end())
        return std::nullopt;
    return it->second;
}

void FakeAIServer::releaseHanging() {
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->releaseGeneration;
    }
    m_state->released.notify_all();
}

} // namespace kivro::test
