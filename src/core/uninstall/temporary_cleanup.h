#pragma once
// The program's own temporary files and folders in a temporary folder, found by their names.

#include <QString>

namespace quarlo {

/// Deletes the entries of `folder` named like the program's temporary images and folders;
/// nothing else. A missing or empty `folder` does nothing. Throws CleanupError when the
/// folder cannot be listed or an entry cannot be deleted.
void remove_program_temporaries(const QString& folder);

}  // namespace quarlo
