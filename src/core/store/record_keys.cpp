/*
 * Reads typed values out of records, keeping absent or null apart from real values where the
 * return type is optional and falling back to false, 0 or a given text elsewhere. The text getters
 * share text_of(), and id() and size_bytes() share integer_of(), so each kind of value is
 * converted by one rule.
 */
#include "core/store/record_keys.h"

#include "utils/settings_value.h"

namespace quarlo::record {
namespace {

std::optional<QString> text_of(const Record& r, const QString& key) {
    const QVariant value = r.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A double loses its fraction (12.9 gives 12) and leaves `ok` untouched, so callers must set it to
// true beforehand; the other branch overwrites it.
qint64 integer_of(const QVariant& value, bool* ok) {
    // Text such as "12" is accepted; "12abc" and fractions of text are not.
    return value.typeId() == QMetaType::Double ? qint64(value.toDouble()) : value.toLongLong(ok);
}

}  // namespace

std::optional<qint64> id(const Record& r) {
    const QVariant value = r.value(ID);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = true;
    const qint64 out = integer_of(value, &ok);
    return ok ? std::optional<qint64>(out) : std::nullopt;
}

std::optional<QString> content_text(const Record& r) {
    return text_of(r, CONTENT_TEXT);
}

std::optional<QString> source_app(const Record& r) {
    return text_of(r, SOURCE_APP);
}

std::optional<QByteArray> content_blob(const Record& r) {
    const QVariant value = r.value(CONTENT_BLOB);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toByteArray();
}

bool blob_left_out(const Record& r) {
    return r.contains(BLOB_LENGTH);
}

bool text_left_out(const Record& r) {
    // An absent key converts to 0, so a row without the mark counts as whole.
    return r.value(TEXT_CUT).toInt() == 1;
}

QList<qint64> ids_of(const QList<Record>& rows) {
    QList<qint64> ids;
    ids.reserve(rows.size());
    // A row without a usable id adds 0 instead of being dropped, so the list stays as long as
    // `rows` and positions match.
    for (const Record& row : rows)
        ids.append(row.value(ID).toLongLong());
    return ids;
}

bool is_pinned(const Record& r) {
    return variant_to_bool(r.value(IS_PINNED), false);
}

bool is_sensitive(const Record& r) {
    return variant_to_bool(r.value(IS_SENSITIVE), false);
}

qint64 size_bytes(const Record& r) {
    bool ok = true;
    const qint64 out = integer_of(r.value(SIZE_BYTES), &ok);
    return ok ? out : 0;
}

bool is_missing(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

QVariant text_or_null(const QVariant& value) {
    return is_missing(value) ? QVariant() : QVariant(value.toString());
}

QString text_or_empty(const QVariant& value) {
    return text_or(value, QString());
}

QString text_or(const QVariant& value, const QString& fallback) {
    // An invalid QVariant is null too, so this one test also covers an absent value.
    return value.isNull() ? fallback : value.toString();
}

}  // namespace quarlo::record
