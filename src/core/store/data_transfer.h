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
// The lists of an export file.
inline constexpr char EXPORT_ITEMS[] = "items";
inline constexpr char EXPORT_FAVORITES[] = "favorites";
inline constexpr char EXPORT_COLLECTIONS[] = "collections";
inline constexpr char EXPORT_STACK_PROFILES[] = "stack_profiles";

TransferOutcome export_json(Database& db, const QString& path);
TransferOutcome export_csv(Database& db, const QString& path);
TransferOutcome export_favorites_json(Database& db, const QString& path);

/// What a history import would add, read before anything is stored: the file's records that
/// are not in the history yet (nor earlier in the file) and would be stored unpinned, how
/// many of those the age clean-up would remove, and the rows the history limit has room for.
struct HistoryImportPreview {
    int unpinned = 0;
    int too_old = 0;
    qint64 room = 0;

    /// Every new row stays: the history limit and the age clean-up take none of them.
    bool fits() const { return unpinned <= room && too_old == 0; }
};

/// `age_limit_hours` is the age clean-up's limit while it is on. A file the import would refuse
/// gives an empty preview; the import then says what is wrong with it.
HistoryImportPreview preview_history_import(Database& db, const QString& path, bool csv,
                                            std::optional<int> age_limit_hours);

/// An import of only what fits: of the new unpinned records, none older than the age clean-up's
/// limit (while it is on) and the newest the history limit has room for; pinned ones all.
struct HistoryImportFit {
    std::optional<int> age_limit_hours;
};

/// Collections and Stack profiles of the file are imported too, not counted. Without `fit`
/// every record is stored, and the history limit then takes the oldest unprotected rows.
TransferOutcome import_json(Database& db, const QString& path,
                            const std::optional<HistoryImportFit>& fit = std::nullopt);
TransferOutcome import_csv(Database& db, const QString& path,
                           const std::optional<HistoryImportFit>& fit = std::nullopt);
TransferOutcome import_favorites_json(Database& db, const QString& path);

}  // namespace quarlo
