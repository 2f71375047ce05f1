#pragma once
// How the history page is cut into captioned sections: by source application or by day, with
// pinned rows in a section of their own under a type chip, the caption over the first row of
// each section, or on every tile of the image gallery.

#include "core/store/record_keys.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace quarlo {

/// The day section of a stored time (UTC): "grouping.today" for today or later in local
/// time, "grouping.yesterday", "grouping.this_week" for 2 to 6 days back, else, and for a
/// text that is no time, "grouping.older". Answers the translated text.
QString date_group_label(const QString& created_at, const QDateTime& now);

/// The text the list marks in the rows: the query's free text, else the whole trimmed query
/// (empty for an empty query).
QString history_highlight_text(const QString& query);

struct HistorySectioning {
    /// "source" or "date".
    QString group_mode;
    /// The type chip: under one other than "all", pinned rows come first in their own section;
    /// under "image" every row carries its caption as a gallery group.
    QString type_filter;
    QString highlight;
    QDateTime now;
};

/// The rows in section order, sections in the order their label first occurs in the page and
/// rows in page order within them, each carrying its caption ("label (count)").
QList<Record> sectioned_history_rows(const QList<Record>& rows, const HistorySectioning& how);

}  // namespace quarlo
