#pragma once
// The popup panel: a frameless, translucent tool window with rounded corners, created
// hidden once and kept for the whole run. Closing it only hides it. It composes the header,
// the pause and welcome banners, the history search bar and list, the toast and the drawers,
// and routes what the item lists ask for: copies, Clipboard Stack additions and details.

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/store/record_keys.h"
#include "core/store/entity_kind.h"
#include "platform/pointer_watch.h"
#include "ui/items/toast_owner.h"
#include "ui/panel/history_clearing.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_panel_host.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/panel_geometry.h"
#include "ui/panel/panel_tab.h"
#include "utils/clock.h"
#include "utils/config_manager.h"

class QLabel;
class QLineEdit;

namespace quarlo {

class ClipboardStack;
class CollectionsPanel;
class Database;
class FavoritesPanel;
class HistoryCopyPromotion;
class HistoryDeletions;
class HistoryListArea;
class HistoryMultiSelect;
class HistoryPinWriter;
class HistorySearchBar;
class ItemActions;
class ItemDetailDrawer;
class ItemServices;
class StoredItemBytes;
class OutsideClickFilter;
class PanelHeader;
class PanelWorkers;
class PanelToast;
class PanelTypingHold;
class PauseBanner;
class StackDrawer;
class TagsPanel;
class VirtualItemList;
class WelcomeBanner;
class NoticeBanner;
class WorkerPool;

class QuarloClipboardWindow : public QWidget, public ToastOwner, private HistoryPanelHost {
    Q_OBJECT

public:
    using PointerWatchFactory = std::function<std::unique_ptr<PointerWatch>()>;

    /// What the panel works with; each must outlive it.
    struct Services {
        ConfigManager& settings;
        /// The program's one Clipboard Stack.
        ClipboardStack& stack;
        /// The item views' services, with the entry's payload writer for copies.
        ItemServices& items;
        /// The store; without one the data operations do nothing.
        Database* db = nullptr;
        const Clock& clock = system_clock();
        /// Builds the contents when they are first needed (a showing or an action), not at
        /// construction: the entry's tray icon then does not wait for them.
        bool build_on_first_use = false;
    };
    /// How the entry point presents its on-demand windows; an unset one leaves its button
    /// doing nothing.
    struct OpenCallbacks {
        std::function<void()> settings;
        std::function<void()> donate;
        std::function<void()> help;
        /// The more menu's Exit, offered only without a tray icon.
        std::function<void()> exit;
    };

    static constexpr int DRAWER_FULL_WIDTH_UP_TO = 660;
    static constexpr int STACK_DRAWER_WIDTH = 390;
    static constexpr int DETAIL_DRAWER_WIDTH = 340;

    /// Builds the hidden panel with its remembered size and behaviour settings;
    /// `pointer_watches` gives the outside-click watch a fresh system watch at every show.
    /// With `build_on_first_use` only the settings are read here.
    explicit QuarloClipboardWindow(const Services& services, OpenCallbacks callbacks = {},
                                   PointerWatchFactory pointer_watches = create_pointer_watch,
                                   QWidget* parent = nullptr);
    ~QuarloClipboardWindow() override;

    /// A panel shown by any road has its contents.
    void setVisible(bool visible) override;

    /// Builds the contents when that has not happened yet.
    void ensure_built();
    /// Does ahead what the first showing needs, a step per turn of the event loop: the
    /// contents with their first page, the native window, and a first drawing off screen (its
    /// style sheets, fonts and row layouts), so that the first showing is as quick as a later
    /// one. Nothing once the panel has been shown.
    void prepare_first_show();
    bool built() const { return built_; }

    /// Hides the panel when it is visible, else shows it, holding the keys typed until it has
    /// the focus (the hotkey's road).
    void toggle();
    /// Sizes and places the panel (at the pointer the first time and while `open_at_cursor`
    /// is on, else where it was last hidden), shows it on top with the open tab at its newest
    /// row and its search field focused, and starts the outside-click watch. On a shown panel
    /// the whole sequence runs again.
    void show_window();
    /// Remembers the position, saves the size, stops the outside-click watch, hides, and
    /// empties the history search and closes the drawers.
    void hide_window();
    /// No tray icon (yet): the more menu, shown in every form, gains Exit.
    void run_without_tray();
    /// `text` shows in a banner under the header at the next opening, until dismissed.
    void show_notice_at_next_open(const QString& text);

    /// A window whose client area counts as inside the panel for outside clicks.
    void register_sibling_window(QWidget* window);
    /// The registered windows that still exist, in registration order.
    QList<QWidget*> sibling_windows() const;

    /// Each applies the flag even when storing it fails.
    void set_open_at_cursor(bool value);
    void set_close_after_copy(bool value);
    void set_promote_copied_to_top(bool value);
    void set_close_on_outside_click(bool value);
    /// Re-applies the window flags with or without stay-on-top; stores nothing (the caller
    /// stores `always_on_top`).
    void set_always_on_top(bool value);

    bool open_at_cursor() const { return open_at_cursor_; }
    bool close_after_copy() const { return close_after_copy_; }
    bool close_on_outside_click() const { return close_on_outside_click_; }
    bool promote_copied_to_top() const { return promote_copied_to_top_; }
    ClipboardStack& stack() const { return stack_; }

    /// A row the capture just stored: merged into the shown page when it belongs there,
    /// else counted; a hidden panel queries at its next showing.
    void notify_new_item(const Record& item);
    /// Rows the capture stored one after another, merged and drawn at once.
    void notify_new_items(const QList<Record>& items);
    /// Accepts the store's revision, counts and queries the history again.
    void refresh_items();
    /// The next live-refresh tick queries the history.
    void invalidate();
    /// After an import or a clean-up from the settings: the history and the open tab.
    void refresh_after_external_change();
    /// Forgets rows the store no longer holds (their page and list wait for the next query).
    void release_items(const QList<qint64>& ids);
    /// Clears every unpinned or every pinned history row on the history-write queue; false,
    /// with nothing started, while a clear runs or without a store (see HistoryClearing).
    bool clear_history_rows(HistoryClearKind kind, HistoryClearing::OnCleared on_cleared,
                            HistoryClearing::OnFailed on_failed);
    /// At exit, before the store closes: makes pending deletes final, writes what is queued
    /// (a clear that was asked for included) and stops the three pools.
    void shutdown_background_tasks();

    /// Starts one undoable delete of history rows, each with its index in the page.
    void begin_history_delete(const QList<PositionedRow>& rows);
    /// Ids of history rows being deleted; every page read leaves them out.
    const QSet<qint64>& history_pending_deletions() const;
    /// A history row was copied from the panel: it moves to the top when that is on.
    void on_card_copied(qint64 item_id);

    /// The pools other tabs read the store on; their pointers are null once shut down.
    PanelWorkers& workers() const { return *workers_; }
    HistoryMutationCoordinator& history_mutations() { return history_mutations_; }

    /// The copy notice ("notifications.copied" when `message` is empty) for 600 ms; with
    /// close-after-copy on, the panel hides 80 ms after it.
    void show_copy_toast(const QString& message = {});
    void show_toast_message(const QString& message, int duration_ms) override;
    /// Takes the grouping and density settings again and draws the history anew.
    void apply_appearance_settings();
    /// The Stack drawer's paste hotkey and its switch.
    void set_stack_hotkey(const QString& hotkey, bool enabled);
    const QString& stack_hotkey() const { return stack_hotkey_; }
    bool stack_hotkey_enabled() const { return stack_hotkey_enabled_; }
    /// Shows the pause banner exactly while capture is paused.
    void refresh_pause_banner();

    /// Runs the new-item dialog; after a Create the tabs show the new item and a notice says so.
    void open_new_item();

    void switch_tab(PanelTab tab);
    PanelTab active_tab() const { return active_tab_; }
    /// The open tab's search field (none on the Tags and Collections tabs) and list.
    QLineEdit* open_tab_search_field() const;
    VirtualItemList* open_tab_list() const;
    /// Enter in the search field: the current row is copied as a click copies it, once the
    /// list shows the result of what was typed.
    void copy_current_row();

    /// Makes `rows` the loaded history page and draws it for the search `text`: flat or in
    /// sections, as a gallery under the image chip, the empty state without rows.
    void render_history_page(const QList<Record>& rows, const QString& text);

    /// Writes the item with its stored formats to the clipboard; the copy notice when that
    /// worked, else a toast that says why it did not.
    void virtual_copy(const Record& item, EntityKind entity);
    /// Hands the item to the Stack; "stack.added" only when the Stack took it.
    void add_item_to_stack(const Record& item, EntityKind entity = EntityKind::History);
    /// The same for a dropped payload, read from the store.
    void add_stack_by_id(EntityKind entity, qint64 item_id);
    /// Runs the row's context menu at `global_pos` through the actions of its kind, deleted
    /// once the event loop turns after the menu closed.
    void virtual_context_menu(const Record& item, EntityKind entity, const QPoint& global_pos);
    /// Closes the Stack drawer and shows the item in the detail drawer.
    void show_item_details(const Record& item, EntityKind entity = EntityKind::History);
    void toggle_stack_drawer();
    /// Fixes each drawer's width and lays it against the right edge over the whole height.
    void position_drawers();
    void refresh_stack_badge();

    /// Reads the tags of the loaded rows of `entity` again (only those of `ids` when given)
    /// and updates their badges.
    void refresh_loaded_entity_tags(EntityKind entity, const std::optional<QList<qint64>>& ids);
    /// A tag was created, renamed, recoloured, merged or deleted.
    void on_tag_catalog_changed();
    /// The tags of those items changed.
    void on_tag_assignments_changed(EntityKind entity, const QList<qint64>& ids);

    /// The parts the tabs and the multi-select reach; they exist once the contents are built.
    PanelHeader* header() const { return header_; }
    PanelToast* toast() const { return toast_; }
    HistorySearchBar* search_bar() const { return search_bar_; }
    HistoryListArea* history_area() const { return history_area_; }
    StackDrawer* stack_drawer() const { return stack_drawer_; }
    FavoritesPanel* favorites_panel() const { return favorites_; }
    HistoryQueryPump* history_pump() const { return pump_; }
    const QList<Record>& history_page_items() const { return pump_->page_items(); }

    /// Logs the failed store call and tells the user in the toast, in a sentence of their own
    /// (failure_text).
    void report_store_error(const char* action, const std::exception& error);
    /// Logs a copy back to the clipboard that did not happen and says why in the toast.
    void report_copy_failure(const Record& item, EntityKind entity);

Q_SIGNALS:
    /// The user resumed capture from the panel; the tray shows the new state.
    void monitoring_resumed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The panel's rounded corners, drawn by its container.
    static constexpr int CORNER_RADIUS = 14;

    void build_contents();
    void build_ui();
    void build_stack_drawer();
    void restore_settings();
    void apply_window_flags(bool on_top);
    panel::SizeRules size_rules() const;
    void clamp_size();
    QPoint placement() const;
    void save_geometry();
    void store_flag(const QString& key, bool value);
    void apply_responsive_header();
    void update_history_count_label();
    void build_history_data();
    void wire_collections();
    bool history_shown() const override;
    bool history_tab_active() const override;
    void draw_history_page(const QList<Record>& rows, const QString& text) override;
    void history_count_changed() override;
    void history_tick() override;
    void on_monitoring_resumed();
    void clear_all_search_filters();
    void open_x();
    /// The actions behind a context menu, of the row's kind; their row lives as long as they do.
    ItemActions* make_item_actions(const Record& item, EntityKind entity);
    void on_item_edited(qint64 item_id);
    /// An item changed while the Tags tab is in front: it shows the stored rows again.
    void refresh_shown_tags();
    /// The keyboard focus to the open tab: its search field, or its list without one.
    void focus_open_tab();
    /// A result was drawn: an Enter that waited for it copies now.
    void on_result_shown();

    ConfigManager& settings_;
    ClipboardStack& stack_;
    ItemServices& items_;
    Database* db_;
    /// The bytes that the history's rows are read without.
    std::shared_ptr<StoredItemBytes> stored_bytes_;
    const Clock& clock_;
    OpenCallbacks open_callbacks_;
    OutsideClickFilter* outside_filter_ = nullptr;
    PanelTypingHold* typing_hold_ = nullptr;
    PanelHeader* header_ = nullptr;
    PauseBanner* pause_banner_ = nullptr;
    QLabel* clearing_banner_ = nullptr;
    HistorySearchBar* search_bar_ = nullptr;
    WelcomeBanner* welcome_banner_ = nullptr;
    NoticeBanner* notice_banner_ = nullptr;
    bool without_tray_ = false;
    QString pending_notice_;
    HistoryListArea* history_area_ = nullptr;
    HistoryMultiSelect* multi_select_ = nullptr;
    FavoritesPanel* favorites_ = nullptr;
    TagsPanel* tags_ = nullptr;
    CollectionsPanel* collections_ = nullptr;
    PanelToast* toast_ = nullptr;
    StackDrawer* stack_drawer_ = nullptr;
    ItemDetailDrawer* detail_drawer_ = nullptr;
    bool copy_awaits_result_ = false;
    QTimer geometry_save_timer_;

    bool open_at_cursor_ = false;
    bool close_after_copy_ = true;
    bool close_on_outside_click_ = false;
    bool promote_copied_to_top_ = false;
    bool opened_before_ = false;
    std::optional<QPoint> last_pos_;
    QList<QPointer<QWidget>> sibling_windows_;
    bool drag_active_ = false;
    QPoint drag_start_pos_;
    bool geometry_ready_ = false;
    bool built_ = false;

    PanelTab active_tab_ = PanelTab::History;
    std::unique_ptr<PanelWorkers> workers_;
    HistoryMutationCoordinator history_mutations_;
    HistoryQueryPump* pump_ = nullptr;
    HistoryDeletions* deletions_ = nullptr;
    HistoryPinWriter* pins_ = nullptr;
    HistoryCopyPromotion* promotion_ = nullptr;
    HistoryClearing* clearing_ = nullptr;
    QString stack_hotkey_;
    bool stack_hotkey_enabled_ = true;
};

}  // namespace quarlo
