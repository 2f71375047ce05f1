/*
 * Turns the loosely typed values of an import file into ones the store can take. A bad value gives
 * nullopt, false, 0 or a shorter list, and the caller decides what becomes of its record. Payloads
 * go through the cheap checks first: length before alphabet, alphabet before decoding, and for
 * images the header before the pixels.
 */
#include "core/store/import_values.h"

#include "core/store/exporter_log.h"
#include "core/store/record_keys.h"
#include "core/store/store_routines.h"
#include "core/store/tag_writes.h"
#include "utils/constants.h"
#include "utils/settings_value.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quarlo {
namespace {

// Counted before the names are checked for validity, so fewer may come out even when the record
// has more.
constexpr int MAX_IMPORTED_TAGS = 20;

bool is_base64_char(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '+' || ch == '/';
}

// Standard alphabet, length a multiple of four, "=" only as the last one or two characters.
bool is_strict_base64(const QByteArray& text) {
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    // Stops at two, so a third "=" stays in the part checked below and fails there: "QQ==" passes,
    // "Q===" does not. An empty text passes, so the caller must rule it out.
    while (padding < 2 && padding < text.size() && text.at(text.size() - 1 - padding) == '=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!is_base64_char(text.at(i)))
            return false;
    }
    return true;
}

}  // namespace

std::optional<QString> normalize_import_timestamp(const QVariant& value) {
    QString text = record::text_or_empty(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Index 10 is the place just after "yyyy-MM-dd"; a space there becomes the "T" of the ISO
    // form.
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        // A bare date stands for midnight UTC.
        time = QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    // A text without a zone is parsed as local time. Its clock reading is kept and only relabeled,
    // so 10:00 becomes 10:00Z on every machine, while 10:00+02:00 is converted to 08:00Z.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    return utc_time_text(time.toUTC());
}

bool import_bool(const QVariant& value) {
    // Booleans and numbers read as the settings read them; anything else by its word.
    return variant_to_bool(value, flag_word(record::text_or_empty(value)).value_or(false));
}

qint64 import_count(const QVariant& value) {
    const std::optional<double> number = value.typeId() == QMetaType::Bool
                                             ? std::optional<double>(value.toBool())
                                             : variant_to_number(value);
    // Negative numbers and fractions below 1 give 0; further down 3.7 gives 3.
    if (!number || *number < 1)
        return 0;
    // Past 2^63 a double no longer converts; such a count is as good as the largest.
    if (*number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(*number));
}

std::optional<QByteArray> decode_export_blob(const QVariant& value, qint64 limit) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // Four characters carry three bytes, so the length alone shows when a text is too large,
    // before it is copied or decoded.
    if (text.isEmpty() || qint64(text.size()) * 3 / 4 > limit)
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    // toLatin1 may replace or drop characters it cannot hold. A replacement fails the alphabet
    // check, a dropped one the size comparison.
    if (!is_strict_base64(ascii) || ascii.size() != text.size())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(ascii);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

bool safe_import_image_blob(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_ITEM_SIZE)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size, before a single pixel is decoded.
    const QSize size = reader.size();
    // Both limits are needed: 10000 by 5000 pixels has sides that fit but 50 million pixels. The
    // product is taken in 64 bits so that it cannot overflow.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 ||
        size.width() > MAX_IMPORT_IMAGE_EDGE || size.height() > MAX_IMPORT_IMAGE_EDGE ||
        qint64(size.width()) * size.height() > MAX_IMPORT_IMAGE_PIXELS)
        return false;
    // A damaged file fails a full decode; a header that lied about the size does too.
    const QImage image = reader.read();
    return !image.isNull() && image.size() == size;
}

bool import_content_type_known(const QString& type) {
    return type == u"text" || type == u"link" || type == u"image" || type == u"filepath";
}

QStringList import_tag_names(const QVariant& tags) {
    QStringList given;
    if (tags.typeId() == QMetaType::QString)
        given = tags.toString().split(u';');
    else if (tags.typeId() == QMetaType::QVariantList)
        for (const QVariant& name : tags.toList())
            given.append(record::text_or_empty(name));

    QStringList distinct;
    QSet<QString> seen;
    for (const QString& raw : std::as_const(given)) {
        const QString name = raw.trimmed();
        // Folded only for comparing: "Work" and "work" are one tag, and the first spelling is
        // kept.
        const QString folded = fold_case(name);
        if (name.isEmpty() || seen.contains(folded))
            continue;
        seen.insert(folded);
        distinct.append(name);
        if (distinct.size() == MAX_IMPORTED_TAGS)
            break;
    }
    QStringList out;
    for (const QString& name : std::as_const(distinct)) {
        // One name that is not allowed drops only itself, not the other tags or the record.
        try {
            out.append(checked_tag_name(name));
        } catch (const std::invalid_argument&) {
            qCDebug(lcExporter, "Skipping invalid imported tag name: '%s'", qUtf8Printable(name));
        }
    }
    return out;
}

}  // namespace quarlo
