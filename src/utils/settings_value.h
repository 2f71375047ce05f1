#pragma once
// Typed reads of settings. The store keeps whatever it was given, so each read converts and
// range-checks here, falling back to the default for absent, null or unusable values.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quarlo {

class ConfigManager;

bool setting_bool(const ConfigManager& store, const QString& key, bool fallback);
int setting_int(const ConfigManager& store, const QString& key, int fallback, int lo, int hi);
/// Text value; an absent, null or empty value gives `fallback`.
QString setting_text(const ConfigManager& store, const QString& key, const QString& fallback);
QStringList setting_text_list(const ConfigManager& store, const QString& key);
/// A hotkey text, trimmed and lower-cased; `fallback` when it is empty.
QString setting_hotkey(const ConfigManager& store, const QString& key, const char* fallback);

/// Conversions behind the reads, for values already taken from a map.
bool variant_to_bool(const QVariant& value, bool fallback);
int variant_to_int(const QVariant& value, int fallback, int lo, int hi);
/// A number, or a text holding one; nullopt for other kinds and for NaN or infinity.
std::optional<double> variant_to_number(const QVariant& value);
/// "1", "on", "yes", "true" give true and "0", "no", "off", "false" false, in any letter case
/// and with blanks around; any other text gives nullopt.
std::optional<bool> flag_word(const QString& text);

}  // namespace quarlo
