// The saved session: restored once at construction, saved 250 ms after the last change on a
// worker of its own, and saved a last time at shutdown. The folder of restored file entries
// lives as long as the Stack.

#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_log.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "platform/app_paths.h"

#include <QVariantList>

#include <future>

namespace quarlo {
namespace {

std::optional<qint64> stored_profile_id(const QVariant& value) {
    if (record::is_missing(value))
        return std::nullopt;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// On the save worker: a failure is only logged, and the next change saves again.
void write_session(Database& db, const Record& snapshot) noexcept {
    try {
        db.save_stack_session(snapshot);
    } catch (const std::exception& e) {
        qCWarning(lcStack, "Clipboard Stack session save failed: %s", e.what());
    } catch (...) {
        qCWarning(lcStack, "Clipboard Stack session save failed: %s", "unknown error");
    }
}

}  // namespace

void ClipboardStack::create_temp_root() {
    // Restored snapshots can be large: on disk under the cache home, never in memory.
    const QString root = services_.paths.private_cache_root();
    if (root.isEmpty()) {
        qCWarning(lcStack, "Clipboard Stack has no private folder for restored files.");
        return;
    }
    // Held while this run lives: the next start removes it only once the run is gone.
    try {
        temp_root_ = HeldFolder::create(root, QStringLiteral("quarlo-stack-session-"));
    } catch (const std::exception& e) {
        qCWarning(lcStack, "Clipboard Stack folder could not be created: %s", e.what());
    }
}

void ClipboardStack::restore_session() {
    try {
        const std::optional<Record> saved = db_->load_stack_session();
        if (!saved)
            return;
        Snapshot restored;
        for (const QVariant& value : saved->value(record::SESSION_ENTRIES).toList()) {
            if (value.typeId() != QMetaType::QVariantMap)
                continue;
            Entry entry{value.toMap(), next_serial_++};
            set_state(entry, state_of(entry));
            restored.entries.append(std::move(entry));
        }
        restored.index = std::max<qint64>(0, saved->value(record::SESSION_INDEX).toLongLong());
        restored.locked = saved->value(record::SESSION_LOCKED).toBool();
        restored.profile_id = stored_profile_id(saved->value(record::SESSION_PROFILE_ID));
        restored.profile_name = record::text_or_empty(saved->value(record::SESSION_PROFILE_NAME));
        restored.paste_delay_ms = saved->value(record::SESSION_PASTE_DELAY_MS).toLongLong();
        restore(restored);
        qCInfo(lcStack, "Clipboard Stack session restored: items=%d remaining=%d",
               int(entries_.size()), remaining());
    } catch (const std::exception& e) {
        qCWarning(lcStack, "Clipboard Stack session restore failed: %s", e.what());
        restore(Snapshot{});
    }
}

Record ClipboardStack::session_snapshot() const {
    QVariantList list;
    list.reserve(entries_.size());
    for (const Entry& entry : entries_)
        list.append(entry.data);
    return {{record::SESSION_ENTRIES, list},
            {record::SESSION_INDEX, qint64(index_)},
            {record::SESSION_LOCKED, locked_},
            {record::SESSION_PROFILE_ID, profile_id_ ? QVariant(*profile_id_) : QVariant()},
            {record::SESSION_PROFILE_NAME, profile_name_},
            {record::SESSION_PASTE_DELAY_MS, paste_delay_ms_}};
}

void ClipboardStack::schedule_save() {
    if (!shutting_down_)
        save_timer_.start();
}

void ClipboardStack::submit_save() {
    if (shutting_down_)
        return;
    // Taken here, on the interface thread; the worker gets a copy that shares nothing live.
    save_worker().submit([db = db_, snapshot = session_snapshot()] { write_session(*db, snapshot); });
}

WorkerPool& ClipboardStack::save_worker() {
    if (!save_worker_)
        save_worker_ = std::make_unique<WorkerPool>(QStringLiteral("qc-stack-save"), 1);
    return *save_worker_;
}

void ClipboardStack::shutdown() {
    if (shutting_down_)
        return;
    shutting_down_ = true;
    save_timer_.stop();
    cancel_direct_paste();
    if (db_) {
        // One thread: once this save has run, every earlier one has too.
        std::promise<void> saved;
        std::future<void> done = saved.get_future();
        if (save_worker().submit([db = db_, snapshot = session_snapshot(), &saved] {
                write_session(*db, snapshot);
                saved.set_value();
            }))
            done.wait();
    }
    if (save_worker_) {
        save_worker_->shutdown();
        save_worker_.reset();
    }
    temp_root_.remove();
}

}  // namespace quarlo
