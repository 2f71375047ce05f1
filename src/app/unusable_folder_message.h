#pragma once
// The text of the message window for a database or per-user folder the program cannot use.

#include <QString>

namespace quarlo {

/// "errors.database_unavailable" with `reason` and `folder`, and the translated notice that
/// the folder cannot be written when it (or, while it does not exist, the folder it would
/// be made in) is not writable.
QString unusable_folder_message(const QString& folder, const QString& reason);

}  // namespace quarlo
