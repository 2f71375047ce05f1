#pragma once
// The panel's Favorites tab: a search field with the sort order, a strip of category chips
// (All and one per category with its count, each a drop target that files a dragged favorite
// there, with Undo), the Stack and category-manager buttons, and the favorites list, filled
// in pages of 200 rows. The first page is read on the panel's task pool; a result is shown
// only while it is the newest query's and what it was asked for is still what is on screen.
// Everything else runs on the interface thread.

#include "core/store/favorite_sort.h"
#include "core/store/record_keys.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarlo {

class ConfigManager;
class Database;
class FavoriteItemActions;
class ChipStrip;
class ItemServices;
class QuarloClipboardWindow;
class VirtualItemList;
class PanelWorkers;

/// What a favorites query was asked for; a result counts only while all five still hold.
struct FavoriteQueryContext {
    std::optional<QString> category;
    std::optional<qint64> tag_id;
    FavoriteSort sort = FavoriteSort::Category;
    QString text;
    int generation = 0;

    friend bool operator==(const FavoriteQueryContext&, const FavoriteQueryContext&) = default;
};

class FavoritesPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int PAGE_SIZE = 200;
    /// The next page loads when the list is scrolled this close to its end.
    static constexpr int LOAD_MORE_MARGIN_PX = 80;
    static constexpr int MOVE_UNDO_MS = 3500;
    static constexpr int STACK_ADDED_MS = 1500;

    /// `pool` is the panel's task pool (none: the first page is read here, at once).
    FavoritesPanel(QuarloClipboardWindow& window, Database* db, ConfigManager& settings,
                   ItemServices& items, PanelWorkers& workers, QWidget* parent);

    /// Whether the tab is in front: only then do results set the header's count and does
    /// scrolling load further pages.
    void set_active(bool active);
    bool active() const { return active_; }

    /// Reads the categories and counts, redraws the chips when they changed, then queries.
    void refresh();
    /// Starts a new list query for the category, sort and search on screen.
    void rebuild_list();
    /// Makes a category, or All for none, the filter.
    void filter(const std::optional<QString>& category);
    /// Files the favorite under `category`, with an Undo in the toast.
    void move_favorite_to_category(qint64 favorite_id, const QString& category);
    /// Removes the favorite after the user confirmed.
    void remove_favorite(qint64 favorite_id);
    /// The actions behind a favorite row's context menu, owned by `parent`; `favorite` must
    /// outlive them.
    FavoriteItemActions* make_fav_actions(Record& favorite, QObject* parent);
    /// A favorite's title or text was edited from its context menu.
    void on_favorite_item_edited();
    void manage_categories();
    /// The Stack button's menu: the active category's favorites to the Stack or a profile.
    void show_favorite_stack_menu();
    /// Every favorite of the active category (all with All), whatever the search says,
    /// handed to the Stack in one call.
    void add_favorites_to_stack();
    /// The same favorites saved as a Stack profile named after the category.
    void save_favorites_as_profile();

    void clear_search();
    QString search_text() const;
    /// Makes every query in flight stale (a tag changed), without asking anew.
    void invalidate_queries() { ++generation_; }
    /// Reads the tags of the loaded rows again (only of `ids` when given) and repaints them.
    void refresh_loaded_tags(const std::optional<QList<qint64>>& ids);

    /// The result handler; a worker emits favorite_query_ready for it.
    void on_favorite_query_ready(int generation, const QList<Record>& rows, const QString& error,
                                 const FavoriteQueryContext& context);
    bool is_current(const FavoriteQueryContext& context) const;
    /// Whether the rows shown were read for the category, sort and search on screen now.
    bool shows_current_search() const { return page_context_ && is_current(*page_context_); }
    /// End with favorites not loaded yet: the rest are read, then the last one is current.
    void load_remaining_favorites();

    const std::optional<QString>& active_category() const { return active_category_; }
    FavoriteSort sort_key() const;
    const QList<Record>& page_items() const { return page_items_; }
    bool has_more() const { return has_more_; }
    int generation() const { return generation_; }
    const std::optional<FavoriteQueryContext>& page_context() const { return page_context_; }
    /// The chips: null for All, else the category.
    QList<QPushButton*> category_buttons() const;
    QPushButton* category_button(const std::optional<QString>& category) const;
    VirtualItemList* list() const { return list_; }
    QLabel* empty_label() const { return empty_lbl_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* sort_combo() const { return sort_combo_; }
    QPushButton* stack_button() const { return stack_btn_; }
    QPushButton* manage_button() const { return manage_btn_; }

Q_SIGNALS:
    /// From the task pool: a first page (or the error that stopped it) for `context`.
    void favorite_query_ready(int generation, const QList<quarlo::Record>& rows,
                              const QString& error, const quarlo::FavoriteQueryContext& context);
    /// A favorite was removed: the tag browser and the collections are out of date.
    void favorite_removed();
    /// A favorite's content changed: the collections are out of date.
    void favorite_edited();
    /// The first page of a query is shown.
    void rows_shown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make_search_bar();
    QWidget* make_category_row();
    QPushButton* make_cat_button(const QString& label, bool active,
                                 const std::optional<QString>& category);
    void draw_chips(const QStringList& ordered, const QMap<QString, qint64>& counts);
    void style_chips();
    void apply_favorite_query_result(const QList<Record>& rows, const FavoriteQueryContext& context);
    void maybe_load_more_favorites(int value);
    /// Appends the first `page` of `rows` read for `context`; false when the page changed
    /// meanwhile.
    bool append_favorites(const QList<Record>& rows, const FavoriteQueryContext& context, int page);
    void show_rows();
    void update_count_label();
    void on_search_changed(const QString& text);
    void on_sort_changed();
    QList<Record> favorites_for_stack();
    void report(const char* action, const std::exception& error);

    QuarloClipboardWindow& window_;
    Database* db_;
    ConfigManager& settings_;
    ItemServices& items_;
    PanelWorkers& workers_;
    bool active_ = false;

    std::optional<QString> active_category_;
    std::optional<QList<std::pair<QString, qint64>>> category_signature_;
    QMap<QString, QPushButton*> category_buttons_;
    QPushButton* all_button_ = nullptr;
    QList<Record> page_items_;
    bool has_more_ = false;
    bool loading_more_ = false;
    int generation_ = 0;
    std::optional<FavoriteQueryContext> page_context_;
    /// What the rows on screen were read for, whatever the generation.
    std::optional<FavoriteQueryContext> shown_context_;
    bool loading_rest_ = false;

    QLineEdit* search_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QComboBox* sort_combo_ = nullptr;
    ChipStrip* strip_ = nullptr;
    QPushButton* stack_btn_ = nullptr;
    QPushButton* manage_btn_ = nullptr;
    VirtualItemList* list_ = nullptr;
    QLabel* empty_lbl_ = nullptr;
};

}  // namespace quarlo

Q_DECLARE_METATYPE(quarlo::FavoriteQueryContext)
