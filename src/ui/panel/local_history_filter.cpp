/*
 * Judges one row in memory against the parsed query and the two filters of the bar. After the
 * check for what only the store knows, each condition can only reject, so a row belongs when it
 * gets past them all, the date range last. A second, simpler test ignores the search syntax and
 * looks for the query as a plain substring.
 */
#include "ui/panel/local_history_filter.h"

#include "core/store/store_routines.h"
#include "utils/search_syntax.h"

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

// An empty value sets no condition, just like an absent one.
bool local_filter_has_text(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

// The chip wins over the query's own term, except "all" and "pinned", which name no type.
std::optional<QString> local_filter_type(const QString& type_filter, const SearchSpec& spec) {
    if (!type_filter.isEmpty() && type_filter != u"all" && type_filter != u"pinned")
        return type_filter;
    return spec.content_type;
}

// A preset other than "all" wins over the query's date keyword.
QString local_filter_preset(const QString& date_filter, const SearchSpec& spec) {
    if (!date_filter.isEmpty() && date_filter != u"all")
        return date_filter;
    return spec.date_preset.value_or(QString());
}

// Both bounds are inclusive: with a minimum of 100 and a maximum of 200, rows of 100 and of 200
// pass.
bool local_filter_size_ok(qint64 size, const SearchSpec& spec) {
    if (spec.min_size && size < *spec.min_size)
        return false;
    return !(spec.max_size && size > *spec.max_size);
}

// The range is half open: a row stamped exactly at `end` is outside. The stamps are compared as
// text, which gives time order only while stored times and bounds share one format with the
// largest unit first.
bool local_filter_dates_ok(const QString& created_at, const QString& preset, const QDateTime& now) {
    const auto [start, end] = date_range_for_preset(preset, now);
    if (start && created_at < *start)
        return false;
    return !(end && created_at >= *end);
}

}  // namespace

std::optional<bool> matches_local_history_filter(const Record& row, const QString& query,
                                                 const QString& type_filter,
                                                 const QString& date_filter,
                                                 const QDateTime& now) {
    const SearchSpec spec = parse_search_query(query);
    // Comes before every rejection, so such a search gets no verdict even for a row that another
    // condition would drop.
    if (spec.favorites_only || spec.tag)
        return std::nullopt;

    // A row without a type counts as text: the "text" chip keeps it, and a query that excludes
    // text drops it.
    QString row_type = record::text_or_empty(row.value(record::CONTENT_TYPE));
    if (row_type.isEmpty())
        row_type = u"text"_s;
    if (const std::optional<QString> type = local_filter_type(type_filter, spec);
        local_filter_has_text(type) && *type != row_type)
        return false;
    if (spec.excluded_content_type && *spec.excluded_content_type == row_type)
        return false;
    if ((type_filter == u"pinned" || spec.pinned_only) && !record::is_pinned(row))
        return false;

    // The row's side is folded once here and each term where it is compared; a new comparison has
    // to fold both sides too.
    const QString text = fold_case(record::text_or_empty(row.value(record::CONTENT_TEXT)));
    const QString source = fold_case(record::text_or_empty(row.value(record::SOURCE_APP)));
    // The line break keeps a term from matching across the seam: a text ending in "foo" and a
    // source "bar" do not hold "foobar".
    const QString haystack = text + u'\n' + source;
    if (local_filter_has_text(spec.source_app) && !source.contains(fold_case(*spec.source_app)))
        return false;
    if (local_filter_has_text(spec.excluded_source_app) && source.contains(fold_case(*spec.excluded_source_app)))
        return false;
    // A domain condition drops every row that is not a link, even one whose text holds the domain.
    if (local_filter_has_text(spec.domain) && (row_type != u"link" || !text.contains(fold_case(*spec.domain))))
        return false;
    if (!local_filter_size_ok(record::size_bytes(row), spec))
        return false;
    // Every term has to occur, but each may be found in the text or in the source.
    for (const QString& term : spec.text_terms) {
        if (!haystack.contains(fold_case(term)))
            return false;
    }
    // Phrases are looked for in the content text alone; the source name does not satisfy them.
    for (const QString& phrase : spec.exact_phrases) {
        if (!text.contains(fold_case(phrase)))
            return false;
    }
    for (const QString& term : spec.negative_terms) {
        if (haystack.contains(fold_case(term)))
            return false;
    }
    const QString created_at = record::text_or_empty(row.value(record::CREATED_AT));
    return local_filter_dates_ok(created_at, local_filter_preset(date_filter, spec), now);
}

bool matches_history_substring(const Record& row, const QString& query) {
    // An empty needle is contained in every string, which is how an empty query keeps every row.
    const QString needle = query.trimmed().toLower();
    // Only the store could tell where the rest of a cut text holds the query: the row stays.
    return record::text_or_empty(row.value(record::CONTENT_TEXT)).toLower().contains(needle) ||
           record::text_or_empty(row.value(record::SOURCE_APP)).toLower().contains(needle) ||
           record::text_left_out(row);
}

}  // namespace quarlo
