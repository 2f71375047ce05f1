#pragma once
// Deleting history rows from the panel with an undo window: the rows leave the page at once,
// the store delete runs on the history-write queue, and for 3 seconds (at most 8 deletes at
// a time; the seconds stand still while the pointer is over the toast) the toast offers Undo. An undone delete comes back with its tags and its extra
// clipboard formats, read in the same job before the rows went. A final delete frees the
// kept bytes, forgets the ids and compacts the store. Interface thread only.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_pump.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace quarlo {

class Database;
class HistoryMutationCoordinator;
class PanelToast;
class PanelWorkers;
class ThumbnailCache;

class HistoryDeletions : public QObject {
    Q_OBJECT

public:
    static constexpr int UNDO_WINDOW_MS = 3000;
    static constexpr int MAX_PENDING = 8;
    static constexpr int FAILURE_TOAST_MS = 1600;
    static constexpr int RESTORE_FAILURE_TOAST_MS = 1800;
    /// A final delete that freed at least this many bytes asks for a VACUUM.
    static constexpr qint64 VACUUM_FROM_BYTES = 8388608;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistoryQueryPump& pump;
        PanelToast& toast;
        ThumbnailCache& thumbnails;
    };

    HistoryDeletions(const Services& services, QObject* parent = nullptr);
    ~HistoryDeletions() override;

    /// Starts one undoable delete of the rows (each with its index in the page); nothing
    /// for no rows.
    void begin_history_delete(const QList<PositionedRow>& rows);
    /// Deletes one row: the loaded one, else the stored one placed at the end of the page.
    void delete_item(qint64 item_id);
    /// Ids whose rows are being deleted and still undoable, or not yet written.
    const QSet<qint64>& pending_ids() const;
    /// Deletes waiting for their undo window to close.
    int pending_count() const { return int(undo_stack_.size()); }
    bool has_pending() const { return !undo_stack_.isEmpty(); }
    /// Takes back the newest pending delete.
    void undo_last_delete();
    /// Makes every pending delete final now.
    void flush_undo_stack();
    /// Forgets rows the store no longer has: loaded copies, pending marks, thumbnails.
    void release_items(const QList<qint64>& ids);
    /// At exit, before the store closes: makes every delete final, then waits for the
    /// history-write queue and runs the restores of deletes undone while they were written.
    void finish_for_shutdown();

Q_SIGNALS:
    /// A delete or a restore reached the store: what the store holds changed.
    void rows_written();

private:
    struct Operation {
        qint64 token = 0;
        QSet<qint64> ids;
        QList<PositionedRow> rows;
        /// Tag ids and extra formats of each row, read before the rows went.
        QMap<qint64, QList<qint64>> tag_ids;
        QMap<qint64, QList<Record>> formats;
        bool committed = false;
        bool undo_requested = false;
        bool ui_restored = false;
        bool expired = false;
        bool restore_submitted = false;
    };
    struct UndoEntry {
        qint64 lowest_id = 0;
        qint64 token = 0;
        QTimer* timer = nullptr;
        /// The window left while the pointer holds the toast; -1 while the timer runs.
        int held_ms = -1;
    };
    struct DeleteResult {
        qint64 deleted = 0;
        qint64 revision = 0;
        QMap<qint64, QList<qint64>> tag_ids;
        QMap<qint64, QList<Record>> formats;
        /// The stored rows of those the page held without their bytes or whole text.
        QHash<qint64, Record> whole_rows;
    };

    void submit_history_delete(Operation& operation);
    void submit_history_restore(Operation& operation);
    void on_delete_ready(qint64 token, const std::optional<DeleteResult>& result, const QString& error);
    void on_restore_ready(qint64 token, std::optional<qint64> revision, const QString& error);
    void delete_failed(qint64 token, const QString& error);
    void restore_failed(qint64 token, const QString& error);
    void commit(qint64 token);
    void undo(qint64 token);
    void take_entry(qint64 token);
    void forget(qint64 token);
    void finalize_deleted_payloads(Operation& operation);
    void compact_storage_async(qint64 freed_bytes);
    void update_undo_toast();
    /// Stops or restarts the undo windows as the pointer comes over the toast or leaves it.
    void hold_undo_windows(bool hold);
    void report_written(std::optional<qint64> revision);
    /// Delivers the results of writes that have finished.
    void deliver_finished_writes();

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistoryQueryPump& pump_;
    PanelToast& toast_;
    ThumbnailCache& thumbnails_;
    qint64 delete_sequence_ = 0;
    QMap<qint64, Operation> operations_;
    QList<UndoEntry> undo_stack_;
    QString shown_text_;
};

}  // namespace quarlo
