#pragma once

#include "KivroCore/Support/SaveFailure.h"

#include <stdexcept>
#include <string>

namespace kivro {

// The memory store's one error: a failed open, or a statement that failed to compile or step.
// `what()` is SQLite's own message; the store's own words only say that it was closed or that
// another file took its file's place. Where SQLite said why, its primary result code and the
// system's error number travel along.
class StoreError final : public std::runtime_error {
public:
    enum class Kind { Open, Sql };

    static StoreError open(const std::string& message, int code = 0, int systemError = 0) {
        return StoreError(Kind::Open, message, code, systemError);
    }
    static StoreError sql(const std::string& message, int code = 0, int systemError = 0) {
        return StoreError(Kind::Sql, message, code, systemError);
    }

    Kind kind() const { return m_kind; }
    std::string message() const { return what(); }
    // SQLite's primary result code (SQLITE_FULL, ...), or 0 when unknown.
    int code() const { return m_code; }
    // The error number of the system call that failed, or 0.
    int systemError() const { return m_systemError; }
    // What a failed write means to the user.
    SaveFailure saveFailure() const;

private:
    StoreError(Kind kind, const std::string& message, int code, int systemError)
        : std::runtime_error(message), m_kind(kind), m_code(code), m_systemError(systemError) {}
    Kind m_kind;
    int m_code;
    int m_systemError;
};

} // namespace kivro
