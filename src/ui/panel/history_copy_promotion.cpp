/*
 * Moves a copied history row to the top twice: at once in the loaded page, then in the store
 * through the history-write queue. The worker only touches the database and sends its outcome back
 * to `on_promote_ready`, which closes the mutation opened before the submit. The early move is a
 * guess, so a failed promotion queues the current search again to bring back the store's order.
 */
#include "ui/panel/history_copy_promotion.h"

#include "core/store/database.h"
#include "core/store/store_routines.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "utils/clock.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

HistoryCopyPromotion::HistoryCopyPromotion(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// Does nothing without a store, a write queue or the user's setting. A row that is not in the
// loaded page is still promoted in the store; only the local move is skipped.
void HistoryCopyPromotion::on_card_copied(qint64 item_id) {
    WorkerPool* pool = services_.db ? services_.workers.history_writes() : nullptr;
    if (!pool || !services_.enabled || !services_.enabled())
        return;
    HistoryQueryPump& pump = services_.pump;
    QList<Record> page = pump.page_items();
    const auto loaded = std::find_if(page.begin(), page.end(), [&](const Record& r) { return record::id(r) == item_id; });
    if (loaded != page.end()) {
        // The page keeps this time until the next query brings the store's.
        Record row = *loaded;
        row.insert(record::CREATED_AT, utc_time_text(services_.clock.now_utc()));
        // Erasing invalidates `loaded`, which is why the row was copied out first.
        page.erase(loaded);
        page.prepend(row);
        pump.replace_loaded_rows(page);
        pump.redraw_page();
        // Deferred to the next turn of the event loop, after the redraw call has returned; the
        // timer is dropped if the pump goes first.
        if (services_.host.history_shown())
            QTimer::singleShot(0, &pump, &HistoryQueryPump::scroll_to_top);
    }
    // Each `begin` needs one `complete`: in the result handler, or below when the queue refuses
    // the job.
    services_.mutations.begin();
    Database* db = services_.db;
    const bool submitted = pool->submit([this, db, item_id] {
        bool promoted = false;
        std::optional<qint64> revision;
        QString error;
        try {
            promoted = db->promote_item(item_id);
            // Read last, so a missing revision tells the handler that one of the two calls threw.
            revision = db->get_history_revision();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, item_id, promoted, revision, error] {
            on_promote_ready(item_id, promoted, revision, error);
        });
    });
    if (!submitted) {
        services_.mutations.complete();
        qCCritical(lcPanel, "Failed to submit copied-item promotion id=%lld: %s", static_cast<long long>(item_id),
                   "the history-write queue has stopped");
    }
}

void HistoryCopyPromotion::on_promote_ready(qint64 item_id, bool promoted, std::optional<qint64> revision,
                                            const QString& error) {
    HistoryQueryPump& pump = services_.pump;
    if (pump.shutting_down())
        return;
    services_.mutations.complete(revision);
    if (revision)
        pump.request_total_count();
    // Two different failures meet here: an exception leaves no revision, while a promotion the
    // store declined has a revision but `promoted` false, logged as "item unavailable".
    if (!revision || !promoted) {
        qCCritical(lcPanel, "Failed to promote copied item id=%lld: %s", static_cast<long long>(item_id),
                   error.isEmpty() ? "item unavailable" : qUtf8Printable(error));
        pump.queue_current_search_later();
    }
    // Reached after success and failure alike, as the write is over in both cases.
    pump.resume_after_write(true);
}

}  // namespace quarlo
