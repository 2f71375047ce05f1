#pragma once
// Databases for the uninstall clean-up tests, made by the store itself.

#include <QByteArray>
#include <QString>

namespace quarlo::test {

/// A current database with rows in every table the clean-up empties: two history items (one
/// large, so emptying shrinks the file), a favorite, a tag on each, a collection, a Stack
/// profile and session, a Locked Notes row and the PIN metadata beside an unrelated key.
/// With `keep_open`, the store stays open while `copy_to` receives a copy of the file and its
/// "-wal" companion, whose schema is then only in the companion.
void createOwnDatabase(const QString& path, const QString& copy_to = {});

/// The first column of the first row of `sql`, read through a connection of its own.
qint64 countRows(const QString& path, const QByteArray& sql);

}  // namespace quarlo::test
