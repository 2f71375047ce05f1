/*
 * Regroups one page of history rows under captions and returns them as one flat list, so a caption
 * travels inside a row's own fields and never as an extra entry. Rows are copied, cleared of
 * earlier captions, marked when there is a text to highlight, then put into the pinned section or
 * the section of their label. The captions hold counts, so they are written in a second pass, once
 * all rows are placed.
 */
#include "ui/panel/history_sections.h"

#include "core/store/store_routines.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/item_texts.h"
#include "utils/search_syntax.h"
#include "utils/translator.h"

#include <QHash>

#include <algorithm>

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

// A key of older row shapes that the list must not draw as a caption.
const QString LEGACY_HISTORY_GROUP_LABEL = u"_group_label"_s;

struct HistorySection {
    QString label;
    QList<Record> rows;
};

// Any mode other than "date" sections by source application.
QString history_section_label(const Record& row, const HistorySectioning& how) {
    if (how.group_mode == u"date")
        return date_group_label(record::text_or_empty(row.value(record::CREATED_AT)), how.now);
    return items::source_app_label(record::text_or_empty(row.value(record::SOURCE_APP)));
}

}  // namespace

QString date_group_label(const QString& created_at, const QDateTime& now) {
    const std::optional<QDateTime> stamp = parse_utc_time_text(created_at);
    if (!stamp)
        return i18n::get(u"grouping.older"_s);
    // Both times become local dates before the subtraction, so calendar days count and not spans
    // of 24 hours: 23:50 seen at 00:10 the next day gives 1. A stamp ahead of `now` gives 0 or
    // less and counts as today.
    const qint64 days = stamp->toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return i18n::get(u"grouping.today"_s);
    if (days == 1)
        return i18n::get(u"grouping.yesterday"_s);
    if (days < 7)
        return i18n::get(u"grouping.this_week"_s);
    return i18n::get(u"grouping.older"_s);
}

QString history_highlight_text(const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString free_text = parse_search_query(trimmed).text;
    return free_text.isEmpty() ? trimmed : free_text;
}

QList<Record> sectioned_history_rows(const QList<Record>& rows, const HistorySectioning& how) {
    const bool pinned_section = how.type_filter != u"all" &&
                                std::any_of(rows.cbegin(), rows.cend(), record::is_pinned);
    HistorySection pinned{i18n::get(u"main.group_pinned"_s), {}};
    QList<HistorySection> sections;
    QHash<QString, qsizetype> index_of;
    // Taken by value: the keys removed and added below must not change the caller's rows.
    for (Record row : rows) {
        row.remove(LEGACY_HISTORY_GROUP_LABEL);
        row.remove(record::SECTION_LABEL);
        row.remove(record::GALLERY_GROUP);
        if (!how.highlight.isEmpty())
            items::mark_highlight(row, how.highlight);
        if (pinned_section && record::is_pinned(row)) {
            pinned.rows.append(row);
            continue;
        }
        const QString label = history_section_label(row, how);
        // The hash holds positions in `sections`, which stay valid while the list only grows at
        // its end.
        const auto found = index_of.constFind(label);
        if (found == index_of.cend()) {
            index_of.insert(label, sections.size());
            sections.append({label, {row}});
        } else {
            sections[*found].rows.append(row);
        }
    }
    // Only after the loop, since putting a section in front shifts every position held in
    // `index_of`.
    if (!pinned.rows.isEmpty())
        sections.prepend(pinned);

    const bool gallery = how.type_filter == u"image";
    QList<Record> out;
    out.reserve(rows.size());
    for (HistorySection& section : sections) {
        // Concatenated: a source application may hold "%1".
        const QString caption =
            section.label + u" ("_s + QString::number(section.rows.size()) + u')';
        // Labels A, B, A come out as A, A, B with "A (2)" on the first row and "B (1)" on the
        // third; in the gallery both A rows carry "A (2)".
        for (qsizetype i = 0; i < section.rows.size(); ++i) {
            Record& row = section.rows[i];
            if (gallery)
                row.insert(record::GALLERY_GROUP, caption);
            else if (i == 0)
                row.insert(record::SECTION_LABEL, caption);
            out.append(row);
        }
    }
    return out;
}

}  // namespace quarlo
