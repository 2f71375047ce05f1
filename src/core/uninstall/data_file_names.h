#pragma once
// Names of the files the program leaves beside its database and in backup folders. The
// uninstall clean-up deletes only entries whose whole name matches; letter case does not
// matter.

#include <QString>

namespace quarlo {

/// A safety copy in a "recovery" folder: "corrupt-20240131-235959" and the like.
bool is_recovery_entry_name(const QString& name);
/// A backup, its companions and its temporary files, of this program or the former one.
bool is_backup_artifact_name(const QString& name);
/// A copy set aside for a damaged database file named `database_file_name`, or the temporary
/// file of its repair.
bool is_damaged_database_artifact_name(const QString& name, const QString& database_file_name);

}  // namespace quarlo
