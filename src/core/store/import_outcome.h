#pragma once
// The parts every import shares: finding the record list of a parsed file and the messages
// it ends with.

#include "core/store/transfer_outcome.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>
#include <optional>

namespace quarlo {

/// The object's `key` member when it is a list, or the top level when that is a list.
std::optional<QVariantList> import_record_list(const QVariant& document, const QString& key);
/// "Imported …", or, when the history cap removed some of the imported rows again, the
/// message that says so; the count is what is still there.
TransferOutcome import_finished(int imported, int skipped, int removed = 0);
TransferOutcome import_without_records();
/// Logs `log_text` (one %s for the error) and reports the failure, with the number of records
/// stored before it when there are any.
TransferOutcome import_failed(const char* log_text, const std::exception& e, int imported);

}  // namespace quarlo
