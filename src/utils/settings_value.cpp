/*
 * Turns loosely typed QVariant settings into plain values, falling back where the stored kind does
 * not fit. The setting_ functions take a value from the store by key; bool and int reads hand it
 * to the variant_ conversions, while text and list reads check the type themselves. Nothing here
 * keeps state or writes to the store.
 */
#include "utils/settings_value.h"

#include "utils/config_manager.h"

#include <algorithm>
#include <cmath>

namespace quarlo {

// Text is not parsed here: a stored "true" gives the fallback, while flag_word is what reads such
// words.
bool variant_to_bool(const QVariant& value, bool fallback) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return fallback;
    }
}

std::optional<double> variant_to_number(const QVariant& value) {
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

int variant_to_int(const QVariant& value, int fallback, int lo, int hi) {
    const double number = value.typeId() == QMetaType::Bool
                              ? double(value.toBool())
                              : variant_to_number(value).value_or(double(fallback));
    // Clamped while still a double, because casting an out-of-range double to int is undefined.
    // With limits 0 to 100, "250.9" becomes 250 and then 100. The fallback is clamped too, and lo
    // must not exceed hi.
    return int(std::clamp(std::trunc(number), double(lo), double(hi)));
}

std::optional<bool> flag_word(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QStringLiteral("1") || word == QStringLiteral("on") ||
        word == QStringLiteral("yes") || word == QStringLiteral("true"))
        return true;
    if (word == QStringLiteral("0") || word == QStringLiteral("no") ||
        word == QStringLiteral("off") || word == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

bool setting_bool(const ConfigManager& store, const QString& key, bool fallback) {
    return variant_to_bool(store.get(key), fallback);
}

int setting_int(const ConfigManager& store, const QString& key, int fallback, int lo, int hi) {
    return variant_to_int(store.get(key), fallback, lo, hi);
}

QString setting_text(const ConfigManager& store, const QString& key, const QString& fallback) {
    const QVariant value = store.get(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return fallback;
    return value.toString();
}

QString setting_hotkey(const ConfigManager& store, const QString& key, const char* fallback) {
    // Blank text passes setting_text as non-empty, so the emptiness test is repeated after
    // trimming.
    const QString text = setting_text(store, key, QString()).trimmed().toLower();
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QStringList setting_text_list(const ConfigManager& store, const QString& key) {
    QStringList out;
    // Entries of other kinds are dropped, so positions may differ from the stored list.
    for (const QVariant& v : store.get(key).toList()) {
        if (v.typeId() == QMetaType::QString)
            out.append(v.toString());
    }
    return out;
}

}  // namespace quarlo
