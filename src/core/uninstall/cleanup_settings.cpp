/*
 * Reads two paths from the JSON settings file and strips the vault keys from it. Both public
 * functions load the file through read_object(), which turns a file that cannot be opened or
 * parsed, or whose top level is not an object, into "nothing" with a debug line. Only
 * remove_vault_settings() writes, and only when a key was really removed.
 */
#include "core/uninstall/cleanup_settings.h"

#include "utils/json_bridge_nlohmann.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <optional>

// Debug lines stay silent unless asked for: this mode sets up no logging of its own.
Q_LOGGING_CATEGORY(lcUninstallSettings, "uninstall_cleanup", QtInfoMsg)

namespace quarlo {
namespace {

constexpr const char* VAULT_KEYS[] = {"vault_salt", "vault_verifier"};

std::optional<json::Document> read_object(const QString& config_file) {
    QFile file(config_file);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcUninstallSettings, "Could not read uninstall config: %s",
                qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    try {
        json::Document doc = json::parse_document(file.readAll());
        if (doc.is_object())
            return doc;
        qCDebug(lcUninstallSettings, "Could not read uninstall config: %s",
                "the file does not hold an object");
    } catch (const std::exception& e) {
        qCDebug(lcUninstallSettings, "Could not read uninstall config: %s", e.what());
    }
    return std::nullopt;
}

QString text_member(const json::Document& doc, const char* key) {
    const auto it = doc.find(key);
    // A member of another type, such as a number or null, counts as absent; get<std::string>()
    // would throw on it.
    if (it == doc.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

SettingsFilePaths read_settings_paths(const QString& config_file) {
    const std::optional<json::Document> doc = read_object(config_file);
    if (!doc)
        return {};
    return {text_member(*doc, "db_path"), text_member(*doc, "backup_dir")};
}

bool remove_vault_settings(const QString& config_file) {
    std::optional<json::Document> doc = read_object(config_file);
    if (!doc)
        return true;
    bool changed = false;
    for (const char* key : VAULT_KEYS)
        changed = doc->erase(key) > 0 || changed;
    if (!changed)
        return true;
    QByteArray text;
    try {
        text = json::dump_document(*doc, json::Layout::File);
    } catch (const std::exception&) {
        // The save file is not open yet, so the settings on disk are unchanged.
        return false;
    }
    text.chop(1);  // the file layout ends in a line feed; this rewrite does not
    QSaveFile file(config_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the settings only in commit(). A short
    // write skips commit(), and the old file stays as it was.
    return file.write(text) == text.size() && file.commit();
}

}  // namespace quarlo
