#pragma once

#include "KivroCore/Memory/Store/StoreError.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kivro::sqlite {

// Bytes bound as a BLOB; copied at bind time.
struct Blob {
    const void* data = nullptr;
    std::size_t size = 0;
};

// One statement parameter: NULL, a 64-bit integer, a real, UTF-8 text or a blob.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

template <typename T> Value optional(const std::optional<T>& value) {
    if (!value)
        return std::monostate{};
    if constexpr (std::is_integral_v<T>)
        return static_cast<std::int64_t>(*value);
    else
        return Value(*value);
}

// Whether a result code says the file itself is damaged (SQLITE_CORRUPT, SQLITE_NOTADB), as
// opposed to a disk that takes no writes or a statement that is wrong.
bool isDamage(int code);

// Told of each failure that says the file is damaged, on the thread that met it, before the
// failure is thrown.
using DamageWatch = std::function<void(const StoreError&)>;

// An owned compiled statement; finalized when it goes out of scope.
class Statement final {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<const DamageWatch> watch = {})
        : m_db(db), m_stmt(stmt), m_watch(std::move(watch)) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values to parameters 1, 2, ... in order.
    void bindAll(std::span<const Value> values);
    void bind(int index, const Value& value);

    // True for a row, false when done; a failure throws StoreError::sql with SQLite's message.
    bool step();
    // Runs to the end, ignoring rows.
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    // The column's text; the empty text for NULL.
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::span<const std::byte> blob(int column) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::shared_ptr<const DamageWatch> m_watch;
};

// An owned connection; closed when it goes out of scope.
class Connection final {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with sqlite3_open_v2 flags; throws StoreError::open with SQLite's message.
    static Connection open(const std::string& path, int flags);

    sqlite3* handle() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    // `watch` hears of damage met by this connection and its statements from now on.
    void watchDamage(std::shared_ptr<const DamageWatch> watch) { m_watch = std::move(watch); }
    // Whether the file at the connection's path is no longer the one it opened (removed, or
    // another file renamed into its place).
    bool fileMoved() const;

    // Runs statements separated by semicolons; throws StoreError::sql ("unknown" without a message).
    void exec(std::string_view sql) const;
    Statement prepare(std::string_view sql) const;
    Statement prepare(std::string_view sql, std::span<const Value> values) const;
    Statement prepare(std::string_view sql, std::initializer_list<Value> values) const {
        return prepare(sql, std::span<const Value>(values.begin(), values.size()));
    }
    std::int64_t lastInsertRowId() const;

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
    std::shared_ptr<const DamageWatch> m_watch;
};

} // namespace kivro::sqlite
