#pragma once

#include <stdexcept>
#include <string>

namespace kivro {

// Why a live tool could not get an answer from the running app.
class MCPBridgeError final : public std::runtime_error {
public:
    enum class Kind {
        notRunning,  // no socket, nobody listening, or the request did not go out whole
        noAnswer,    // connected, but no JSON object came back in time
        unreachable, // the app runs (it holds its data folder) but its socket is not there
    };

    // `reason`, for unreachable: why the app cannot have its socket, as the user can act on it.
    explicit MCPBridgeError(Kind kind, std::string reason = {})
        : std::runtime_error(kind == Kind::notRunning ? "Kivro isn't running"
                             : kind == Kind::noAnswer ? "Kivro didn't answer"
                                                      : "Kivro can't be reached"),
          m_kind(kind), m_reason(std::move(reason)) {}

    Kind kind() const { return m_kind; }
    const std::string& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::string m_reason;
};

} // namespace kivro
