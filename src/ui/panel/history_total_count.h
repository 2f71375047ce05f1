#pragma once
// The number of rows in the history, as the panel shows it: read on the task pool, the newest
// request winning, and moved by the panel's own removals and restores until the next read.
// Interface thread only.

#include <QObject>

#include <optional>

namespace quarlo {

class Database;
class HistoryPanelHost;
class PanelWorkers;

class HistoryTotalCount : public QObject {
    Q_OBJECT

public:
    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryPanelHost& host;
        /// Late results are ignored once it is set.
        const bool& shutting_down;
    };

    HistoryTotalCount(const Services& services, QObject* parent = nullptr);

    std::optional<qint64> value() const { return total_count_; }
    void request();
    void set(qint64 count);
    void adjust(qint64 delta);

private:
    void on_count_ready(int generation, std::optional<qint64> count, const QString& error);

    Database* db_;
    PanelWorkers& workers_;
    HistoryPanelHost& host_;
    const bool& shutting_down_;

    std::optional<qint64> total_count_;
    int count_generation_ = 0;
};

}  // namespace quarlo
