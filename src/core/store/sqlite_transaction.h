#pragma once
// An explicit transaction on a connection: commit() ends it; leaving the scope without a
// commit (an exception on the way) rolls it back.

namespace quarlo {

class SqliteConnection;

class SqliteTransaction {
public:
    enum class Kind { Deferred, Immediate };

    /// Begins the transaction; an Immediate one takes the write lock at once, so it never
    /// fails half-way when another connection writes.
    explicit SqliteTransaction(SqliteConnection& connection, Kind kind = Kind::Immediate);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    /// Commits; when the commit fails the transaction is rolled back and the error rethrown.
    void commit();

private:
    void rollback_quietly();

    SqliteConnection& connection_;
    bool open_ = true;
};

}  // namespace quarlo
