#include <sqlite3.h>

#include "server/Backends.h"

namespace wareloft::server {

namespace {

// The message belongs to the connection and a later call on it may replace it, so this must come
// straight after the call that failed.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// IF NOT EXISTS lets this run on a file already in use, but it also means that a changed column
// here does not reach an existing table. Primary keys carry rules: one catcher per caught player
// in catches, one use of a code per player in gift_uses.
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

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void bind(int index, int64_t value) override {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    }
    void bind(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the view need only last for this
        // call.
        if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
            fail(db_, "bind");
    }
    void bindBlob(int index, std::string_view bytes) override {
        if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_, "bind");
    }
    bool step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, "step");
    }
    int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override { return std::string(textView(column)); }
    std::string_view textView(int column) const override {
        // The text is asked for before its length, because this call may convert the value and
        // change its byte count. The returned view points into SQLite's memory and ends with the
        // next step or reset.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!p) return {};
        return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    // Tells a NULL from an empty text, which textView returns alike. Ask before reading the
    // column, as a conversion leaves its type undefined.
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    void reset() override {
        sqlite3_reset(stmt_);
        // A reset alone keeps the old values; clearing them makes any parameter not bound again
        // NULL.
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(const std::string& path) {
        // NOMUTEX turns off SQLite's own locking of the connection, so only one thread at a time
        // may use this backend and its statements.
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still leave a handle to release, and its message has to be copied
            // before that.
            sqlite3_close(db_);
            throw DbError("cannot open database " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_extended_result_codes(db_, 1);
        try {
            // With a write-ahead log, readers go on while one connection writes.
            exec("PRAGMA journal_mode=WAL");
            exec("PRAGMA synchronous=NORMAL");
            // Pages are read from the file's mapping, not copied by a read call each: a reader's
            // cache is dropped whenever another connection has written, and a save is a dozen pages.
            exec("PRAGMA mmap_size=268435456");
        } catch (...) {
            // The destructor does not run for an object whose constructor throws.
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteBackend() override {
        // sqlite3_close refuses to close while a statement is left; finalizing a null one does
        // nothing.
        for (sqlite3_stmt* stmt : ends_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void exec(const char* sql) override {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw DbError(msg);
        }
    }
    std::unique_ptr<Statement> prepare(const char* sql) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        return std::make_unique<SqliteStatement>(db_, stmt);
    }
    int64_t changes() const override { return sqlite3_changes64(db_); }
    // Prepared once: every request runs two of these, and reading their SQL again each time cost
    // more than most of the requests' own statements.
    void begin(bool write) override { run(write ? kBeginWrite : kBeginRead); }
    void commit() override { run(kCommit); }
    void rollback() override { run(kRollback); }
    bool oneWriter() const override { return true; }
    // Nothing to lock: BEGIN IMMEDIATE already holds the file's single write lock.
    void lockNewAccounts() override {}
    void createSchema() override { exec(kSchema); }
    Link recover() override { return Link::Up; }

private:
    enum End { kBeginRead, kBeginWrite, kCommit, kRollback, kEnds };
    void run(End end) {
        // In the order of End, whose value is the index here and in ends_.
        static const char* const kSql[kEnds] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
        sqlite3_stmt*& stmt = ends_[end];
        if (!stmt && sqlite3_prepare_v3(db_, kSql[end], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(db_));
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            // The error is built before the reset, which makes the statement usable for the next
            // transaction.
            DbError error(sqlite3_errmsg(db_));
            sqlite3_reset(stmt);
            throw error;
        }
        sqlite3_reset(stmt);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* ends_[kEnds] = {};
};

}  // namespace

std::unique_ptr<Backend> openSqlite(const std::string& path) { return std::make_unique<SqliteBackend>(path); }

}  // namespace wareloft::server
