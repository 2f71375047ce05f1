#pragma once
// The Clipboard Stack: a queue of items handed out one after another, either copied to the
// clipboard by the drawer's Next button or pasted into the window in front by the paste-next
// hotkey. Entries carry a state; four commands move through them with an undo history of
// whole snapshots; a lock keeps the queue's content as it is; the session is saved on a
// worker of its own and restored at the next start. Lives on the interface thread.

#include "core/stack/stack_load_options.h"
#include "core/stack/stack_names.h"
#include "core/stack/stack_result.h"
#include "core/store/record_keys.h"
#include "platform/foreground_window.h"
#include "utils/held_folder.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quarlo {

class AppPaths;
class ClipboardAccess;
class ConfigManager;
class Database;
class InputSynth;
class PayloadWriter;
class WorkerPool;

class ClipboardStack : public QObject {
    Q_OBJECT

public:
    /// What the Stack writes and presses through; each must outlive it.
    struct Services {
        PayloadWriter& writer;
        ClipboardAccess& clipboard;
        ForegroundWindow& windows;
        InputSynth& input;
        AppPaths& paths;
        /// Read for the user's paste keys of terminals at each paste.
        ConfigManager& settings;
    };

    static constexpr int UNDO_LIMIT = 20;
    static constexpr int SAVE_DELAY_MS = 250;
    /// How long a hotkey paste waits for the hotkey's keys to come up.
    static constexpr int KEY_RELEASE_WAIT_MS = 2000;
    static constexpr int KEY_RELEASE_POLL_MS = 15;
    /// How long after a delivered Ctrl+V the next hotkey paste waits before it writes the
    /// clipboard, so the target has asked for the entry it was sent.
    static constexpr int PASTE_SETTLE_MS = 250;

    /// Restores the saved session from `db` and saves every later change to it; without a
    /// store nothing is kept. Creates the folder where file entries are restored.
    ClipboardStack(Database* db, Services services, QObject* parent = nullptr);
    /// Runs shutdown() when it has not run.
    ~ClipboardStack() override;

    /// The active position, or the number of entries when none is active.
    qsizetype index() const { return index_; }
    /// Entries "active" or "pending".
    int remaining() const;
    int completed_count() const;
    int skipped_count() const;
    /// At least one entry, and none left to hand out.
    bool completed() const;
    bool locked() const { return locked_; }
    bool show_completed() const { return show_completed_; }
    bool can_undo() const { return !undo_.empty(); }
    /// A hotkey paste runs or hotkey presses wait for their turn.
    bool direct_paste_busy() const { return paste_.pending || !requests_.empty(); }
    std::optional<qint64> active_profile_id() const { return profile_id_; }
    QString active_profile_name() const { return profile_name_; }
    qint64 profile_paste_delay_ms() const { return paste_delay_ms_; }
    /// The store the Stack was built with; null when it has none.
    Database* store() const { return db_; }
    /// The folder file entries are restored into; empty when none could be made.
    QString temp_root() const { return temp_root_.path(); }

    /// Copies of the entries in order; `visible_only` leaves out completed and skipped ones
    /// while show-completed is off.
    QList<Record> entries(bool visible_only = false) const;
    /// Copies fit for a saved profile: no Locked Notes, no Stack keys but the entity, pending.
    QList<Record> profile_entries() const;
    /// Throws std::invalid_argument for an entity other than "manual", "history", "profile"
    /// and "favorite"; store errors of the format lookup pass through.
    bool add(const Record& item, const QString& entity = stack::ENTITY_HISTORY);
    bool add_many(const QList<Record>& items, const QString& entity = stack::ENTITY_HISTORY);
    bool load_entries(const QList<Record>& items, const StackLoadOptions& options = {});
    bool remove(qsizetype position);
    /// `target` counts positions after the entry was taken out.
    bool move(qsizetype source, qsizetype target);
    bool clear();
    bool restart();
    bool previous();
    bool skip_current();
    bool undo_last_command();
    void set_locked(bool locked);
    void set_show_completed(bool show);
    void set_active_profile(std::optional<qint64> profile_id, const QString& name);

    /// The Next button: writes the active entry and advances.
    StackResult prepare_next();
    /// The copy step of the Next button and of a hotkey paste into `target` (0: whatever
    /// window is in front when the key is pressed), which presses the target's paste keys
    /// (Ctrl+V, or a terminal's) only once none of `release_keys` (the hotkey's) is held.
    StackResult copy_next(bool direct_paste = false, WindowId target = 0,
                          const QList<Qt::Key>& release_keys = {});
    /// Any thread: queues a hotkey paste into `target`, handled on a later event-loop turn.
    void request_direct_paste(WindowId target = 0, const QList<Qt::Key>& release_keys = {});
    /// Any thread: "restart", "previous" or "skip", handled on a later turn; others ignored.
    void request_command(const QString& command);
    /// Once: cancels a hotkey paste, saves the session and waits for the save, then removes
    /// the folder of restored files. Later changes are not saved.
    void shutdown();

Q_SIGNALS:
    /// Entries, states, index, lock, show-completed flag or active profile changed.
    void changed();
    /// "clipboard", "clipboard_changed" or "send_input".
    void paste_failed(const QString& reason);
    /// A hotkey paste found the Stack without entries (the presses queued with it are dropped).
    void hotkey_found_empty();
    /// Always "locked": the lock refused an operation.
    void command_rejected(const QString& reason);
    void direct_paste_requested(quint64 target, const QList<Qt::Key>& release_keys);
    void stack_command_requested(const QString& command);

private:
    struct Entry {
        Record data;
        /// Identifies the entry for its whole life: the pending paste and its folder of
        /// restored files go by it, never by position.
        quint64 serial = 0;
    };
    struct Snapshot {
        QList<Entry> entries;
        qsizetype index = 0;
        bool locked = false;
        std::optional<qint64> profile_id;
        QString profile_name;
        qint64 paste_delay_ms = 0;
    };
    struct PasteRequest {
        WindowId target = 0;
        QList<Qt::Key> release_keys;
    };
    struct DirectPaste {
        bool pending = false;
        quint64 serial = 0;
        PasteRequest request;
        quint64 noted_sequence = 0;
    };

    // Entries and states (clipboard_stack.cpp).
    static QString state_of(const Entry& entry);
    static void set_state(Entry& entry, const QString& state);
    Entry prepare_entry(const Record& item, const QString& entity,
                        const std::optional<QList<Record>>& formats);
    void normalize(std::optional<qsizetype> preferred = std::nullopt);
    void activate_next_after(qsizetype position);
    bool has_active() const;
    std::optional<qsizetype> position_of(quint64 serial) const;
    /// Completes the entry when it is the active one and activates the next; false otherwise.
    bool advance(quint64 serial);
    bool refuse_when_locked();
    bool defer_while_pending(std::function<void()> command);
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    void record_undo();

    // Copy step and hotkey paste (clipboard_stack_paste.cpp).
    QString extraction_folder(quint64 serial) const;
    void on_direct_paste_requested(quint64 target, const QList<Qt::Key>& release_keys);
    void on_stack_command_requested(const QString& command);
    void serve_requests();
    void arm_paste_timer(quint64 serial, int delay_ms);
    void on_paste_delay_elapsed();
    void await_key_release();
    void finish_direct_paste(bool keys_released);
    enum class KeyPress { delivered, not_delivered, primary_not_written };
    KeyPress press_paste_keys(std::optional<qsizetype> position);
    void end_pending();
    void cancel_direct_paste();
    void drain_deferred();
    void schedule_drain();

    // Session and folder (clipboard_stack_session.cpp).
    void create_temp_root();
    void restore_session();
    Record session_snapshot() const;
    void schedule_save();
    void submit_save();
    WorkerPool& save_worker();

    Database* db_;
    Services services_;

    QList<Entry> entries_;
    qsizetype index_ = 0;
    bool locked_ = false;
    bool show_completed_ = true;
    std::optional<qint64> profile_id_;
    QString profile_name_;
    qint64 paste_delay_ms_ = 0;
    quint64 next_serial_ = 1;
    std::deque<Snapshot> undo_;
    std::deque<std::function<void()>> deferred_;
    bool drain_scheduled_ = false;

    DirectPaste paste_;
    QTimer paste_timer_;
    QTimer release_poll_timer_;
    QElapsedTimer release_wait_;
    QElapsedTimer since_delivery_;
    QTimer settle_timer_;
    std::deque<PasteRequest> requests_;

    QTimer save_timer_;
    std::unique_ptr<WorkerPool> save_worker_;
    bool shutting_down_ = false;
    HeldFolder temp_root_;
};

}  // namespace quarlo
