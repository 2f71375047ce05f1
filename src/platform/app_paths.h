#pragma once
// Where the operating system keeps a user's files.

#include <QString>

namespace quarlo {

class AppPaths {
public:
    virtual ~AppPaths() = default;
    /// The roaming application-data root that holds the per-user folder.
    virtual QString roaming_root() const = 0;
    /// The machine-local application-data root (caches).
    virtual QString local_root() const = 0;
    /// A temporary folder only this user can enter (mode 0700), created on demand; empty
    /// when none can be made safely.
    virtual QString private_temp_root() const = 0;
    /// A disk-backed folder under the cache home only this user can enter (mode 0700),
    /// created on demand, for restored file snapshots: they can be hundreds of MiB, too much
    /// for a memory-backed temporary root. Empty when none can be made safely.
    virtual QString private_cache_root() const = 0;
    /// The folder whose entries the desktop starts at login.
    virtual QString autostart_dir() const = 0;
};

/// The process-wide instance for this platform.
AppPaths& app_paths();

}  // namespace quarlo
