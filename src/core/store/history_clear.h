#pragma once
// A clear of the history, recorded in app_metadata before its first batch and dropped with its
// last, so that a run killed half way is finished by the next start. It deletes only the rows
// that existed on its side when it began; while it is recorded, the history reads leave those
// rows out, as if it were already done.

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

    /// Records the clear of `pinned` rows as the store stands, inside the caller's transaction.
    static HistoryClear record(SqliteConnection& c, bool pinned, const QString& now);
    /// The recorded clear; nullopt when none is, or its value cannot be read.
    static std::optional<HistoryClear> recorded(SqliteConnection& c);
    static void drop(SqliteConnection& c);

    /// "The row `c` is one this clear deletes" with its values, in the order of its `?`.
    QByteArray covers_row() const;
    QVariantList covers_row_values() const;
};

}  // namespace quarlo
