#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wareloft::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another transaction got there first (a key taken meanwhile, a deadlock broken): nothing of
// this one holds, and running it again sees what the other did.
class DbConflict : public DbError {
public:
    using DbError::DbError;
};

// A row another transaction holds was not given up within the wait a writer allows.
class DbLockTimeout : public DbError {
public:
    using DbError::DbError;
};

// A prepared statement of one back end. SQL is written once for both: "?" or "?N"
// parameters, and only what SQLite and PostgreSQL read alike.
class Statement {
public:
    virtual ~Statement() = default;
    virtual void bind(int index, int64_t value) = 0;
    virtual void bind(int index, std::string_view text) = 0;
    virtual void bindBlob(int index, std::string_view bytes) = 0;
    virtual bool step() = 0;
    virtual int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    // The same without a copy, good until the next step or the end of the borrow.
    virtual std::string_view textView(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // Forgets the result and the bindings.
    virtual void reset() = 0;
};

// A cached prepared statement borrowed for one use; it is reset and its bindings are
// cleared when the borrow ends, so a statement never leaks values into the next use.
class Query {
public:
    explicit Query(Statement& stmt) : stmt_(stmt) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() { stmt_.reset(); }

    Query& bind(int index, int64_t value) {
        stmt_.bind(index, value);
        return *this;
    }
    Query& bind(int index, std::string_view text) {
        stmt_.bind(index, text);
        return *this;
    }
    Query& bindBlob(int index, std::string_view bytes) {
        stmt_.bindBlob(index, bytes);
        return *this;
    }

    // True while a row is there; throws DbError on any failure.
    bool step() { return stmt_.step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {}
    }

    int64_t integer(int column) const { return stmt_.integer(column); }
    std::string text(int column) const { return stmt_.text(column); }
    std::string_view textView(int column) const { return stmt_.textView(column); }
    bool isNull(int column) const { return stmt_.isNull(column); }

private:
    Statement& stmt_;
};

// One connection of a back end: an SQLite file, or a PostgreSQL database.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void exec(const char* sql) = 0;
    virtual std::unique_ptr<Statement> prepare(const char* sql) = 0;
    virtual int64_t changes() const = 0;
    virtual void begin(bool write) = 0;
    virtual void commit() { exec("COMMIT"); }
    virtual void rollback() { exec("ROLLBACK"); }
    // True where one writer at a time holds the whole database (SQLite), so a writer needs no
    // lock of its own on the rows it checks.
    virtual bool oneWriter() const = 0;
    // Until the transaction ends, no other writer makes an account: the next uid is the
    // highest one's successor, and two that took the same would collide.
    virtual void lockNewAccounts() = 0;
    virtual void createSchema() = 0;
    enum class Link { Up, Renewed, Down };
    // Checks the link to the database and makes it again when it was lost; Renewed
    // means every statement prepared before is gone.
    virtual Link recover() = 0;
};

// "postgresql://..." and "postgres://..." name a PostgreSQL database, anything else an SQLite file.
bool isPostgresTarget(std::string_view target);

class Connection {
public:
    explicit Connection(const std::string& target);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    void exec(const char* sql) { backend_->exec(sql); }
    Query query(const char* sql);
    int64_t changes() const { return backend_->changes(); }
    Backend& backend() { return *backend_; }
    // Makes the link again after the database went away: Renewed when it was lost and is
    // back, Down when it is still gone.
    Backend::Link recover();

    // Connections of one pool share a writer lock, so their writers queue here instead
    // of in the database; other processes still queue in the database itself.
    void setWriteLock(std::mutex* lock) { writeLock_ = lock; }
    std::mutex* writeLock() const { return writeLock_; }

    // True from a COMMIT sent until its answer came: when the link fails in between, whether
    // the transaction holds is not known, so it must not be run again.
    bool committing() const { return committing_; }

private:
    friend class Transaction;
    friend class ConnectionPool;
    bool committing_ = false;
    std::unique_ptr<Backend> backend_;
    std::mutex* writeLock_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// On SQLite a writer holds the database's one writer lock from its start (BEGIN IMMEDIATE),
// so a check and the write that follows it never interleave with another writer. On
// PostgreSQL writers run side by side: one whose check must hold until it writes locks the
// players' rows it checks (lockPlayers). Rolls back unless committed.
class Transaction {
public:
    Transaction(Connection& conn, bool write);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    std::unique_lock<std::mutex> writer_;
    Connection& conn_;
    bool open_ = true;
};

// A fixed set of connections to one database, shared by the worker threads.
class ConnectionPool {
public:
    ConnectionPool(const std::string& target, int size);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    Lease acquire();

private:
    void release(std::unique_ptr<Connection> conn);

    std::mutex mutex_;
    std::mutex writeLock_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// Locks the players' account rows until the transaction ends, in one order so that two
// writers never wait on each other; nothing to do where one writer holds the database.
void lockPlayers(Connection& conn, int64_t uid, int64_t other = 0);

// Creates the tables when they are missing. Safe to run on every open, from several
// processes at once.
void createSchema(Connection& conn);

}  // namespace wareloft::server
