#include "KivroCore/Memory/Store/SQLite.h"

#include <sqlite3.h>

#include <utility>

namespace kivro::sqlite {

namespace {
std::string messageOf(sqlite3* db) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message && *message ? message : "unknown";
}

// The system's error number behind a failure of the file, 0 for any other: it may be left over
// from an earlier call that SQLite retried or ignored.
int systemErrorOf(sqlite3* db, int code) {
    const bool ofTheFile =
        code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_READONLY;
    return db && ofTheFile ? sqlite3_system_errno(db) : 0;
}

// The connection's last failure, with its codes.
StoreError failureOf(sqlite3* db, bool opening = false) {
    const int code = db ? sqlite3_errcode(db) & 0xff : 0;
    const int system = systemErrorOf(db, code);
    return opening ? StoreError::open(messageOf(db), code, system)
                   : StoreError::sql(messageOf(db), code, system);
}

// `error`, after telling `watch` when it is damage.
StoreError watched(StoreError error, const std::shared_ptr<const DamageWatch>& watch) {
    if (watch && *watch && isDamage(error.code())) {
        try {
            (*watch)(error);
        } catch (...) {
            // The failure itself is what the caller must hear of.
        }
    }
    return error;
}
} // namespace

bool isDamage(int code) {
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

Statement::~Statement() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_watch(std::move(other.m_watch)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_watch = std::move(other.m_watch);
    }
    return *this;
}

void Statement::bindAll(std::span<const Value> values) {
    int index = 1;
    for (const Value& value : values)
        bind(index++, value);
}

void Statement::bind(int index, const Value& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value))
        rc = sqlite3_bind_null(m_stmt, index);
    else if (auto i = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (auto d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_stmt, index, *d);
    else if (auto s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text64(m_stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (auto b = std::get_if<Blob>(&value))
        rc = b->size == 0 ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                          : sqlite3_bind_blob64(m_stmt, index, b->data, b->size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw StoreError::sql(messageOf(m_db));
}

bool Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw watched(failureOf(m_db), m_watch);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

std::string Statement::text(int column) const {
    const unsigned char* data = sqlite3_column_text(m_stmt, column);
    if (!data)
        return {};
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::span<const std::byte> Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    if (!data || size <= 0)
        return {};
    return {static_cast<const std::byte*>(data), static_cast<std::size_t>(size)};
}

Connection::~Connection() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_watch(std::move(other.m_watch)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_watch = std::move(other.m_watch);
    }
    return *this;
}

bool Connection::fileMoved() const {
    int moved = 0;
    return m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

Connection Connection::open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Connection connection(db); // closes whatever handle SQLite returned, also on failure
    if (rc != SQLITE_OK)
        throw db ? failureOf(db, true) : StoreError::open(sqlite3_errstr(rc), rc & 0xff);
    return connection;
}

void Connection::exec(std::string_view sql) const {
    char* error = nullptr;
    std::string text(sql);
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error && *error ? error : "unknown";
        sqlite3_free(error);
        throw watched(StoreError::sql(message, rc & 0xff, systemErrorOf(m_db, rc & 0xff)), m_watch);
    }
}

Statement Connection::prepare(std::string_view sql) const {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    Statement statement(m_db, stmt, m_watch);
    if (rc != SQLITE_OK)
        throw watched(failureOf(m_db), m_watch);
    if (!stmt)
        throw StoreError::sql("unknown");
    return statement;
}

Statement Connection::prepare(std::string_view sql, std::span<const Value> values) const {
    Statement statement = prepare(sql);
    statement.bindAll(values);
    return statement;
}

std::int64_t Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace kivro::sqlite

namespace kivro {

SaveFailure StoreError::saveFailure() const {
    if (m_systemError != 0)
        return SaveFailure::fromErrno(m_systemError, message());
    switch (m_code) {
    case SQLITE_FULL:
        return {SaveFailure::Kind::diskFull, message()};
    case SQLITE_READONLY:
        return {SaveFailure::Kind::readOnly, message()};
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {SaveFailure::Kind::notAllowed, message()};
    default:
        return {SaveFailure::Kind::other, message()};
    }
}

} // namespace kivro
