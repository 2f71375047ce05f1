#pragma once
// How values of an import file are read: times, flags, counts, Base64 payloads, images and
// tag names. Nothing here trusts the file: every size is checked before anything is decoded.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quarlo {

inline constexpr qint64 MAX_IMPORT_BLOB_BYTES = 209715200;
inline constexpr int MAX_IMPORT_IMAGE_EDGE = 16384;
inline constexpr qint64 MAX_IMPORT_IMAGE_PIXELS = 40000000;

/// An ISO 8601 date or date-time as UTC text "yyyy-MM-ddTHH:mm:ssZ"; no zone counts as UTC,
/// fractions of a second are dropped. nullopt for a blank or unreadable value.
std::optional<QString> normalize_import_timestamp(const QVariant& value);
/// A boolean as it is, a number when not 0, a text when it reads "1", "on", "yes" or "true".
bool import_bool(const QVariant& value);
/// A whole number, at least 0; 0 for a value that is not a number.
qint64 import_count(const QVariant& value);
/// Strict standard Base64 of at most `limit` decoded bytes; text whose length promises more
/// is not decoded. nullopt for anything but a non-empty valid text within the limit.
std::optional<QByteArray> decode_export_blob(const QVariant& value,
                                             qint64 limit = MAX_IMPORT_BLOB_BYTES);
/// An image within the item size limit whose header gives sides from 1 to 16384 and at most
/// 40 000 000 pixels, and which then decodes whole.
bool safe_import_image_blob(const QByteArray& bytes);
/// Whether an item of this content type can be imported: text, link, image or filepath.
bool import_content_type_known(const QString& type);
/// The tag names of a record's `tags`: a text split at ";" or a list of names; trimmed, blank
/// and case-folded repeats dropped, the first 20 taken, then names a tag cannot carry skipped.
QStringList import_tag_names(const QVariant& tags);

}  // namespace quarlo
