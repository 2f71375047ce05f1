#pragma once
// Clipboard Stack profiles as a JSON file (and as records inside the history export): bytes
// travel as {"bytes_base64": "..."}. Everything goes through Database; nothing is kept here.

#include "core/store/profile_import_counts.h"
#include "core/store/record_keys.h"
#include "core/store/stack_profile_file_error.h"
#include "utils/json_bridge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace quarlo {

class Database;

inline constexpr char PROFILE_EXPORT_MARKER[] = "quarlo_clipboard_stack_profiles";
inline constexpr int PROFILE_EXPORT_VERSION = 1;

/// The file record of a profile read with its `items`, keys in the file's order, no `id`.
OrderedMap profile_export_record(const Record& profile);
/// Writes the profiles of `profile_ids` (all of them when null or empty) in list order, in one
/// piece; the number written. Throws a UserError when the file cannot be written.
int export_stack_profiles(Database& db, const QString& path,
                          const std::optional<QList<qint64>>& profile_ids = std::nullopt);
/// Throws StackProfileFileError for a file that is not a profile export or holds invalid
/// Base64, and for a store failure part way (the counts say what was stored before); a
/// UserError for text that is not JSON or a file that cannot be read.
ProfileImportCounts import_stack_profiles(Database& db, const QString& path);
/// Creates a profile per usable record, placed last with new times; unusable records are
/// counted as skipped. Invalid Base64 ends the import with StackProfileFileError.
ProfileImportCounts import_stack_profile_records(Database& db, const QVariantList& records);
/// Text and bytes of the entries and their extra formats; file snapshots only when embedded.
qint64 estimate_profile_bytes(const QList<Record>& entries, bool embed_file_snapshots = false);
/// The paths of path-only file entries that no longer exist, in entry and line order.
QStringList missing_profile_files(const QList<Record>& entries);

}  // namespace quarlo
