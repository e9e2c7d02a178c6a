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

struct sqlite3;
struct sqlite3_stmt;

namespace wareloft::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cached prepared statement borrowed for one use; it is reset and its bindings are
// cleared when the borrow ends, so a statement never leaks values into the next use.
class Query {
public:
    Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query();

    Query& bind(int index, int64_t value);
    Query& bind(int index, std::string_view text);
    Query& bindBlob(int index, std::string_view bytes);

    // True while a row is there; throws DbError on any failure.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
public:
    explicit Connection(const std::string& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    void exec(const char* sql);
    Query query(const char* sql);
    int64_t changes() const;

    // Connections of one pool share a writer lock, so their writers queue here instead
    // of sleeping in SQLite's busy handler; other processes still meet the busy time-out.
    void setWriteLock(std::mutex* lock) { writeLock_ = lock; }
    std::mutex* writeLock() const { return writeLock_; }

private:
    sqlite3* db_ = nullptr;
    std::mutex* writeLock_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE for writers, so a read that later wants to write never meets a
// deadlock that the busy time-out cannot resolve. Rolls back unless committed.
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

// A fixed set of connections to one database file, shared by the worker threads.
class ConnectionPool {
public:
    ConnectionPool(const std::string& path, int size);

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

// Creates the tables when they are missing. Safe to run on every open.
void createSchema(Connection& conn);

}  // namespace wareloft::server
