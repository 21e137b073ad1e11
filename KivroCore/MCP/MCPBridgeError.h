#pragma once

#include <stdexcept>

namespace kivro {

// Why a live tool could not get an answer from the running app.
class MCPBridgeError final : public std::runtime_error {
public:
    enum class Kind {
        notRunning, // no socket, nobody listening, or the request did not go out whole
        noAnswer,   // connected, but no JSON object came back in time
    };

    explicit MCPBridgeError(Kind kind)
        : std::runtime_error(kind == Kind::notRunning ? "Kivro isn't running" : "Kivro didn't answer"),
          m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace kivro
