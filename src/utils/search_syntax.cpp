/*
 * Turns a typed query into a SearchSpec and a date preset into UTC time texts. parse_search_query
 * cuts the query into tokens, strips their quotes and tries the operators and keywords in a fixed
 * order; what none of them claims becomes free text. A date keyword is stored as a preset name,
 * which date_range_for_preset can turn into bounds. No query or date is kept between calls.
 */
#include "utils/search_syntax.h"

#include "utils/ascii_chars.h"
#include "utils/clock.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QChar QUOTE = u'"';
constexpr qint64 SECONDS_PER_DAY = 86400;

// The Z is a quoted literal, copied as is, so a time must be converted to UTC before this format
// is applied, as utc_text does.
const QString TIME_FORMAT = u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s;

// Maps a kind word, in any letter case, to one of four kind names: "Dosya" gives "filepath". An
// unknown word gives nullopt, which leaves the filter unset.
std::optional<QString> kind_for_alias(const QString& word) {
    static const QHash<QString, QString> aliases = {
        {u"text"_s, u"text"_s},         {u"metin"_s, u"text"_s},    {u"link"_s, u"link"_s},
        {u"url"_s, u"link"_s},          {u"image"_s, u"image"_s},   {u"gorsel"_s, u"image"_s},
        {u"görsel"_s, u"image"_s},      {u"file"_s, u"filepath"_s}, {u"dosya"_s, u"filepath"_s},
        {u"filepath"_s, u"filepath"_s},
    };
    const auto it = aliases.constFind(word.trimmed().toLower());
    return it == aliases.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool is_one_of(const QString& lower, std::initializer_list<const char16_t*> words) {
    for (const char16_t* word : words) {
        if (lower == QStringView(word))
            return true;
    }
    return false;
}

// Left to right: a complete quoted run (which may hold blanks) first, else the run of
// characters up to the next blank. A quote that opens no complete run is part of its word.
QStringList tokenize(const QString& query) {
    QStringList tokens;
    const qsizetype n = query.size();
    qsizetype i = 0;
    while (i < n) {
        if (query.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (query.at(i) == QUOTE) {
            const qsizetype close = query.indexOf(QUOTE, i + 1);
            // At least one character must lie between the quotes. An empty pair fails the test and
            // is read as part of a word.
            if (close > i + 1) {
                tokens.append(query.mid(i, close - i + 1));
                i = close + 1;
                continue;
            }
        }
        qsizetype end = i;
        while (end < n && !query.at(end).isSpace())
            ++end;
        tokens.append(query.mid(i, end - i));
        i = end;
    }
    return tokens;
}

// Removes the whole run of quotes at either end, paired or not, so a word with just an opening
// quote loses it too. Quotes inside stay.
QString strip_quotes(const QString& token) {
    qsizetype start = 0;
    qsizetype end = token.size();
    while (start < end && token.at(start) == QUOTE)
        ++start;
    while (end > start && token.at(end - 1) == QUOTE)
        --end;
    return token.mid(start, end - start);
}

// `lower` is true for ">", a minimum, and false for "<", a maximum. The "=" is skipped without
// being recorded, as both bounds are inclusive.
struct SizeBound {
    bool lower;
    qint64 bytes;
};

// "<" or ">", an optional "=", blanks, digits with an optional fraction, blanks, a unit.
std::optional<SizeBound> parse_size_filter(const QString& value) {
    const qsizetype n = value.size();
    if (n == 0 || (value.at(0) != u'<' && value.at(0) != u'>'))
        return std::nullopt;
    qsizetype i = 1;
    if (i < n && value.at(i) == u'=')
        ++i;
    while (i < n && value.at(i).isSpace())
        ++i;
    const qsizetype number_start = i;
    while (i < n && is_ascii_digit(value.at(i)))
        ++i;
    if (i == number_start)
        return std::nullopt;
    // A point needs digits on both sides: "1.5kb" reads as 1.5 * 1024 = 1536 bytes, while "1.kb"
    // and ".5kb" are refused.
    if (i < n && value.at(i) == u'.') {
        const qsizetype fraction_start = ++i;
        while (i < n && is_ascii_digit(value.at(i)))
            ++i;
        if (i == fraction_start)
            return std::nullopt;
    }
    const QString number = value.mid(number_start, i - number_start);
    while (i < n && value.at(i).isSpace())
        ++i;
    const QString unit = value.mid(i).toLower();
    double multiplier = 0;
    if (unit.isEmpty() || unit == u"b")
        multiplier = 1;
    else if (unit == u"kb")
        multiplier = 1024;
    else if (unit == u"mb")
        multiplier = 1048576;
    else if (unit == u"gb")
        multiplier = 1073741824;
    else
        return std::nullopt;
    // A bound beyond what a size can be is held to the largest one instead of overflowing.
    const double bytes = std::floor(number.toDouble() * multiplier);
    // The largest qint64 rounds up to 2^63 as a double, so the test below must be >=; casting 2^63
    // itself would be out of range.
    constexpr double largest = double(std::numeric_limits<qint64>::max());
    return SizeBound{value.at(0) == u'>',
                     bytes >= largest ? std::numeric_limits<qint64>::max() : qint64(bytes)};
}

QString utc_text(const QDateTime& time) {
    return time.toUTC().toString(TIME_FORMAT);
}

}  // namespace

SearchSpec parse_search_query(const QString& query) {
    SearchSpec spec;
    QStringList free_text;
    for (const QString& token : tokenize(query)) {
        const bool quoted = token.startsWith(QUOTE) && token.endsWith(QUOTE);
        // Quotes come off before the operators are tried, so "app:Text Editor" typed inside quotes
        // filters by a name that holds a blank. Matching uses the lowercase copy; values are cut
        // from `raw` and keep their case.
        const QString raw = strip_quotes(token);
        const QString lower = raw.toLower();
        // The "-app:" and "-type:" tests come before the plain "-" one, which would otherwise take
        // them as negative terms. A lone "-" stays free text.
        if (lower.startsWith(u"-app:")) {
            spec.excluded_source_app = raw.mid(5).trimmed();
        } else if (lower.startsWith(u"-type:")) {
            spec.excluded_content_type = kind_for_alias(raw.mid(6));
        } else if (raw.startsWith(u'-') && raw.size() > 1) {
            spec.negative_terms.append(raw.mid(1));
        } else if (lower.startsWith(u"app:")) {
            spec.source_app = raw.mid(4).trimmed();
        } else if (lower.startsWith(u"type:")) {
            spec.content_type = kind_for_alias(raw.mid(5));
        } else if (is_one_of(lower, {u"today", u"bugün", u"bugun"})) {
            spec.date_preset = u"today"_s;
        } else if (is_one_of(lower, {u"yesterday", u"dün", u"dun"})) {
            spec.date_preset = u"yesterday"_s;
        } else if (is_one_of(lower, {u"pinned", u"sabit", u"sabitlenenler"})) {
            spec.pinned_only = true;
        } else if (is_one_of(lower, {u"favorites", u"favorite", u"favori", u"favoriler"})) {
            spec.favorites_only = true;
        } else if (lower.startsWith(u"domain:")) {
            spec.domain = raw.mid(7).trimmed();
        } else if (lower.startsWith(u"tag:")) {
            spec.tag = raw.mid(4).trimmed();
        } else if (lower.startsWith(u"size:")) {
            if (const std::optional<SizeBound> bound = parse_size_filter(raw.mid(5).trimmed())) {
                if (bound->lower)
                    spec.min_size = bound->bytes;
                else
                    spec.max_size = bound->bytes;
            }
        } else {
            free_text.append(raw);
            (quoted ? spec.exact_phrases : spec.text_terms).append(raw);
        }
    }
    spec.text = free_text.join(u' ').trimmed();
    return spec;
}

DateRange date_range_for_preset(const QString& preset, const QDateTime& now) {
    // One offset for every bound: the one in force at `now`, so a day is always 24 hours.
    const QTimeZone zone(now.offsetFromUtc());
    const QDateTime wall = now.toTimeZone(zone);
    // Midnight of the day at that offset, not of the UTC day: at 01:30 on the 10th with offset
    // +03:00, "today" runs from 21:00 UTC on the 9th to 21:00 UTC on the 10th.
    const QDateTime midnight(wall.date(), QTime(0, 0), zone);
    if (preset == u"today")
        return {utc_text(midnight), utc_text(midnight.addSecs(SECONDS_PER_DAY))};
    if (preset == u"yesterday")
        return {utc_text(midnight.addSecs(-SECONDS_PER_DAY)), utc_text(midnight)};
    // Counted back from the moment itself, not from midnight: 7 * 86400 = 604800 seconds.
    if (preset == u"7d")
        return {utc_text(now.addSecs(-7 * SECONDS_PER_DAY)), std::nullopt};
    if (preset == u"30d")
        return {utc_text(now.addSecs(-30 * SECONDS_PER_DAY)), std::nullopt};
    if (preset == u"month") {
        const QDate first(wall.date().year(), wall.date().month(), 1);
        return {utc_text(QDateTime(first, QTime(0, 0), zone)), std::nullopt};
    }
    return {std::nullopt, std::nullopt};
}

// toLocalTime makes `now` carry the local offset; with the UTC time itself, days would begin at
// UTC midnight.
DateRange date_range_for_preset(const QString& preset) {
    return date_range_for_preset(preset, system_clock().now_utc().toLocalTime());
}

}  // namespace quarlo
