#pragma once
// The program's one settings dialog: a sidebar with a search box and the page buttons beside
// a stack of scrollable pages, each built on its first showing. Pages write the settings at
// once (hotkeys only once registered) and reach live components only through the callbacks
// the entry point hands over. Closing hides it; the entry point keeps it for the whole run.

#include "core/store/data_transfer.h"
#include "core/tasks/background_task_runner.h"
#include "ui/settings/settings_callbacks.h"
#include "ui/settings/settings_page_context.h"
#include "ui/settings/settings_services.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QVBoxLayout;

namespace quarlo {

class Autostart;
class BoundedSpinBox;
class ConfigManager;
class SettingsPage;
class SupportersPage;
class Toggle;
class VaultWindow;

class SettingsWindow : public QDialog {
    Q_OBJECT

public:
    using Callbacks = SettingsCallbacks;
    using Services = SettingsServices;

    static constexpr int HISTORY_MAX_HOURS = 360;
    static constexpr int HISTORY_APPLY_DELAY_MS = 6000;
    static constexpr int PAGE_COUNT = 15;

    explicit SettingsWindow(Callbacks callbacks = {}, Services services = {}, QWidget* parent = nullptr);
    /// Shuts the tasks down (see shutdown_tasks).
    ~SettingsWindow() override;

    /// Opens a page by its id ("languages", "hotkey", ...), trimmed and case-folded; any
    /// other id opens the first page.
    void show_section(const QString& section);
    /// The page index of an id as show_section reads it; -1 when it names no page.
    static int section_index(const QString& section);
    /// The keys and defaults a page's reset writes; empty for a page without reset.
    static QVariantMap section_defaults(int index);
    /// Puts a page with defaults back to them and rebuilds it.
    void reset_section(int index);

    int current_section() const;
    bool section_built(int index) const;
    /// The widget holding a page's card, inside its scroll area.
    QWidget* section_page(int index) const;
    QScrollArea* section_scroll_area(int index) const;
    /// The sidebar button of a page.
    QPushButton* navigation_button(int index) const;
    QLineEdit* search_box() const { return search_; }
    QWidget* sidebar() const { return sidebar_; }

    BackgroundTaskRunner& task_runner() { return task_runner_; }
    /// Runs `job` on the task runner; `button` is disabled meanwhile. A failure reaches
    /// `on_failed` as the sentence for the user (failure_text), its technical text logged.
    /// False when refused.
    bool submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                        BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button = nullptr);
    /// At exit: stores a pending age-limit change, shuts the task runner down and ends a
    /// running supporters download, joining its thread. Later calls do nothing.
    void shutdown_tasks();

    bool capturing() const { return capturing_; }
    /// While a clear of the history runs, both clear buttons are off and ask nothing.
    void set_clearing(bool running);
    /// The Locked Notes window while the Locked Notes page has it open, else null.
    VaultWindow* vault_window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        QScrollArea* scroll = nullptr;
        QWidget* content = nullptr;
        QVBoxLayout* layout = nullptr;
        QPushButton* button = nullptr;
        bool built = false;
        std::unique_ptr<SettingsPage> page;
    };

    void build_frame();
    void rebuild_page(const SettingsPage& page);
    /// Takes a page's card away and builds it anew at the next turn of the event loop.
    void clear_page(int index);
    void apply_responsive_layout();
    void show_page(int index);
    void ensure_section_built(int index);
    QWidget* build_section(int index);
    void restyle_navigation();
    void filter_settings_navigation(const QString& text);
    void outline_match(QWidget* widget);
    void clear_outline();

    // Page services.
    Toggle* toggle_row(QBoxLayout* layout, const QString& label, const QString& key, bool fallback = false);
    void msg_info(const QString& title, const QString& text);
    void notify_data_changed();
    bool msg_confirm(const QString& title, const QString& text, bool danger = false);

    // Hotkey.
    QWidget* section_hotkey();
    void start_capture();
    void cancel_capture();
    void end_capture();
    void handle_capture_key(QKeyEvent* event);
    void show_hotkey_registration_failure();
    void reset_hotkey();
    void show_idle_hotkey();
    // Window.
    QWidget* section_window();
    void on_panel_toggle(const QString& key, bool state);
    void on_startup_toggle(Toggle* toggle, bool state);
    void set_appearance(const QString& key, const QString& value);
    // Clipboard Stack.
    QWidget* section_clipboard_stack();
    // History.
    QWidget* section_history();
    void on_auto_toggle(bool state);
    void on_slider_changed(int value);
    void schedule_cleanup_settings_apply(int hours, bool enabled);
    void apply_pending_cleanup_settings();
    void confirm_history_reset();
    /// As the History page's switch turned off.
    void turn_auto_delete_off();
    // Smart cleanup, File clipboard, Storage.
    QWidget* section_smart_cleanup();
    QWidget* section_file_clipboard();
    QWidget* section_storage();
    void run_cleanup_rule(QPushButton* button, const QString& label, const QString& content_type, int days);
    void clear_file_snapshots(QPushButton* button);
    void optimize_storage(QPushButton* button);
    void preview_quota_cleanup(QPushButton* button);
    void change_db_path();
    void reset_db_path();
    void open_data_folder(const QString& path);
    void show_pending_db_path(const QString& pending);
    void refresh_storage_stats_label();
    // Backup, Export.
    QWidget* section_backup();
    QWidget* section_export();
    void pick_backup_folder();
    void apply_backup_settings();
    void backup_now(QPushButton* button);
    void do_export(QPushButton* button, const QString& fmt);
    void do_import(QPushButton* button, const QString& fmt);
    void export_favorites(QPushButton* button);
    void import_favorites(QPushButton* button);
    void show_transfer_result(const QString& title, const QVariant& value);
    /// When the history limit or the age clean-up would take rows of the import: raise the
    /// limit (or turn the clean-up off) and import all (an empty fit), import what fits, or
    /// nothing (nullopt).
    std::optional<std::optional<HistoryImportFit>> ask_import_room(const QString& title,
                                                                   const HistoryImportPreview& preview);
    /// Stores the file's records; the clean-up's hold ends with it.
    void run_import(QPushButton* button, const QString& path, bool csv, const std::optional<HistoryImportFit>& fit);
    void hold_cleanup(bool hold);
    // Locked Notes, Privacy, Reset Everything.
    QWidget* section_vault();
    QWidget* section_privacy();
    void open_vault();
    void clear_all();
    void clear_pinned();
    void set_privacy_pattern(const QString& key, bool enabled);
    void add_last_source_app(QLineEdit* line_edit);
    void test_privacy_regex(const QString& text, const QString& rules_text, QLabel* result_label);
    void refresh_privacy_stats_label();
    void reset_privacy_stats();
    void reset_app();

    BackgroundTaskRunner task_runner_;
    SettingsPageContext context_;
    Callbacks& callbacks_;
    Services& services_;
    ConfigManager& settings_;
    std::unique_ptr<Autostart> own_autostart_;
    bool tasks_shut_down_ = false;

    // Remembered values.
    QString hotkey_;
    int age_hours_ = 24;
    bool auto_delete_ = true;
    int pending_hours_ = 24;
    bool pending_enabled_ = true;
    QTimer history_apply_timer_;
    bool open_at_cursor_ = false;
    bool close_after_copy_ = true;
    bool promote_copied_to_top_ = false;
    bool always_on_top_ = true;
    bool close_on_outside_click_ = false;
    bool startup_enabled_ = true;
    bool capturing_ = false;
    bool clearing_ = false;

    QWidget* sidebar_ = nullptr;
    QScrollArea* sidebar_scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<Page, PAGE_COUNT> pages_{};
    /// Each sidebar group's caption with the pages of its buttons.
    QList<std::pair<QLabel*, QList<int>>> group_captions_;
    QPointer<QWidget> outlined_;
    QString outlined_style_;
    QTimer outline_timer_;

    // Widgets later events reach; null until their page is built.
    QPointer<QLabel> hotkey_display_;
    QPointer<QPushButton> hotkey_button_;
    QPointer<QLabel> hotkey_status_;
    QPointer<Toggle> auto_delete_toggle_;
    QPointer<QSlider> age_slider_;
    QPointer<QLabel> age_caption_;
    QPointer<QPushButton> clear_history_button_;
    QPointer<QPushButton> clear_pinned_button_;
    QPointer<QLabel> storage_current_path_label_;
    QPointer<QLabel> storage_pending_title_;
    QPointer<QLabel> storage_pending_path_label_;
    QPointer<QLabel> storage_stats_label_;
    /// Only the newest statistics read fills the line.
    int storage_stats_generation_ = 0;
    QString backup_dir_path_;
    QPointer<QLabel> backup_dir_lbl_;
    QPointer<BoundedSpinBox> backup_hours_input_;
    QPointer<BoundedSpinBox> backup_keep_input_;
    QPointer<QLabel> privacy_stats_label_;
    QPointer<VaultWindow> vault_window_;

    SupportersPage* supporters_page_ = nullptr;
};

}  // namespace quarlo
