#pragma once
// The running program: every long-lived object, created once in a fixed order, wired
// together, and taken down in a fixed order when the application quits.

#include "core/capture/pause_display_ticker.h"
#include "core/store/deletion_summary.h"
#include "core/store/record_keys.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QApplication;
class QWidget;

namespace quarlo {

class AppWindows;
class BackupManager;
class BrandIconManager;
class CleanupScheduler;
class ClipboardAccess;
class ClipboardKeeper;
class ClipboardMonitor;
class ClipboardStack;
class Clock;
class ConfigManager;
class Database;
class DatabaseRecoveryOffer;
class FolderCreationError;
class ForegroundWindow;
class HotkeyBackend;
class HotkeyManager;
class IdlePageRelease;
class InputSynth;
class ItemServices;
class NoteClipboard;
class PayloadWriter;
class ReminderCoordinator;
class ReminderPrompt;
class QuarloClipboardTray;
class QuarloClipboardWindow;
enum class HistoryClearKind;
class SessionEvents;
class SettingsWindow;
class SingleInstanceCoordinator;
class SourceAppDetector;
class StackHotkeys;
class StoreFailureNotices;
class SupportersStartupFetch;
class SubstringIndexFiller;
class UiBridge;
class UpdateManager;
class UpdatePrompt;
class VaultManager;
class WindowsEventBridge;
class WindowsShareService;

class AppShell : public QObject {
    Q_OBJECT

public:
    AppShell(QApplication& app, QStringList arguments);
    ~AppShell() override;

    /// Runs the start-up after the application object exists. An exit code when the run
    /// ends here (another copy runs, no tray, the database cannot be used), else nullopt.
    std::optional<int> start();
    /// Stops everything in order; runs once (connected to the application's aboutToQuit).
    void shutdown();
    /// Instead of `start` when the per-user folders could not be created: says so in the
    /// same message window as an unusable database, naming the folder; the exit code.
    int report_unusable_folder(const FolderCreationError& error);

private:
    void end_at_sudden_exit();
    /// The database, or a file beside it, cannot be used: a message window naming its folder
    /// and the reason; the exit code.
    int report_unusable_database(const std::exception& error);
    void install_translations();
    int quit_during_startup();
    static constexpr int TRAY_WAIT_MS = 5000;
    bool wait_for_tray();
    void announce_without_tray(const std::optional<QString>& hotkey);
    std::optional<int> open_database();
    void create_tray();
    void start_capture();
    void register_hotkeys();
    void show_balloon(const QString& text);

    void sync_pause_ui();
    void show_pause(const PauseState& state);
    void pause_monitoring(std::optional<int> minutes);
    void resume_monitoring();
    /// Starts clearing the unpinned rows; when that has ended, the compaction, the balloon,
    /// the log line and `done` with the number removed.
    void clear_history(std::function<void(int)> done = {});
    /// One clear at a time, on the panel's history-write queue: the tray entry and the
    /// settings window's buttons are off while it runs.
    void start_clear(HistoryClearKind kind, std::function<void(const DeletionSummary&)> on_cleared);
    void finish_interrupted_clear();
    void watch_for_damage();
    void on_store_failed(int kind, bool kept);
    void apply_recovery_after_shutdown();
    void set_clearing(bool running);
    void compact_after_delete(const DeletionSummary& summary);
    void on_new_clip(const Record& item);
    void on_session_locked();
    void on_cleanup_removed(const DeletionSummary& summary);
    void start_update_services();
    void refresh_supporters_cache_on_startup();

    /// The settings window, wired to the running program.
    std::unique_ptr<SettingsWindow> make_settings_window();
    void clear_pinned();
    bool on_hotkey_changed(const QString& hotkey);
    bool on_stack_hotkey_changed(const QString& hotkey, bool enabled);
    void apply_always_on_top(bool enabled);
    void request_restart(const QStringList& arguments);
    void start_replacement();
    /// Reset Everything: the next shutdown also wipes the user's data, then the program
    /// starts again with its own switches.
    void request_reset_everything();
    void reset_user_data_after_shutdown();

    QApplication& app_;
    QStringList arguments_;
    bool startup_launch_ = false;
    std::atomic<bool> shutting_down_{false};
    bool clearing_ = false;
    ConfigManager& settings_;
    const Clock& clock_;

    std::unique_ptr<SingleInstanceCoordinator> single_instance_;
    BrandIconManager* brand_icons_ = nullptr;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DatabaseRecoveryOffer> recovery_offer_;
    std::unique_ptr<StoreFailureNotices> store_failure_notices_;
    QTimer store_failure_timer_;
    /// The recovery chosen while the program ran ("restore" with the backup, or "fresh"),
    /// carried out once the store is closed.
    std::optional<std::pair<QString, QString>> recovery_choice_;
    std::unique_ptr<SubstringIndexFiller> substring_filler_;
    std::unique_ptr<BackupManager> backup_manager_;
    std::unique_ptr<VaultManager> vault_;
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<NoteClipboard> note_clipboard_;
    std::unique_ptr<PayloadWriter> payload_writer_;
    std::unique_ptr<WindowsShareService> share_service_;
    std::unique_ptr<ItemServices> item_services_;
    std::unique_ptr<ForegroundWindow> foreground_;
    std::unique_ptr<InputSynth> input_;
    std::unique_ptr<ClipboardStack> stack_;
    std::unique_ptr<QuarloClipboardWindow> main_window_;
    // After the panel it watches, so it goes first.
    std::unique_ptr<IdlePageRelease> idle_release_;
    std::unique_ptr<UiBridge> ui_bridge_;
    std::unique_ptr<QuarloClipboardTray> tray_;
    PauseDisplayTicker pause_display_{settings_, clock_,
                                      [this](const PauseState& state) { show_pause(state); }};
    std::unique_ptr<SourceAppDetector> detector_;
    // Before the monitor, which calls it until it is destroyed.
    std::unique_ptr<ClipboardKeeper> keeper_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::unique_ptr<SessionEvents> session_events_;
    std::unique_ptr<WindowsEventBridge> windows_events_;
    std::unique_ptr<HotkeyBackend> hotkey_backend_;
    std::unique_ptr<HotkeyManager> hotkey_manager_;
    std::unique_ptr<StackHotkeys> stack_hotkeys_;
    std::unique_ptr<CleanupScheduler> cleanup_scheduler_;
    std::unique_ptr<UpdateManager> update_manager_;
    std::unique_ptr<UpdatePrompt> update_prompt_;
    std::unique_ptr<SupportersStartupFetch> supporters_fetch_;
    std::unique_ptr<ReminderCoordinator> reminder_coordinator_;
    std::unique_ptr<ReminderPrompt> reminder_prompt_;
    std::unique_ptr<AppWindows> windows_;
    /// Reset Everything was confirmed; with the review flag read at that moment.
    std::optional<bool> reset_keeps_store_review_;
    /// The switches of the copy that replaces this one once shutdown is done.
    std::optional<QStringList> restart_arguments_;
};

}  // namespace quarlo
