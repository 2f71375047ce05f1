#pragma once
// Copies the former product's settings, data and logs into the current per-user folder.
// Runs at every start and never overwrites a file.

#include <QString>

namespace quarlo {

struct LegacyMigrationCounts {
    int files = 0;       ///< settings files copied
    int data_files = 0;
    int log_files = 0;
    int sources = 0;     ///< roots that gave at least one file
};

LegacyMigrationCounts migrate_legacy_user_data(const QString& app_name);

}  // namespace quarlo
