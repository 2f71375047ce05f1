#pragma once
// Read-only connections to the store's file, lent one at a time to a reading thread. In WAL
// mode a reader works on the last committed snapshot and never waits for the writer, so a
// long write (clearing 100 000 rows) holds up no read. A connection lent out is used by one
// thread only; it goes back to the pool when the lease ends.

#include "core/store/sqlite_connection.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quarlo {

class ReadConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;
    /// Connections kept open while no one reads; more are opened when more threads read at
    /// once, and closed when they come back.
    static constexpr std::size_t MAX_IDLE = 3;

    explicit ReadConnectionPool(Opener open);
    ReadConnectionPool(const ReadConnectionPool&) = delete;
    ReadConnectionPool& operator=(const ReadConnectionPool&) = delete;

    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        SqliteConnection& connection() const { return *connection_; }

    private:
        friend class ReadConnectionPool;
        Lease(ReadConnectionPool& pool, std::unique_ptr<SqliteConnection> connection,
              quint64 generation);

        ReadConnectionPool* pool_;
        std::unique_ptr<SqliteConnection> connection_;
        quint64 generation_;
    };

    /// An idle connection, or a new one; throws SqliteError when the file cannot be opened.
    Lease acquire();
    /// Closes the idle connections; those lent out close when they come back.
    void close_all();

private:
    void give_back(std::unique_ptr<SqliteConnection> connection, quint64 generation);

    Opener open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
    quint64 generation_ = 0;
};

}  // namespace quarlo
