#pragma once
// A clear of the history, recorded in app_metadata before its first batch and dropped with its
// last, so that a run killed half way is finished by the next start. It deletes only the rows
// that existed on its side when it began; while it is recorded, the history reads leave those
// rows out, as if it were already done.
//
// A clear that takes nearly every row leaves the full-text indexes alone while it deletes
// (the delete triggers skip their work while `reindex` is recorded: the words of a row cost
// far more to take out than the row) and rebuilds them from the rows left at its end. The
// words left behind meanwhile point at rows that are gone, which a search joins to nothing;
// until the rebuild, the indexes' own check would fail, so it waits for the clear's end.

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace quarlo {

class SqliteConnection;

struct HistoryClear {
    /// Which side goes: the pinned rows, or the unpinned ones.
    bool pinned = false;
    /// The highest id when the clear began: rows stored later stay.
    qint64 last_id = 0;
    /// The latest created_at when it began: a row promoted later stays.
    QString newest;
    /// The indexes are rebuilt at the end rather than kept in step row by row.
    bool reindex = false;

    /// Records the clear of `pinned` rows as the store stands, inside the caller's transaction.
    static HistoryClear record(SqliteConnection& c, bool pinned, const QString& now);
    /// The recorded clear; nullopt when none is, or its value cannot be read.
    static std::optional<HistoryClear> recorded(SqliteConnection& c);
    /// Ends the clear: rebuilds the indexes it left behind and drops its record.
    void finish(SqliteConnection& c) const;

    /// "The row `c` is one this clear deletes" with its values, in the order of its `?`.
    QByteArray covers_row() const;
    QVariantList covers_row_values() const;
};

}  // namespace quarlo
