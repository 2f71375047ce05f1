// Per-day counts of the clips that the privacy and quality rules kept out: privacy_stats.

#include "core/store/database.h"
#include "utils/clock.h"

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

// Counted back from today by record_privacy_stat: rows dated earlier are deleted, so today and the
// 30 days before it stay, 31 dates in all.
constexpr int KEPT_DAYS = 30;
constexpr int MAX_REASON_LENGTH = 64;

// Zero-padded year, month and day make text order equal date order, which the SQL comparisons on
// the day column rely on.
QString day_text(const QDate& day) {
    return day.toString(u"yyyy-MM-dd"_s);
}

// The first `count` characters, never half of a surrogate pair.
QString first_characters(const QString& text, int count) {
    qsizetype end = 0;
    // A surrogate pair counts as one character but moves end by two units: count 2 on a letter
    // followed by a pair gives end = 3.
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

}  // namespace

void Database::record_privacy_stat(const QString& reason, const std::optional<QString>& day) {
    const QString code =
        reason.isEmpty() ? u"unknown"_s : first_characters(reason, MAX_REASON_LENGTH);
    const QDate today = clock_.now_utc().toLocalTime().date();
    const QString counted_day = day && !day->isEmpty() ? *day : day_text(today);
    // Counting and expiry share one transaction. The cutoff follows the clock, not the day passed
    // in.
    transaction([&](SqliteConnection& c) {
        SqliteStatement add = c.prepare(
            "INSERT INTO privacy_stats (day, reason, count) VALUES (?, ?, 1) "
            "ON CONFLICT(day, reason) DO UPDATE SET count = count + 1");
        add.bind_all(counted_day, code);
        add.run();
        SqliteStatement expire = c.prepare("DELETE FROM privacy_stats WHERE day < ?");
        expire.bind_all(day_text(today.addDays(-KEPT_DAYS)));
        expire.run();
    });
}

QList<Record> Database::get_privacy_stats(int days) {
    const QDate today = clock_.now_utc().toLocalTime().date();
    // Zero or negative days act as 1. The bound is inclusive, so 7 covers today and the seven days
    // before it.
    const QString first_day = day_text(today.addDays(-std::max(1, days)));
    return read([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT day, reason, count FROM privacy_stats WHERE day >= ? "
            "ORDER BY day DESC, reason ASC");
        s.bind_all(first_day);
        QList<Record> out;
        while (s.step())
            out.append(s.row());
        return out;
    });
}

qint64 Database::clear_privacy_stats() {
    return transaction([](SqliteConnection& c) {
        c.exec("DELETE FROM privacy_stats");
        return c.changes();
    });
}

}  // namespace quarlo
