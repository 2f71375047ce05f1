/*
 * Counts the stored rows on a worker and hands the result back to this object for the interface
 * thread to take over. Each request gets a new generation number, and a result is stored only
 * while its number is the latest. Without a pool the count is made in place. Every stored value
 * passes through set(), which tells the host.
 */
#include "ui/panel/history_total_count.h"

#include "core/store/database.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

HistoryTotalCount::HistoryTotalCount(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      host_(services.host),
      shutting_down_(services.shutting_down) {}

void HistoryTotalCount::request() {
    if (!db_)
        return;
    const int generation = ++count_generation_;
    WorkerPool* pool = workers_.tasks();
    if (!pool) {
        try {
            set(db_->item_count());
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "History count refresh failed: %s", e.what());
        }
        return;
    }
    Database* db = db_;
    // The pointer and the number are copied, so the task reads no member that a later request
    // could change.
    pool->submit([this, db, generation] {
        std::optional<qint64> count;
        QString error;
        try {
            count = db->item_count();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, generation, count, error] { on_count_ready(generation, count, error); });
    });
}

void HistoryTotalCount::on_count_ready(int generation, std::optional<qint64> count, const QString& error) {
    if (shutting_down_ || generation != count_generation_)
        return;
    // A failed read keeps the last known count.
    if (!count) {
        qCWarning(lcPanel, "History count refresh failed: %s", qUtf8Printable(error));
        return;
    }
    set(*count);
}

void HistoryTotalCount::set(qint64 count) {
    // Removals can outrun the known count: 2 moved by -5 becomes 0, not -3.
    total_count_ = std::max<qint64>(0, count);
    host_.history_count_changed();
}

// Without a first count there is nothing to move, so a read is requested instead.
void HistoryTotalCount::adjust(qint64 delta) {
    if (!total_count_)
        request();
    else
        set(*total_count_ + delta);
}

}  // namespace quarlo
