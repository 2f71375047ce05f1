#pragma once
// "Reset Everything" once the program has stopped: the user's files go and a fresh settings
// file takes the old one's place. Backups and anything else outside the targets stay.

#include "utils/json_bridge.h"

#include <QString>
#include <QStringList>

namespace quarlo {

struct UserDataResetTargets {
    /// The database this run used, wherever the user put it; its "-wal" and "-shm" go too.
    QString db_path;
    QString data_dir;
    QString log_dir;
    QString config_file;
    /// Temporary folders whose program-named entries go (see remove_program_temporaries).
    QStringList temporary_folders;
    /// Folders of the program's own that go once emptied.
    QStringList prunable_folders;
};

/// Deletes each target that exists, in order, going on past every failure (logged as
/// "Could not delete %s: %s"); then writes `fresh_config` as the settings file. False when
/// anything failed.
bool reset_user_data(const UserDataResetTargets& targets, const OrderedMap& fresh_config);

}  // namespace quarlo
