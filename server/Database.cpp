#include "server/Database.h"

#include <sqlite3.h>

namespace wareloft::server {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    uid INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    mname TEXT NOT NULL,
    ident TEXT NOT NULL,
    banned INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    UNIQUE (kind, mname, ident)
);
CREATE TABLE IF NOT EXISTS tokens (
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE,
    uid INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_uid ON tokens (uid);
CREATE TABLE IF NOT EXISTS snapshots (
    uid INTEGER PRIMARY KEY,
    snapshot TEXT NOT NULL,
    updated INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS saves (
    uid INTEGER PRIMARY KEY,
    save TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS friends (
    uid INTEGER NOT NULL,
    friend INTEGER NOT NULL,
    PRIMARY KEY (uid, friend)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS find_games (
    uid INTEGER NOT NULL,
    friend INTEGER NOT NULL,
    played INTEGER NOT NULL,
    PRIMARY KEY (uid, friend)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS catches (
    caught INTEGER PRIMARY KEY,
    catcher INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS compensations (
    id INTEGER PRIMARY KEY,
    uid INTEGER NOT NULL,
    rewards TEXT NOT NULL,
    delivered INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS compensations_uid ON compensations (uid, delivered);
CREATE TABLE IF NOT EXISTS gifts (
    code TEXT PRIMARY KEY,
    rewards TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS gift_uses (
    code TEXT NOT NULL,
    uid INTEGER NOT NULL,
    PRIMARY KEY (code, uid)
) WITHOUT ROWID;
)sql";

}  // namespace

Query::~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Query& Query::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Query& Query::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Query& Query::bindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

bool Query::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Query::run() {
    while (step()) {
    }
}

int64_t Query::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Query::text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Query::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Connection::Connection(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Connection::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

Query Connection::query(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        it = cache_.emplace(sql, stmt).first;
    }
    return Query(db_, it->second);
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Transaction::Transaction(Connection& conn, bool write) : conn_(conn) {
    if (write && conn.writeLock()) writer_ = std::unique_lock(*conn.writeLock());
    conn_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (open_) {
        try {
            conn_.exec("ROLLBACK");
        } catch (const DbError&) {
            // Nothing to do: a failed rollback leaves SQLite to roll back on its own.
        }
    }
}

void Transaction::commit() {
    conn_.exec("COMMIT");
    open_ = false;
    if (writer_.owns_lock()) writer_.unlock();
}

ConnectionPool::ConnectionPool(const std::string& path, int size) {
    if (size < 1) size = 1;
    for (int i = 0; i < size; ++i) {
        idle_.push_back(std::make_unique<Connection>(path));
        idle_.back()->setWriteLock(&writeLock_);
    }
}

ConnectionPool::Lease::~Lease() {
    if (conn_) pool_->release(std::move(conn_));
}

ConnectionPool::Lease ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(conn));
}

void ConnectionPool::release(std::unique_ptr<Connection> conn) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(conn));
    }
    available_.notify_one();
}

void createSchema(Connection& conn) { conn.exec(kSchema); }

}  // namespace wareloft::server
