#include "server/Database.h"

#include "server/Backends.h"

namespace wareloft::server {

bool isPostgresTarget(std::string_view target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

Connection::Connection(const std::string& target)
    : backend_(isPostgresTarget(target) ? openPostgres(target) : openSqlite(target)) {}

Connection::~Connection() {
    // Statements go before the link they were prepared on.
    cache_.clear();
}

Query Connection::query(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, backend_->prepare(sql)).first;
    return Query(*it->second);
}

Backend::Link Connection::recover() {
    Backend::Link link = backend_->recover();
    if (link == Backend::Link::Renewed) cache_.clear();
    return link;
}

Transaction::Transaction(Connection& conn, bool write) : conn_(conn) {
    conn_.committing_ = false;
    if (write && conn.writeLock()) writer_ = std::unique_lock(*conn.writeLock());
    conn_.backend().begin(write);
}

Transaction::~Transaction() {
    if (open_) {
        try {
            conn_.backend().rollback();
        } catch (const DbError&) {
            // Nothing to do: a failed rollback leaves the database to roll back on its own.
        }
    }
}

void Transaction::commit() {
    conn_.committing_ = true;
    conn_.backend().commit();
    conn_.committing_ = false;
    open_ = false;
    if (writer_.owns_lock()) writer_.unlock();
}

ConnectionPool::ConnectionPool(const std::string& target, int size) {
    if (size < 1) size = 1;
    for (int i = 0; i < size; ++i) {
        idle_.push_back(std::make_unique<Connection>(target));
        // Where the database takes one writer at a time, they queue here rather than in it.
        if (idle_.back()->backend().oneWriter()) idle_.back()->setWriteLock(&writeLock_);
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
    lock.unlock();
    // A database that restarted is met again here; when it is still away the request
    // fails on its first statement with the back end's own message.
    conn->recover();
    // A COMMIT that failed under the last request says nothing of this one, which may run no
    // transaction of its own.
    conn->committing_ = false;
    return Lease(*this, std::move(conn));
}

void ConnectionPool::release(std::unique_ptr<Connection> conn) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(conn));
    }
    available_.notify_one();
}

void lockPlayers(Connection& conn, int64_t uid, int64_t other) {
    if (conn.backend().oneWriter()) return;
    auto q = conn.query("SELECT uid FROM accounts WHERE uid IN (?, ?) ORDER BY uid FOR UPDATE");
    q.bind(1, uid).bind(2, other == 0 ? uid : other).run();
}

void createSchema(Connection& conn) { conn.backend().createSchema(); }

}  // namespace wareloft::server
