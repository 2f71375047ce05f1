#pragma once
// The program's own files (history, settings, logs, backups, temporaries) are for the user
// alone, so it runs with umask 077. Files the user places to keep or share, a saved image or
// an exported Stack profile, take the mode the session's umask gives, as any program's do.

#include <QString>

namespace quarlo {

/// Remembers the session's umask and sets the program's to 077: once, at start.
void make_new_files_private();
/// 0666 less the session's umask (0600 until make_new_files_private has run).
unsigned user_file_mode();
/// Gives a file the user placed user_file_mode(); false, with a warning, when it cannot.
bool apply_user_file_mode(const QString& path);

}  // namespace quarlo
