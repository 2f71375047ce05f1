/*
 * Carries a pin toggle from the screen to the store and settles it when the result comes back. A
 * toggle patches the loaded row at once and records an intent to write and an attempt to roll back
 * to, both tied to a per-row generation number. A timer then hands the waiting intents to the
 * pin-write pool as one batch, whose queued result confirms each row or flips it back. Every batch
 * begins a mutation before it is submitted and completes it in the batch handler.
 */
#include "ui/panel/history_pin_writer.h"

#include "core/store/database.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "utils/translator.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

HistoryPinWriter::HistoryPinWriter(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      pump_(services.pump),
      search_(services.search),
      toast_(services.toast) {
    // Starting a running timer restarts it, so each toggle pushes the flush back and a quick
    // series ends in one batch.
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(FLUSH_DELAY_MS);
    connect(&flush_timer_, &QTimer::timeout, this, &HistoryPinWriter::flush_pin_updates);
    reorder_timer_.setSingleShot(true);
    reorder_timer_.setInterval(REORDER_DELAY_MS);
    connect(&reorder_timer_, &QTimer::timeout, this, &HistoryPinWriter::apply_pending_pin_reorder);
}

void HistoryPinWriter::show_pin(qint64 id, bool pinned) {
    pump_.patch_loaded_row(id, {{record::IS_PINNED, pinned ? 1 : 0}});
}

void HistoryPinWriter::toggle(qint64 item_id) {
    if (!db_ || !workers_.pin_writes())
        return;
    const QList<Record>& loaded = pump_.all_items();
    const auto row = std::find_if(loaded.cbegin(), loaded.cend(),
                                  [&](const Record& r) { return record::id(r) == item_id; });
    if (row == loaded.cend())
        return;
    const bool previous = record::is_pinned(*row);
    const bool desired = !previous;
    // The number identifies this toggle among later ones of the same row, so that a late result
    // can be told from the current one.
    const int generation = ++generation_[item_id];
    pump_.bump_generation();
    // An intent still waiting is replaced and never written, so its attempt goes too. An attempt
    // already in a submitted batch stays until its result takes it out.
    if (const auto waiting = pending_.constFind(item_id); waiting != pending_.cend())
        attempts_.remove({item_id, waiting->generation});
    pending_.insert(item_id, {desired, generation});
    attempts_.insert({item_id, generation}, {desired, previous});
    show_pin(item_id, desired);
    flush_timer_.start();
}

void HistoryPinWriter::flush_pin_updates() {
    WorkerPool* pool = workers_.pin_writes();
    if (pending_.isEmpty() || !db_ || !pool)
        return;
    // Emptied before the submission, so toggles made while the write runs collect for the next
    // batch.
    const Batch batch = std::exchange(pending_, {});
    mutations_.begin();
    QMap<qint64, bool> states;
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        states.insert(it.key(), it->desired);
    Database* db = db_;
    const bool submitted = pool->submit([this, db, batch, states] {
        QMap<qint64, bool> results;
        std::optional<qint64> revision;
        QString error;
        try {
            results = db->set_pin_states(states);
            revision = db->get_history_revision();
        } catch (const std::exception& e) {
            // Without results every row of the batch counts as failed and is settled as such.
            results.clear();
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, batch, results, revision, error] {
            on_pin_batch_ready(batch, results, revision, error);
        });
    });
    // The batch handler completes the write it began.
    if (!submitted)
        on_pin_batch_ready(batch, {}, std::nullopt, u"the pin-write queue has stopped"_s);
}

void HistoryPinWriter::on_pin_batch_ready(const Batch& batch, const QMap<qint64, bool>& results,
                                          std::optional<qint64> revision, const QString& error) {
    if (pump_.shutting_down())
        return;
    mutations_.complete(revision);
    // An id missing from the results reads as false, that is, as not updated.
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        on_pin_update_ready(it.key(), it->generation, results.value(it.key(), false), error);
    if (results.values().contains(true))
        Q_EMIT pins_written();
    pump_.resume_after_write(false);
}

void HistoryPinWriter::on_pin_update_ready(qint64 id, int generation, bool updated, const QString& error) {
    // The attempt is taken out even when it is outdated, so none is left behind. If toggle 1 is
    // being written when toggle 2 comes, the result of 1 finds generation 2 and leaves the screen
    // alone.
    const std::optional<Attempt> attempt =
        attempts_.contains({id, generation}) ? std::optional(attempts_.take({id, generation})) : std::nullopt;
    // A later toggle of the same row decides.
    if (generation != generation_.value(id) || !attempt)
        return;
    if (!updated) {
        show_pin(id, attempt->previous);
        toast_.show_message(i18n::get(u"notifications.pin_failed"_s), FAILURE_TOAST_MS);
        qCCritical(lcPanel, "Pin update failed for %lld: %s", static_cast<long long>(id),
                   qUtf8Printable(error.isEmpty() ? u"row unavailable"_s : error));
        return;
    }
    // An unpinned row no longer belongs under the "pinned" chip and leaves the page. Under "all"
    // the pin does not affect the order, so nothing moves.
    const QString type_filter = search_.type_filter();
    if (type_filter == u"pinned" && !attempt->desired)
        pump_.drop_rows_from_page({id});
    else if (type_filter != u"all")
        reorder_timer_.start();
}

void HistoryPinWriter::apply_pending_pin_reorder() {
    if (search_.type_filter() == u"all")
        return;
    // Moving rows waits until no write is running or queued, since a result could still flip a pin
    // back.
    if (mutations_.busy() || !pending_.isEmpty()) {
        reorder_timer_.start();
        return;
    }
    QList<Record> sorted = pump_.page_items();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Record& a, const Record& b) { return HistoryQueryPump::row_before(a, b, true); });
    // With the order unchanged, the redraw is spared.
    if (record::ids_of(sorted) == record::ids_of(pump_.page_items()))
        return;
    pump_.replace_loaded_rows(sorted);
    pump_.redraw_page();
}

// The order matters: the flush submits what the stopped timer would have written, drain() waits
// for it, and only then is the queue shut down.
void HistoryPinWriter::finish_for_shutdown() {
    flush_timer_.stop();
    flush_pin_updates();
    if (WorkerPool* pool = workers_.pin_writes())
        pool->drain();
    workers_.shutdown_pin_writes();
}

}  // namespace quarlo
