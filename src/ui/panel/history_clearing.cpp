#include "ui/panel/history_clearing.h"

#include "core/store/database.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"

#include <QSet>

#include <utility>

namespace quarlo {

HistoryClearing::HistoryClearing(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      pump_(services.pump),
      deletions_(services.deletions) {}

bool HistoryClearing::start(HistoryClearKind kind, OnCleared on_cleared, OnFailed on_failed) {
    WorkerPool* pool = db_ ? workers_.history_writes() : nullptr;
    if (running_ || !pool)
        return false;
    const bool pinned = kind == HistoryClearKind::Pinned;
    QList<PositionedRow> taken;
    QSet<qint64> ids;
    const QList<Record>& page = pump_.page_items();
    // The rows an interrupted clear still deletes are left out of every read already.
    const bool takes_rows = kind != HistoryClearKind::Interrupted;
    for (int i = 0; takes_rows && i < page.size(); ++i) {
        if (record::is_pinned(page.at(i)) == pinned) {
            taken.append({page.at(i), i});
            ids.insert(record::id(page.at(i)).value_or(-1));
        }
    }
    // The panel's own write: queries wait for it, and the revision it leaves is not taken
    // for a change made elsewhere.
    mutations_.begin();
    Database* db = db_;
    const bool submitted = pool->submit([this, db, kind, on_cleared = std::move(on_cleared),
                                         on_failed = std::move(on_failed)] {
        Result result;
        try {
            switch (kind) {
                case HistoryClearKind::Unpinned:
                    result.summary = db->clear_unpinned_detailed();
                    break;
                case HistoryClearKind::Pinned:
                    result.summary = db->clear_pinned_detailed();
                    break;
                case HistoryClearKind::Interrupted:
                    result.summary = db->finish_recorded_history_clear();
                    break;
            }
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (result.summary) {
            try {
                result.revision = db->get_history_revision();
            } catch (const std::exception&) {
                // Unknown: the refresh afterwards reads it again.
            }
        }
        deliver_queued(this, [this, result = std::move(result), on_cleared, on_failed] {
            on_clear_ready(result, on_cleared, on_failed);
        });
    });
    if (!submitted) {
        mutations_.complete();
        return false;
    }
    running_ = true;
    taken_rows_ = std::move(taken);
    // Off the page at once, and out of every page read until the store has answered: no
    // action can reach a row that is going.
    pump_.pending_deletions().unite(ids);
    pump_.remove_rows_locally(ids);
    Q_EMIT running_changed(true);
    return true;
}

void HistoryClearing::on_clear_ready(const Result& result, const OnCleared& on_cleared, const OnFailed& on_failed) {
    if (pump_.shutting_down())
        return;
    running_ = false;
    Q_EMIT running_changed(false);
    mutations_.complete(result.revision);
    QSet<qint64> taken;
    for (const PositionedRow& row : std::as_const(taken_rows_))
        taken.insert(record::id(row.first).value_or(-1));
    pump_.pending_deletions().subtract(taken);
    if (result.summary) {
        taken_rows_.clear();
        deletions_.release_items(result.summary->item_ids);
        pump_.refresh_items();
        pump_.resume_after_write(true);
        if (on_cleared)
            on_cleared(*result.summary);
        return;
    }
    pump_.restore_rows_locally(std::exchange(taken_rows_, {}));
    // The batches committed before the failure are gone: the page is read again.
    pump_.refresh_items();
    pump_.resume_after_write(true);
    if (on_failed)
        on_failed(result.error);
}

void HistoryClearing::finish_for_shutdown() {
    if (!running_)
        return;
    if (WorkerPool* pool = workers_.history_writes())
        pool->drain();
}

}  // namespace quarlo
