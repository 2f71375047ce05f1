#pragma once
// The program's own folders and files are for the user alone: group and other lose every
// right (a 0755 folder becomes 0700, a 0644 file 0600), whatever the umask was when they
// were made or copied in.

#include <QString>

namespace quarlo {

/// `root`, every folder and every regular file below it; links are neither followed nor
/// changed. A missing root is fine.
void make_tree_private(const QString& root);
/// The file, when it exists and is a regular file (not through a link).
void make_file_private(const QString& path);

}  // namespace quarlo
