#pragma once
// The panel's Collections tab: a strip of chips, one per smart collection with its number of
// matches ("…" while unknown, "500+" beyond 500), the tools to hand a collection to the
// Clipboard Stack, create, edit and delete one, and the first 500 matches of the chosen
// collection. Counts and rows are evaluated on the panel's task pool, one task at a time; a
// request made while one runs is served once it reports, and only the newest request's result
// is used. Counts are cached per collection, rows only for the chosen one; any change to
// stored items discards both.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quarlo {

class Database;
class ChipStrip;
class ItemServices;
class PanelWorkers;
class QuarloClipboardWindow;
class VirtualItemList;

class CollectionsPanel : public QWidget {
    Q_OBJECT

public:
    /// A count asks for one row more than is shown, so that "500+" can be told from 500.
    static constexpr int COUNT_LIMIT = 501;
    static constexpr int SHOWN_ROWS = 500;
    static constexpr int STACK_ADDED_MS = 1500;

    CollectionsPanel(QuarloClipboardWindow& window, Database* db, ItemServices& items, PanelWorkers& workers,
                     QWidget* parent);

    /// Whether the tab is in front: only then do results set the header's count.
    void set_active(bool active);
    bool active() const { return active_; }

    /// Reads the collections, redraws the chips when they changed, shows what is known of the
    /// chosen one and evaluates every collection whose count is not known.
    void refresh();
    /// Discards every count and result; a shown tab refreshes on the next event-loop turn.
    void invalidate(bool refresh_visible = true);
    /// Evaluates the collections on the task pool, or remembers the request while one runs.
    void schedule_evaluation(const QList<Record>& collections, int generation);
    void select_collection(qint64 collection_id);
    /// The chosen collection as the store holds it now; none when there is none.
    std::optional<Record> active_collection();

    void show_collection_stack_menu();
    /// Every match of the chosen collection, read on the task pool, to the Stack.
    void add_collection_to_stack();
    /// The same matches saved as a Stack profile named after the collection.
    void save_collection_as_profile();
    void new_collection();
    /// Opens the editor over the history search `text`; a saved collection is shown chosen.
    void save_current_search(const QString& text);
    void edit_collection();
    void delete_collection();
    /// Removes the listed row of that id and entity: a favorite after asking, a history row
    /// through the history's undoable delete.
    void delete_result(qint64 item_id, EntityKind entity);

    /// The result handler; the evaluation task emits collection_evaluation_ready for it.
    void on_collection_evaluation_ready(int generation, const QMap<qint64, int>& counts, qint64 active_id,
                                        const QList<Record>& rows);

    std::optional<qint64> active_collection_id() const { return active_id_; }
    int generation() const { return generation_; }
    bool evaluation_running() const { return running_; }
    bool evaluation_pending() const { return pending_; }
    const QMap<qint64, int>& count_cache() const { return count_cache_; }
    const QMap<qint64, QList<Record>>& result_cache() const { return result_cache_; }
    /// The chips in strip order.
    QList<QPushButton*> chips() const;
    QPushButton* chip(qint64 collection_id) const { return chips_by_id_.value(collection_id); }
    const QList<Record>& shown_rows() const { return shown_rows_; }
    VirtualItemList* list() const { return list_; }
    QLabel* empty_label() const { return empty_lbl_; }
    QPushButton* stack_button() const { return stack_btn_; }
    QPushButton* new_button() const { return new_btn_; }
    QPushButton* edit_button() const { return edit_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }

Q_SIGNALS:
    /// From the task pool: the counts gathered and the chosen collection's rows.
    void collection_evaluation_ready(int generation, const QMap<qint64, int>& counts, qint64 active_id,
                                     const QList<quarlo::Record>& rows);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make_toolbar();
    QList<Record> read_collections();
    void draw_chips(const QList<Record>& collections);
    void style_chips();
    void label_chips(const QList<Record>& collections);
    QString chip_label(const Record& collection) const;
    void rebuild_results(const std::optional<QList<Record>>& rows, bool loading);
    void update_count_label();
    /// Reads every match of the chosen collection on the task pool and hands them to `use`.
    void read_stack_rows(std::function<void(const Record& collection, const QList<Record>& rows)> use);
    void report(const char* action, const std::exception& error);

    QuarloClipboardWindow& window_;
    Database* db_;
    ItemServices& items_;
    PanelWorkers& workers_;
    bool active_ = false;

    std::optional<qint64> active_id_;
    int generation_ = 0;
    bool running_ = false;
    bool pending_ = false;
    QMap<qint64, int> count_cache_;
    QMap<qint64, QList<Record>> result_cache_;
    QMap<qint64, QPushButton*> chips_by_id_;
    std::optional<QString> signature_;
    QList<Record> shown_rows_;

    ChipStrip* strip_ = nullptr;
    QPushButton* stack_btn_ = nullptr;
    QPushButton* new_btn_ = nullptr;
    QPushButton* edit_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    VirtualItemList* list_ = nullptr;
    QLabel* empty_lbl_ = nullptr;
};

}  // namespace quarlo
