#pragma once

#include <stdexcept>
#include <string>

namespace kivro {

// The memory store's one error: a failed open, or a statement that failed to compile or step.
// `what()` is SQLite's own message; the store adds no text of its own.
class StoreError final : public std::runtime_error {
public:
    enum class Kind { Open, Sql };

    static StoreError open(const std::string& message) { return StoreError(Kind::Open, message); }
    static StoreError sql(const std::string& message) { return StoreError(Kind::Sql, message); }

    Kind kind() const { return m_kind; }
    std::string message() const { return what(); }

private:
    StoreError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind m_kind;
};

} // namespace kivro
