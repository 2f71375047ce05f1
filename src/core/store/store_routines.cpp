/*
 * Holds small helpers for the store: a schema lookup, case folding, UTC time texts, content
 * digests and search text. Apart from the schema lookup they work on their arguments alone and
 * keep no state. search_fold builds on fold_case, so a change to the folding alters both name
 * comparison and search.
 */
#include "core/store/store_routines.h"

#include "core/store/sqlite_connection.h"
#include "utils/sha256.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace quarlo {
namespace {

// The quoted Z is plain text, not a zone conversion, so a time must be in UTC before it is
// formatted.
const QString TIME_FORMAT = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

}  // namespace

bool schema_entry_exists(SqliteConnection& c, const char* type, const char* name) {
    return c
        .scalar("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?",
                QString::fromLatin1(type), QString::fromLatin1(name))
        .isValid();
}

QString fold_case(const QString& value) {
    const auto* source = reinterpret_cast<const UChar*>(value.utf16());
    const auto length = int32_t(value.size());
    UErrorCode status = U_ZERO_ERROR;
    // Full folding can lengthen the text ("ß" -> "ss"): ask for the size first.
    const int32_t needed = u_strFoldCase(nullptr, 0, source, length, U_FOLD_CASE_DEFAULT, &status);
    // The sizing call has no buffer and normally reports an overflow, which U_FAILURE counts as an
    // error, so that code is let through.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return value.toCaseFolded();
    QString out(needed, Qt::Uninitialized);
    // ICU functions return at once when the status already holds a failure, so the overflow has to
    // be cleared.
    status = U_ZERO_ERROR;
    u_strFoldCase(reinterpret_cast<UChar*>(out.data()), needed, source, length, U_FOLD_CASE_DEFAULT,
                  &status);
    // The buffer has no room for a closing NUL; ICU reports that as a warning, which is not a
    // failure.
    return U_FAILURE(status) ? value.toCaseFolded() : out;
}

QString utc_time_text(const QDateTime& time) {
    return time.toUTC().toString(TIME_FORMAT);
}

std::optional<QDateTime> parse_utc_time_text(const QString& text) {
    // Date and time apart: read as one, a time inside a local DST gap would be invalid.
    if (text.size() < 19 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    // Only the first 19 characters are read: "2024-05-01T12:30:00Z" gives the date from 0 to 9 and
    // the time from 11 to 18.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QString> content_digest(const std::optional<QString>& text,
                                      const std::optional<QByteArray>& blob) {
    // Text wins when both are given, and an empty but present text still gets a digest, that of
    // zero bytes.
    if (text)
        return sha256_hex(text->toUtf8());  // Qt writes a lone surrogate as "?"
    if (blob)
        return sha256_hex(*blob);
    return std::nullopt;
}

// Wraps the value for a "contains" search with its wildcards made literal: 50%_a becomes
// %50\%\_a%. The query must say ESCAPE '\', as SQLite's LIKE has no escape character by default.
QString like_pattern(const QString& value) {
    QString escaped;
    escaped.reserve(value.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}

QString search_fold(const QString& value) {
    if (value.isEmpty())
        return {};
    // Decomposition splits an accented letter into its base and a combining mark, which the loop
    // then drops: "Café" becomes "cafe".
    const QString decomposed = fold_case(value).normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < decomposed.size() &&
            decomposed.at(i + 1).isLowSurrogate()) {
            // The combining class belongs to the whole code point, so both halves are joined for
            // the test and kept or dropped together. A lone surrogate takes the other branch.
            const char32_t code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::combiningClass(code) == 0) {
                out.append(c);
                out.append(decomposed.at(i + 1));
            }
            // Steps over the low half, which has been dealt with here.
            ++i;
        } else if (c.combiningClass() == 0) {
            out.append(c);
        }
    }
    return out;
}

}  // namespace quarlo
