#pragma once
// Moves a history row copied from the panel to the top, when the user asked for that: the
// row moves at once with the current time, and the store promotes it on the history-write
// queue. Interface thread only.

#include <QObject>

#include <functional>
#include <optional>

namespace quarlo {

class Clock;
class Database;
class HistoryMutationCoordinator;
class HistoryPanelHost;
class HistoryQueryPump;
class PanelWorkers;

class HistoryCopyPromotion : public QObject {
    Q_OBJECT

public:
    struct Services {
        Database* db = nullptr;
        PanelWorkers& workers;
        HistoryMutationCoordinator& mutations;
        HistoryQueryPump& pump;
        HistoryPanelHost& host;
        const Clock& clock;
        /// Whether copied rows move to the top (read at each copy).
        std::function<bool()> enabled;
    };

    HistoryCopyPromotion(Services services, QObject* parent = nullptr);

    /// A history row was copied from the panel.
    void on_card_copied(qint64 item_id);

private:
    void on_promote_ready(qint64 item_id, bool promoted, std::optional<qint64> revision, const QString& error);

    Services services_;
};

}  // namespace quarlo
