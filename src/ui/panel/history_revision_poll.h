#pragma once
// The 500 ms poll of the history's revision that tells changes made elsewhere from the
// panel's own writes and captures: a revision nobody here accounts for is confirmed after a
// short wait, then the count and the page are read again. Interface thread only.

#include <QObject>
#include <QTimer>

#include <optional>

class QVariant;

namespace quarlo {

class Database;
class HistoryMutationCoordinator;
class HistoryPanelHost;
class HistoryQueryScheduler;
class HistoryTotalCount;
class PanelWorkers;

class HistoryRevisionPoll : public QObject {
    Q_OBJECT

public:
    static constexpr int LIVE_REFRESH_MS = 500;
    static constexpr int EXTERNAL_CONFIRM_MS = 120;

    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistoryPanelHost& host;
        HistoryQueryScheduler& queries;
        HistoryTotalCount& count;
        /// Late results are ignored once it is set.
        const bool& shutting_down;
    };

    HistoryRevisionPoll(const Services& services, QObject* parent = nullptr);

    void start() { live_refresh_timer_.start(); }
    void stop() { live_refresh_timer_.stop(); }
    bool running() const { return live_refresh_timer_.isActive(); }
    void tick();
    bool in_flight() const { return hash_poll_inflight_; }

    /// The next tick queries.
    void invalidate() { needs_refresh_ = true; }
    /// A query is on its way: the next tick need not start one.
    void refreshed() { needs_refresh_ = false; }
    bool needs_refresh() const { return needs_refresh_; }

    /// The store's revision read on this thread; nullopt without a store or on failure.
    std::optional<qint64> read_revision();
    /// Reads the revision and makes it known (after an edit of the panel's own).
    void accept_current_revision();
    /// A capture the panel stored: its `revision` (read on the pool when not valid) is no
    /// change made elsewhere.
    void note_own_capture(const QVariant& revision);

Q_SIGNALS:
    /// The history was changed by something other than the panel.
    void external_change_confirmed();

private:
    void on_hash_ready(std::optional<qint64> revision);
    void handle_polled_revision(std::optional<qint64> revision);
    void confirm_external_change();
    void on_own_revision_ready(std::optional<qint64> revision);
    void clear_pending_external_revision(std::optional<qint64> revision);

    Database* db_;
    PanelWorkers& workers_;
    HistoryMutationCoordinator& mutations_;
    HistoryPanelHost& host_;
    HistoryQueryScheduler& queries_;
    HistoryTotalCount& count_;
    const bool& shutting_down_;

    bool hash_poll_inflight_ = false;
    std::optional<qint64> pending_external_revision_;
    bool needs_refresh_ = false;

    QTimer live_refresh_timer_;
    QTimer external_refresh_timer_;
};

}  // namespace quarlo
