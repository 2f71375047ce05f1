#pragma once
// The history (JSON or CSV) and the favorites (JSON) written to a file and merged back. The
// history JSON file also carries every tag, the smart collections and the Stack profiles.
// Each function returns its count with a message already translated, and never throws; the
// caller tells the rest of the program when an import changed the data.

#include "core/store/transfer_outcome.h"

#include <QString>

#include <optional>

namespace quarlo {

class Database;

inline constexpr char HISTORY_EXPORT_MARKER[] = "quarlo_clipboard_manager_export";
inline constexpr char FAVORITES_EXPORT_MARKER[] = "quarlo_clipboard_manager_favorites_export";

TransferOutcome export_json(Database& db, const QString& path);
TransferOutcome export_csv(Database& db, const QString& path);
TransferOutcome export_favorites_json(Database& db, const QString& path);

/// Collections and Stack profiles of the file are imported too, not counted. With
/// `age_limit_hours` (the age clean-up is on), a finished import also counts the rows it
/// stored that are older than that and unprotected.
TransferOutcome import_json(Database& db, const QString& path,
                            std::optional<int> age_limit_hours = std::nullopt);
TransferOutcome import_csv(Database& db, const QString& path,
                           std::optional<int> age_limit_hours = std::nullopt);
TransferOutcome import_favorites_json(Database& db, const QString& path);

}  // namespace quarlo
