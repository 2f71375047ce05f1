#pragma once
// The check the import targets share: what an import says it stored is what the store holds.

#include "core/store/transfer_outcome.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace quarlo {
class Database;
}

namespace quarlo::fuzz {

using Import = TransferOutcome (*)(Database& db, const QString& path);

/// Writes the input as `file_name`, imports it into the empty store, fails the run when the
/// count the import reports is not the number of rows of `table` afterwards, and empties the
/// store again.
void import_counted(const uint8_t* data, size_t size, const QString& file_name, Import import,
                    const char* table);

}  // namespace quarlo::fuzz
