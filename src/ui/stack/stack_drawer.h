#pragma once
// The Clipboard Stack's drawer, laid over the main panel's right edge: a header, two tab
// buttons and two pages. The Stack page lists the queue and drives it with buttons, keyboard
// shortcuts and drag-and-drop reordering; the Profiles page keeps saved queues. The drawer
// never changes the queue itself: every action calls the Stack, and the page is rebuilt from
// the Stack when it announces a change (once per event-loop turn, and not while a hotkey
// paste is busy).

#include "core/store/record_keys.h"
#include "ui/stack/stack_row.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quarlo {

class ClipboardStack;
class ConfigManager;
class StackPreviewCache;
class StackProfilesPage;

class StackDrawer : public QFrame {
    Q_OBJECT

public:
    static constexpr int WIDTH = 390;
    /// Rebuilds wait in steps of this long while a hotkey paste is busy.
    static constexpr int BUSY_RETRY_MS = 90;

    /// Built hidden, on the Stack page. `stack` and `settings` must outlive the drawer; the
    /// Stack's store (when it has one) keeps the profiles. An empty hotkey means the default.
    StackDrawer(ClipboardStack& stack, ConfigManager& settings, QWidget* parent = nullptr,
                const QString& hotkey = QStringLiteral("ctrl+alt+space"),
                bool hotkey_enabled = true);
    ~StackDrawer() override;

    /// The paste-next hotkey as the badge shows it.
    void set_hotkey(const QString& hotkey, bool enabled);
    /// Rebuilds the Stack page now (after a running reorder drag has ended).
    void refresh();
    /// Rebuilds the profile cards from the store.
    void refresh_profiles();
    /// Waits for a running profile export or import; before the store closes.
    void shutdown_tasks();
    /// Saves `items` as a profile through the profile editor (no storage notice, the Stack
    /// untouched); the id created or updated, or none.
    std::optional<qint64> create_profile_from_items(const QList<Record>& items,
                                                    const QString& suggested_name = {});

    void show_stack_page();
    void show_profiles_page();
    bool showing_profiles() const;

    /// Stack positions of the shown rows, top to bottom.
    QList<qsizetype> shown_positions() const;
    /// How many times the Stack page was rebuilt.
    int rebuild_count() const { return rebuild_count_; }
    StackPreviewCache& preview_cache() const { return *previews_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build_header(QVBoxLayout* layout);
    QWidget* build_stack_page();
    QPushButton* tool_button(const QString& name, const QString& icon, const QString& tip_key);
    void install_shortcuts();
    void set_page(bool profiles);

    void on_stack_changed();
    void on_refresh_timer();
    void schedule_rebuild();
    void rebuild();
    void clear_rows();
    void show_list_message(QVBoxLayout* layout, const QString& text);
    void apply_enabling();
    void update_status();
    void update_badge();
    void scroll_to_active();
    void on_preview_ready(const QString& key);

    void toggle_lock();
    void toggle_completed();
    void remove_selected();
    void confirm_clear();
    void show_locked_message();
    void start_drag(StackRow* row);
    bool accepts(const QMimeData* mime) const;
    qsizetype drop_target(int y) const;

    ClipboardStack& stack_;
    ConfigManager& settings_;
    StackPreviewCache* previews_;
    QString hotkey_;
    bool hotkey_enabled_ = true;
    QList<StackRow*> rows_;
    std::optional<qsizetype> selected_;
    QTimer refresh_timer_;
    /// Coalesces the changes of one event-loop turn into one rebuild.
    QTimer turn_timer_;
    bool drag_running_ = false;
    bool rebuild_after_drag_ = false;
    bool locked_message_queued_ = false;
    bool badge_styled_ = false;
    int rebuild_count_ = 0;
    StackRow::Look look_;

    QPushButton* stack_tab_ = nullptr;
    QPushButton* profiles_tab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    StackProfilesPage* profiles_ = nullptr;

    QLabel* status_ = nullptr;
    QLabel* profile_line_ = nullptr;
    QLabel* badge_ = nullptr;
    QPushButton* lock_button_ = nullptr;
    QPushButton* completed_button_ = nullptr;
    QPushButton* undo_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* clear_ = nullptr;
};

}  // namespace quarlo
