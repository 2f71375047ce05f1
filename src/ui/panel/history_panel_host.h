#pragma once
// What the history's data path asks of the panel that shows it.

#include "core/store/record_keys.h"

#include <QList>
#include <QString>

namespace quarlo {

class HistoryPanelHost {
public:
    /// The panel is on screen.
    virtual bool history_shown() const = 0;
    /// The Clipboard tab is in front.
    virtual bool history_tab_active() const = 0;
    /// Draws the loaded page for the search `text` (flat or in sections, gallery under the
    /// image chip, the empty state without rows) and refreshes the count label.
    virtual void draw_history_page(const QList<Record>& rows, const QString& text) = 0;
    /// The total count changed.
    virtual void history_count_changed() = 0;
    /// Every live-refresh tick, shown or not.
    virtual void history_tick() = 0;

protected:
    ~HistoryPanelHost() = default;
};

}  // namespace quarlo
