#pragma once
// The merge of fresh captures into the loaded history page without a query: a capture that
// belongs to the shown filters takes its place in the store's order, one that may not belong
// asks for a query, and one that cannot be judged here waits for the next tick.
// Interface thread only.

#include "core/store/record_keys.h"

#include <QList>

namespace quarlo {

class Clock;
class ConfigManager;
class HistoryListArea;
class HistoryPanelHost;
class HistoryQueryScheduler;
class HistoryRevisionPoll;
class HistorySearchBar;
class HistoryTotalCount;
class ThumbnailCache;
struct HistoryPage;

class HistoryLiveMerge {
public:
    struct Services {
        HistoryPage& page;
        HistoryQueryScheduler& queries;
        HistoryRevisionPoll& revisions;
        HistoryTotalCount& count;
        HistorySearchBar& search;
        HistoryListArea& area;
        ThumbnailCache& thumbnails;
        ConfigManager& settings;
        const Clock& clock;
        HistoryPanelHost& host;
    };

    explicit HistoryLiveMerge(const Services& services);

    /// Merges stored captures (ItemRecords with `_history_revision` and
    /// `_history_total_count` when known); whether the loaded page changed. `at_top`: the
    /// list stands at its top, so the page is the first page again.
    bool merge(const QList<Record>& items, bool at_top);

private:
    bool merge_new_item(const Record& item, bool at_top);
    void prefetch_capture_thumbnail(const Record& row);

    HistoryPage& page_;
    HistoryQueryScheduler& queries_;
    HistoryRevisionPoll& revisions_;
    HistoryTotalCount& count_;
    HistorySearchBar& search_;
    HistoryListArea& area_;
    ThumbnailCache& thumbnails_;
    ConfigManager& settings_;
    const Clock& clock_;
    HistoryPanelHost& host_;
};

}  // namespace quarlo
