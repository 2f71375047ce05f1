#pragma once
// The one settings store: config.json in the per-user folder laid over the optional
// install_defaults.json beside the executable. Both files are parsed once and again only when
// they change on disk (a look at their status per call); every write stores the whole effective
// map atomically.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace quarlo {

class ConfigManager {
public:
    ConfigManager(QString config_file, QString install_defaults_file);
    ~ConfigManager();

    /// The whole effective settings; changing the returned map changes nothing stored.
    QVariantMap all() const;
    /// The key's value, or `fallback` when absent. A key stored as null reads as null.
    QVariant get(const QString& key, const QVariant& fallback = {}) const;
    /// Each returns true when the file was written; on failure the old file stays untouched.
    bool set(const QString& key, const QVariant& value);
    bool update(const QVariantMap& values);
    /// Removes the key (the file is rewritten even when it was absent).
    bool remove(const QString& key);

    const QString& config_file() const { return config_file_; }

    /// Largest settings or install defaults file read; a larger settings file is set aside.
    static constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

private:
    struct Cache;

    QString config_file_;
    QString install_defaults_file_;
    mutable std::mutex mutex_;
    std::unique_ptr<Cache> cache_;
};

/// The process-wide store over paths::config_file(), created on first use.
ConfigManager& cfg();

/// Parsed content of a JSON file as a map; an empty map when missing, unreadable or malformed.
QVariantMap load_json_file(const QString& path);
QVariantMap load_install_defaults();
/// Install defaults with the settings file's pairs laid over them; empty when that fails.
QVariantMap load_effective_config(const QString& config_file);
/// The active database file: the effective `db_path` when non-empty, else the default.
QString get_db_path();

}  // namespace quarlo
