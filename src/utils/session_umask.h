#pragma once
// The program's own files (history, settings, logs, backups, temporaries) are for the user
// alone, so it runs with umask 077. Files the user places to keep, share or paste elsewhere
// (a saved image, an exported Stack profile, restored file snapshots) take the mode the
// session's umask gives, as any program's or a file manager's copy would.

#include <QString>

#include <sys/types.h>

#include <optional>

namespace quarlo {

/// Remembers the session's umask and sets the program's to 077: once, at start.
void make_new_files_private();
/// The umask the session gave the program; without one remembered, the process's own.
mode_t session_umask();
/// Remembers `mask` as the session's; nullopt forgets it.
void set_session_umask(std::optional<mode_t> mask);
/// 0666 less the session's umask.
unsigned user_file_mode();
/// Gives a file the user placed user_file_mode(); false, with a warning, when it cannot.
bool apply_user_file_mode(const QString& path);

}  // namespace quarlo
