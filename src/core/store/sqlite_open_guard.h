#pragma once
// Every file SQLite opens in this process (a database, its -wal, -shm and -journal, backups
// and their temporaries) must be the user's own (file_ownership.h): checked on the descriptor
// SQLite itself opened, so nothing planted in a shared folder is read or written, whatever
// its name. SQLite then reports the file as one it cannot open.

#include <QString>

namespace quarlo {

/// Puts the check between SQLite and the system's open; once per process, before any
/// database is opened (every SqliteConnection calls it). Throws std::runtime_error when
/// SQLite's file layer offers no way to do so.
void install_sqlite_open_guard();
/// The file the check refused last on this thread, and forgets it; empty when none was.
QString take_refused_sqlite_file();

}  // namespace quarlo
