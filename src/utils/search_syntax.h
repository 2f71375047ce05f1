#pragma once
// The query language of the search box and of smart collections: free text mixed with
// operators ("app:", "type:", "-app:", "-type:", "domain:", "tag:", "size:") and keywords
// (today, yesterday, pinned, favorites, also in Turkish), plus the date presets they share.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quarlo {

struct SearchSpec {
    /// The free-text tokens, quotes removed, joined by single blanks.
    QString text;
    /// "text", "link", "image" or "filepath".
    std::optional<QString> content_type;
    std::optional<QString> source_app;
    /// "today" or "yesterday".
    std::optional<QString> date_preset;
    bool pinned_only = false;
    bool favorites_only = false;
    QStringList exact_phrases;
    QStringList text_terms;
    QStringList negative_terms;
    std::optional<QString> domain;
    std::optional<QString> tag;
    /// Inclusive size bounds in bytes.
    std::optional<qint64> min_size;
    std::optional<qint64> max_size;
    std::optional<QString> excluded_source_app;
    std::optional<QString> excluded_content_type;
};

/// Never fails: values that do not read (an unknown kind, a size without a number) filter
/// nothing and are not free text either.
SearchSpec parse_search_query(const QString& query);

/// (start inclusive, end exclusive) as UTC time texts "yyyy-MM-ddTHH:mm:ssZ", each absent
/// when the preset leaves it open.
using DateRange = std::pair<std::optional<QString>, std::optional<QString>>;

/// The range of "today", "yesterday", "7d", "30d" or "month" around `now`, computed in the
/// time zone `now` carries (local time for a local `now`) with the one UTC offset in force
/// at `now`: a day is 24 hours, also across a daylight-saving change. Any other preset,
/// "all" and empty text give no bounds.
DateRange date_range_for_preset(const QString& preset, const QDateTime& now);
/// The same at the current local time.
DateRange date_range_for_preset(const QString& preset);

}  // namespace quarlo
