#pragma once
// Pin toggles of history rows: the pin flips on screen at once, the intents of 50 ms are
// written as one batch on the pin-write queue (only the newest intent of an item), a failed
// pin flips back, and under a type chip pinned rows move first 150 ms after the last
// change. Interface thread only.

#include "core/store/record_keys.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <optional>

namespace quarlo {

class Database;
class HistoryMutationCoordinator;
class HistoryQueryPump;
class HistorySearchBar;
class PanelToast;
class PanelWorkers;

class HistoryPinWriter : public QObject {
    Q_OBJECT

public:
    static constexpr int FLUSH_DELAY_MS = 50;
    static constexpr int REORDER_DELAY_MS = 150;
    static constexpr int FAILURE_TOAST_MS = 1600;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistoryQueryPump& pump;
        HistorySearchBar& search;
        PanelToast& toast;
    };

    HistoryPinWriter(const Services& services, QObject* parent = nullptr);

    /// Flips the pin of a loaded row and queues the write.
    void toggle(qint64 item_id);
    /// Writes the pending intents as one batch now.
    void flush_pin_updates();
    /// At exit: the last batch is written and awaited before the queue stops.
    void finish_for_shutdown();
    bool has_pending() const { return !pending_.isEmpty(); }

Q_SIGNALS:
    /// A batch changed the pin of at least one stored row.
    void pins_written();

private:
    struct Intent {
        bool desired = false;
        int generation = 0;
    };
    struct Attempt {
        bool desired = false;
        bool previous = false;
    };
    using Batch = QMap<qint64, Intent>;

    void on_pin_batch_ready(const Batch& batch, const QMap<qint64, bool>& results,
                            std::optional<qint64> revision, const QString& error);
    void on_pin_update_ready(qint64 id, int generation, bool updated, const QString& error);
    void apply_pending_pin_reorder();
    void show_pin(qint64 id, bool pinned);

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistoryQueryPump& pump_;
    HistorySearchBar& search_;
    PanelToast& toast_;
    QHash<qint64, int> generation_;
    Batch pending_;
    QHash<QPair<qint64, int>, Attempt> attempts_;
    QTimer flush_timer_;
    QTimer reorder_timer_;
};

}  // namespace quarlo
