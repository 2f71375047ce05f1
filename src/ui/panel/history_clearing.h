#pragma once
// Clearing the whole history, or every pinned row, without stalling the interface: the rows
// of that kind leave the page at once, the store delete runs on the history-write queue
// (behind the panel's own deletes and promotions, and awaited at exit before the store
// closes), and when it has answered the removed ids are released, the history is read
// again, and the caller hears the result. One clear at a time. Interface thread only.

#include "core/store/deletion_summary.h"
#include "ui/panel/history_query_pump.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quarlo {

class Database;
class HistoryDeletions;
class HistoryMutationCoordinator;
class PanelWorkers;

/// Which rows a clear removes; Interrupted finishes the clear an earlier run left recorded.
enum class HistoryClearKind { Unpinned, Pinned, Interrupted };

class HistoryClearing : public QObject {
    Q_OBJECT

public:
    using OnCleared = std::function<void(const DeletionSummary&)>;
    using OnFailed = std::function<void(const QString&)>;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistoryQueryPump& pump;
        HistoryDeletions& deletions;
    };

    explicit HistoryClearing(const Services& services, QObject* parent = nullptr);

    /// Starts a clear. After the store delete, `on_cleared` runs once the panel has let go
    /// of the removed rows and asked for the history again; after a failure the rows are
    /// back on the page, the history is asked for again (batches before the failure are
    /// gone) and `on_failed` runs. Neither runs once the panel is shutting down.
    /// False, with nothing started, while a clear runs or without a store or queue.
    bool start(HistoryClearKind kind, OnCleared on_cleared, OnFailed on_failed);
    /// From `start` until its result was handled.
    bool running() const { return running_; }
    /// At exit, before the store closes: a clear that was asked for is written to the end.
    void finish_for_shutdown();

Q_SIGNALS:
    /// A clear began (true) or its result was handled (false).
    void running_changed(bool running);

private:
    struct Result {
        std::optional<DeletionSummary> summary;
        std::optional<qint64> revision;
        QString error;
    };

    void on_clear_ready(const Result& result, const OnCleared& on_cleared, const OnFailed& on_failed);

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistoryQueryPump& pump_;
    HistoryDeletions& deletions_;
    bool running_ = false;
    /// The page's rows of the kind being cleared, with their places, taken off at the start.
    QList<PositionedRow> taken_rows_;
};

}  // namespace quarlo
