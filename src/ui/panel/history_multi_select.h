#pragma once
// Select mode of the Clipboard tab: rows ticked one by one, every row matching the search, or
// the matching rows of a tag; then one action on all of them in the order they were selected
// (copy as one text, add to the Stack, bulk tags, delete with one undo). Rows that are not
// loaded are read on the panel's task pool, never on the interface thread; a read answers
// only while no newer read and no change of mode has come after it. Interface thread only.

#include "core/store/record_keys.h"
#include "ui/panel/history_query_context.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace quarlo {

class Database;
class MultiSelectToolbar;
class PanelWorkers;
class PayloadWriter;
class QuarloClipboardWindow;

class HistoryMultiSelect : public QObject {
    Q_OBJECT

public:
    static constexpr int STACK_ADDED_TOAST_MS = 1500;
    static constexpr int IMAGES_ONLY_TOAST_MS = 1200;
    static constexpr int TAGS_APPLIED_TOAST_MS = 1500;
    static constexpr int TAG_ICON_PX = 16;

    struct Services {
        QuarloClipboardWindow& window;
        /// Without a store the selection covers the loaded rows only.
        Database* db = nullptr;
        PanelWorkers& workers;
        PayloadWriter& writer;
    };

    /// What the select-by-tag menu offers: each tag with matching rows, and those rows.
    struct TagChoice {
        Record tag;
        QList<qint64> matching_ids;
    };

    HistoryMultiSelect(const Services& services, QObject* parent = nullptr);

    /// The toolbar, built hidden; the panel places it under the history search.
    MultiSelectToolbar* make_multiselect_toolbar(QWidget* parent);
    MultiSelectToolbar* toolbar() const { return toolbar_; }

    bool select_mode() const { return select_mode_; }
    const QSet<qint64>& selected_ids() const { return selected_ids_; }
    /// The selected ids in the order they were selected.
    const QList<qint64>& selected_order() const { return selected_order_; }
    const QSet<qint64>& select_by_tag_ids() const { return select_by_tag_ids_; }
    /// A store read of an action has not answered yet.
    bool reading() const { return reads_in_flight_ > 0; }

    /// Only the Clipboard tab has select mode; entering and leaving clear the selection.
    void set_select_mode(bool on);
    void exit_select_mode();
    /// The header's Select button and more-menu entry follow the mode and the tab.
    void sync_select_controls();
    /// A row ticked or unticked in the list.
    void on_card_selection_changed(qint64 id, bool selected);
    /// The search text, a chip or a preset changed.
    void reset_select_all();

    /// Every row matching the search and filters, in list order, rows being deleted left out.
    void matching_history_item_ids(std::function<void(const QList<qint64>&)> done);
    /// The selection as rows in selection order: loaded rows from the page, the others read
    /// (whole, or without image bytes); rows the store no longer has are left out.
    void selected_history_items(bool with_bytes, std::function<void(const QList<Record>&)> done);

    void multiselect_select_all();
    void show_select_by_tag_menu();
    /// Selects the matching rows of the tag, or deselects them when all are selected.
    void toggle_select_tag(qint64 tag_id);
    /// Every history row of the tag, search or not, to the Stack or into a new profile.
    void tag_source_to_stack(qint64 tag_id, bool save_as_profile);
    void multiselect_copy();
    void multiselect_add_to_stack();
    void multiselect_tags();
    /// False when the store refused the change (its message shown).
    bool apply_bulk_tags(const QList<qint64>& tag_ids, const QString& mode);
    void multiselect_delete();

private:
    struct TagMenuData {
        QList<qint64> matching_ids;
        QList<TagChoice> choices;
    };

    /// Runs `read` on the task pool and `done` with its result here; a failure is logged as
    /// `action`. Nothing answers after a newer read or a change of mode.
    template <class Result>
    void read_in_background(const char* action, std::function<Result(Database&)> read,
                            std::function<void(const Result&)> done);
    HistoryQueryContext current_context() const;
    void select_ids(const QList<qint64>& ids);
    void deselect_ids(const QSet<qint64>& ids);
    void after_bulk_change(bool everything_matching_selected);
    void sync_multiselect_actions();
    void apply_tag_toggle(qint64 tag_id, const QList<qint64>& tag_rows, const QList<qint64>& matching);
    void open_select_by_tag_menu(const TagMenuData& data);
    void finish_copy(const QList<Record>& rows);

    QuarloClipboardWindow& window_;
    Database* db_;
    PanelWorkers& workers_;
    PayloadWriter& writer_;
    MultiSelectToolbar* toolbar_ = nullptr;

    bool select_mode_ = false;
    QSet<qint64> selected_ids_;
    QList<qint64> selected_order_;
    QSet<qint64> select_by_tag_ids_;
    quint64 read_serial_ = 0;
    int reads_in_flight_ = 0;
};

}  // namespace quarlo
