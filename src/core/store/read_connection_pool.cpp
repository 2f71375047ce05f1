/*
 * Lends connections through move-only leases: acquire() takes the idle connection returned last or
 * opens a new one, and the lease's destructor hands it back through give_back(). The generation
 * stamped on each lease tells connections lent before a close_all() from later ones. The mutex
 * guards the idle list and the generation. A lease keeps a plain pointer to the pool, so the pool
 * must outlive it.
 */
#include "core/store/read_connection_pool.h"

#include <utility>

namespace quarlo {

ReadConnectionPool::ReadConnectionPool(Opener open) : open_(std::move(open)) {}

ReadConnectionPool::Lease::Lease(ReadConnectionPool& pool,
                                 std::unique_ptr<SqliteConnection> connection, quint64 generation)
    : pool_(&pool), connection_(std::move(connection)), generation_(generation) {}

ReadConnectionPool::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_),
      connection_(std::move(other.connection_)),
      generation_(other.generation_) {}

ReadConnectionPool::Lease::~Lease() {
    // A moved-from lease holds null and gives nothing back.
    if (connection_)
        pool_->give_back(std::move(connection_), generation_);
}

ReadConnectionPool::Lease ReadConnectionPool::acquire() {
    quint64 generation = 0;
    {
        std::lock_guard guard(mutex_);
        generation = generation_;
        if (!idle_.empty()) {
            std::unique_ptr<SqliteConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection), generation);
        }
    }
    // Opened outside the lock: another reader need not wait for it.
    return Lease(*this, open_(), generation);
}

void ReadConnectionPool::give_back(std::unique_ptr<SqliteConnection> connection,
                                   quint64 generation) {
    {
        std::lock_guard guard(mutex_);
        if (generation == generation_ && idle_.size() < MAX_IDLE) {
            idle_.push_back(std::move(connection));
            return;
        }
    }
    // Lent out before a close_all(), or one too many: closed, outside the lock.
    connection.reset();
}

void ReadConnectionPool::close_all() {
    std::vector<std::unique_ptr<SqliteConnection>> closing;
    {
        std::lock_guard guard(mutex_);
        // Raised under the same lock that empties the list: a connection lent at generation 0 and
        // returned at 1 is closed, not kept.
        ++generation_;
        closing.swap(idle_);
    }
}

}  // namespace quarlo
