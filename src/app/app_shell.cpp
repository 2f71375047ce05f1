#include "app/app_shell.h"

#include "app/app_windows.h"
#include "app/stack_hotkeys.h"
#include "app/database_recovery_offer.h"
#include "app/idle_page_release.h"
#include "app/quit_signals.h"
#include "app/store_failure_notices.h"
#include "app/sudden_exit_guard.h"
#include "app/ui_bridge.h"
#include "app/unusable_folder_message.h"
#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_keeper.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/capture/windows_event_bridge.h"
#include "core/input/hotkey_manager.h"
#include "core/notes/note_clipboard.h"
#include "core/notes/vault_manager.h"
#include "core/share/windows_share_service.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/backup_manager.h"
#include "core/store/cleanup_scheduler.h"
#include "core/store/database.h"
#include "core/store/database_health_gate.h"
#include "core/store/store_failure_kind.h"
#include "core/store/substring_index_filler.h"
#include "core/support/single_instance_coordinator.h"
#include "core/support/reminder_coordinator.h"
#include "core/support/startup_sync.h"
#include "core/uninstall/user_data_reset.h"
#include "core/updates/supporters_startup_fetch.h"
#include "core/updates/update_manager.h"
#include "platform/app_paths.h"
#include "platform/autostart.h"
#include "platform/clipboard_access.h"
#include "platform/desktop_notification.h"
#include "platform/desktop_opener.h"
#include "platform/foreground_window.h"
#include "platform/free_memory.h"
#include "platform/hotkey_backend.h"
#include "platform/input_synth.h"
#include "platform/process_launcher.h"
#include "platform/session_events.h"
#include "platform/store_review.h"
#include "ui/help/reminder_prompt.h"
#include "ui/help/update_prompt.h"
#include "ui/items/item_services.h"
#include "ui/kit/brand_icon_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/deferred_file_icon.h"
#include "ui/kit/direction_alignment.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/rounded_tooltip_filter.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_focus.h"
#include "ui/kit/window_geometry.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/notes/vault_window.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/recovery/database_recovery_dialog.h"
#include "ui/settings/settings_window.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/bidi_text.h"
#include "utils/build_endpoints.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/file_ownership.h"
#include "utils/folder_creation_error.h"
#include "utils/foreign_file_error.h"
#include "utils/hotkey_text.h"
#include "utils/paths.h"
#include "utils/private_files.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QUrl>


Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace quarlo {
namespace {

const QString TITLE = QString::fromUtf8(APP_NAME);
// After the start, when the tray icon is up: the panel's preparation does not delay it.
constexpr int PANEL_PREPARE_DELAY_MS = 400;

// The database with its companions and the safety copies beside it, wherever `db_path` put
// them, readable by this user alone.
void make_database_private(const QString& db_path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        make_file_private(db_path + QLatin1String(suffix));
    make_tree_private(QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("recovery")));
}

}  // namespace

AppShell::AppShell(QApplication& app, QStringList arguments)
    : app_(app), arguments_(std::move(arguments)), settings_(cfg()), clock_(system_clock()) {}

// Everything shutdown() stops is built after the database opened: an early exit (a second
// copy, no tray, a refused or failed start) has nothing to stop and logs no shutdown.
AppShell::~AppShell() {
    if (db_)
        shutdown();
}

std::optional<int> AppShell::start() {
    startup_launch_ = arguments_.contains(QStringLiteral("--startup"));

    // One copy per user and data folder: a second copy on the same folder would share its
    // database, while a copy on another folder (APPDATA pointed elsewhere) is a separate one.
    // The lock lies in the private per-user folder and the socket in the private runtime
    // folder, where no other user can take them.
    const QByteArray folder = QCryptographicHash::hash(paths::app_dir().toUtf8(), QCryptographicHash::Sha256);
    const QString runtime = app_paths().private_temp_root();
    const QString socket = runtime.isEmpty()
                               ? QString()
                               : runtime + QLatin1Char('/') + QString::fromLatin1(APP_TECH_ID) + QLatin1Char('-') +
                                     QString::fromLatin1(folder.toHex().left(12));
    single_instance_ = std::make_unique<SingleInstanceCoordinator>(
        paths::app_dir() + QStringLiteral("/instance.lock"), socket, nullptr, quitting);
    if (!single_instance_->acquire())
        return 0;

    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::PlaceholderText, QColor(palette::TEXT_DIM));
    QApplication::setPalette(palette);
    app_.setStyleSheet(styles::tooltip_style());
    install_rounded_tooltips(&app_);
    install_window_geometry_manager(&app_, settings_);

    const QString stack_hotkey = setting_hotkey(settings_, keys::STACK_HOTKEY, DEFAULT_STACK_HOTKEY);
    if (stack_hotkey == QLatin1String(LEGACY_STACK_HOTKEY) &&
        settings_.set(keys::STACK_HOTKEY, QString::fromLatin1(DEFAULT_STACK_HOTKEY)))
        qCInfo(lcMain, "Clipboard Stack hotkey migrated: %s -> %s", LEGACY_STACK_HOTKEY, DEFAULT_STACK_HOTKEY);

    QApplication::setApplicationVersion(QString::fromLatin1(APP_VERSION));
    // The brand icon takes its place a few steps on, before any window shows.
    QApplication::setWindowIcon(deferred_file_icon(paths::icon_window()));

    try {
        const std::unique_ptr<Autostart> autostart = create_autostart();
        StartupSync(*autostart, settings_).apply_startup_preference(paths::is_frozen());
    } catch (const std::exception& e) {
        qCWarning(lcMain, "Startup preference sync failed: %s", e.what());
    }

    install_translations();
    qCInfo(lcMain, "Locale: %s", qUtf8Printable(i18n::current_language()));

    brand_icons_ = new BrandIconManager(&app_);

    // A desktop without a tray host (GNOME without an extension, a bare window manager) runs
    // the program too: the hotkey and a second start open the panel, whose menu then holds
    // Settings, Help and Exit, and the icon docks once a tray host starts.
    const bool tray = wait_for_tray();
    if (quit_requested())
        return quit_during_startup();
    if (!tray)
        qCWarning(lcMain, "No system tray is available: running without the tray icon until a tray host starts.");

    make_database_private(get_db_path());
    bool database_usable = false;
    try {
        database_usable = run_database_health_gate(get_db_path(), settings_, clock_, choose_database_recovery);
    } catch (const ForeignFileError& e) {
        return report_unusable_database(e);
    }
    if (quit_requested())
        return quit_during_startup();
    if (!database_usable)
        return DATABASE_RECOVERY_EXIT_CODE;
    settings_.set(keys::LAST_CLEAN_SHUTDOWN, false);
    if (std::optional<int> code = open_database())
        return code;
    watch_for_damage();
    backup_manager_ = std::make_unique<BackupManager>(db_->path(), settings_, clock_);
    backup_manager_->start();
    qCInfo(lcMain, "Backup manager started.");
    vault_ = std::make_unique<VaultManager>(*db_, settings_);

    clipboard_ = create_clipboard_access();
    note_clipboard_ = std::make_unique<NoteClipboard>(*clipboard_, self_copy_guard());
    payload_writer_ = std::make_unique<PayloadWriter>(*clipboard_, self_copy_guard(), app_paths());
    // Restored files that runs ended by a crash left behind.
    payload_writer_->restored().sweep_leftovers();
    share_service_ = std::make_unique<WindowsShareService>();
    item_services_ = std::make_unique<ItemServices>(*payload_writer_, *clipboard_, app_paths(), settings_,
                                                    *share_service_);
    // Temporary images that earlier runs left behind, before the event loop runs.
    item_services_->temp_pngs().cleanup_stale_temp_pngs();
    foreground_ = create_foreground_window();
    input_ = create_input_synth();
    stack_ = std::make_unique<ClipboardStack>(
        db_.get(), ClipboardStack::Services{*payload_writer_, *clipboard_, *foreground_, *input_, app_paths(), settings_});
    QuarloClipboardWindow::OpenCallbacks panel_opens;
    panel_opens.settings = [this] { windows_->open_settings(); };
    panel_opens.help = [this] { windows_->open_help(); };
    panel_opens.donate = [this] { windows_->open_donate(); };
    panel_opens.exit = [] { end_event_loop(); };
    // Its contents are built once the tray icon is up (or at an earlier showing): the tray icon
    // does not wait for them.
    main_window_ = std::make_unique<QuarloClipboardWindow>(
        QuarloClipboardWindow::Services{settings_, *stack_, *item_services_, db_.get(), clock_, true},
        std::move(panel_opens));
    connect(single_instance_.get(), &SingleInstanceCoordinator::activation_requested,
            main_window_.get(), &QuarloClipboardWindow::show_window);
    windows_ = std::make_unique<AppWindows>(
        settings_, *clipboard_, *main_window_, [this] { return make_settings_window(); }, shutting_down_);

    ui_bridge_ = std::make_unique<UiBridge>();
    connect(ui_bridge_.get(), &UiBridge::new_clips, main_window_.get(),
            &QuarloClipboardWindow::notify_new_items);
    connect(ui_bridge_.get(), &UiBridge::panel_toggle, main_window_.get(),
            &QuarloClipboardWindow::toggle);
    connect(ui_bridge_.get(), &UiBridge::store_failed, this, &AppShell::on_store_failed, Qt::QueuedConnection);

    create_tray();
    start_update_services();
    // Once the tray icon is up, the panel is made ready in idle time: the first hotkey then
    // shows it as quickly as every later one.
    QTimer::singleShot(PANEL_PREPARE_DELAY_MS, main_window_.get(), &QuarloClipboardWindow::prepare_first_show);
    QTimer::singleShot(800, windows_.get(), &AppWindows::prewarm_help);
    // What the start and those builds went through is given back once the program idles in
    // the tray, and again after each closing of the panel.
    idle_release_ = std::make_unique<IdlePageRelease>(*main_window_, [] {
        return_free_memory();
        release_file_pages();
    });
    idle_release_->start();
    reminder_coordinator_ = std::make_unique<ReminderCoordinator>(settings_, clock_, store_review_available());
    reminder_prompt_ = std::make_unique<ReminderPrompt>(main_window_.get(), *reminder_coordinator_, quitting);
    connect(ui_bridge_.get(), &UiBridge::donate_reminder, reminder_prompt_.get(),
            &ReminderPrompt::show_donate_reminder, Qt::QueuedConnection);
    start_capture();
    register_hotkeys();
    connect(stack_.get(), &ClipboardStack::paste_failed, this,
            [this] { show_balloon(i18n::get(QStringLiteral("stack.paste_failed"))); });
    connect(stack_.get(), &ClipboardStack::hotkey_found_empty, this, [this] {
        show_balloon(i18n::get(QStringLiteral("stack.empty")) + QLatin1Char(' ') +
                     i18n::get(QStringLiteral("stack.empty_hint")));
    });
    tray_->set_on_clear([this](QuarloClipboardTray::ClearDone done) { clear_history(std::move(done)); });
    finish_interrupted_clear();
    cleanup_scheduler_ = std::make_unique<CleanupScheduler>(
        *db_, [this](const DeletionSummary& summary) { on_cleanup_removed(summary); },
        CleanupScheduler::DEFAULT_CLEANUP_INTERVAL_MS, settings_);
    cleanup_scheduler_->start();
    // The opening left the full-text index unchecked, so that the tray icon does not wait for
    // a read of the whole index.
    QTimer::singleShot(0, cleanup_scheduler_.get(), &CleanupScheduler::check_index_now);

    const std::optional<QString> hotkey = hotkey_manager_->current_hotkey();
    if (hotkey)
        qCInfo(lcMain, "%s running. Press %s to open.", APP_NAME, qUtf8Printable(hotkey->toUpper()));
    else
        qCInfo(lcMain, "%s running without a global open-panel hotkey.", APP_NAME);
    // A hotkey that another program holds is said even at a login start: nothing else would.
    if (!tray)
        announce_without_tray(hotkey);
    else if (!startup_launch_ || !hotkey)
        show_balloon(QuarloClipboardTray::start_message(
            hotkey, setting_hotkey(settings_, keys::HOTKEY, DEFAULT_HOTKEY)));
    const bool first_run = setting_bool(settings_, keys::FIRST_RUN, defaults::FIRST_RUN);
    if (arguments_.contains(QString::fromLatin1(SHOW_LANGUAGE_SETTINGS_ARGUMENT))) {
        windows_->open_settings(QStringLiteral("languages"));
    } else if (arguments_.contains(QStringLiteral("--show-window")) || (first_run && !startup_launch_)) {
        QTimer::singleShot(2000, main_window_.get(), &QuarloClipboardWindow::show_window);
        qCInfo(lcMain, "Startup window open requested - window will open automatically.");
    }
    arm_sudden_exit_guard([this] { end_at_sudden_exit(); });
    return std::nullopt;
}

// An exit() from outside the event loop, as Qt's X11 plugin calls when the X server goes:
// what writes the store stops and the store closes; the clean-shutdown flag stays unset, so
// the next start checks the store.
void AppShell::end_at_sudden_exit() {
    qCWarning(lcMain, "Ending at once: the program was told to exit outside its event loop "
                      "(the connection to the X server is lost).");
    if (single_instance_)
        single_instance_->mark_quitting();
    if (backup_manager_)
        backup_manager_->stop();
    if (cleanup_scheduler_)
        cleanup_scheduler_->stop();
    if (keeper_)
        keeper_->stop();
    if (monitor_)
        monitor_->stop();
    if (db_)
        db_->close();
    qCInfo(lcMain, "Database closed after the lost connection.");
}

int AppShell::report_unusable_folder(const FolderCreationError& error) {
    install_translations();
    // Said in the user's language, now that it is loaded.
    const QString reason = owned_by_other_user(error.folder())
                               ? QString::fromUtf8(ForeignFileError(error.folder()).what())
                               : error.reason();
    dialogs::message(nullptr, TITLE, unusable_folder_message(error.folder(), reason));
    return 1;
}

int AppShell::report_unusable_database(const std::exception& error) {
    const QString path = get_db_path();
    qCCritical(lcMain, "Database could not be opened: %s (%s)", qUtf8Printable(path), error.what());
    dialogs::message(nullptr, TITLE,
                     unusable_folder_message(QFileInfo(path).absolutePath(), QString::fromUtf8(error.what())));
    return 2;
}

void AppShell::install_translations() {
    i18n::init(paths::locale_dir(), settings_);
    qt_i18n::install();
    QApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    direction_alignment::install();
}

// SIGTERM or SIGINT came before the event loop: the run ends here as Exit would end it.
int AppShell::quit_during_startup() {
    qCInfo(lcMain, "Quit requested during start-up.");
    return 0;
}

// A login autostart can come before the desktop's tray host. False also when a quit signal
// came meanwhile.
bool AppShell::wait_for_tray() {
    QElapsedTimer waited;
    waited.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (quit_requested() || waited.elapsed() >= TRAY_WAIT_MS)
            return false;
        QThread::msleep(250);
        QCoreApplication::processEvents();
    }
    return true;
}

// Without the icon and its balloons the user is told once how to reach the program: by the
// desktop's notifications where a service answers, else in a banner at the panel's next
// opening.
void AppShell::announce_without_tray(const std::optional<QString>& hotkey) {
    main_window_->run_without_tray();
    const QString text = hotkey ? i18n::get(QStringLiteral("notifications.no_tray"),
                                            {{QStringLiteral("hotkey"), hotkey->toUpper()}})
                                : i18n::get(QStringLiteral("notifications.no_tray_no_hotkey"));
    send_desktop_notification(TITLE, text, this, [this, text](bool shown) {
        if (!shown && main_window_)
            main_window_->show_notice_at_next_open(text);
    });
}

std::optional<int> AppShell::open_database() {
    const QString path = get_db_path();
    for (bool checked = false;; checked = true) {
        try {
            db_ = std::make_unique<Database>(path, settings_, clock_);
            db_->init_db();
            substring_filler_ = std::make_unique<SubstringIndexFiller>(*db_);
            break;
        } catch (const std::exception& e) {
            db_.reset();
            if (checked || store_failure_kind(e) != StoreFailureKind::Damaged)
                return report_unusable_database(e);
            // Damage the start did not check for (the last run ended cleanly): the check runs
            // now, with the recovery it offers, and the file is opened once more.
            qCWarning(lcMain, "The database is damaged: %s", e.what());
            settings_.remove(keys::DATABASE_LAST_HEALTH_CHECK);
            try {
                if (!run_database_health_gate(path, settings_, clock_, choose_database_recovery))
                    return DATABASE_RECOVERY_EXIT_CODE;
            } catch (const ForeignFileError& foreign) {
                return report_unusable_database(foreign);
            }
        }
    }
    qCInfo(lcMain, "DB ready: %s", qUtf8Printable(path));
    return std::nullopt;
}

void AppShell::create_tray() {
    QuarloClipboardTray::Callbacks callbacks;
    callbacks.on_open = [this] {
        QTimer::singleShot(0, main_window_.get(), &QuarloClipboardWindow::show_window);
    };
    callbacks.on_settings = [this] { windows_->open_settings(); };
    callbacks.on_new_item = [this] {
        QTimer::singleShot(0, main_window_.get(), &QuarloClipboardWindow::open_new_item);
    };
    callbacks.on_help = [this] { windows_->open_help(); };
    callbacks.on_donate = [this] { windows_->open_donate(); };
    callbacks.on_pause = [this](std::optional<int> minutes) { pause_monitoring(minutes); };
    callbacks.on_resume = [this] { resume_monitoring(); };
    // quit() would first ask the windows to close, and the panel refuses.
    callbacks.on_exit = [] { end_event_loop(); };
    tray_ = std::make_unique<QuarloClipboardTray>(std::move(callbacks), settings_, clock_);
    connect(brand_icons_, &BrandIconManager::changed, tray_.get(), &QuarloClipboardTray::set_base_icon);
    tray_->set_base_icon(brand_icons_->current_icon());
    connect(main_window_.get(), &QuarloClipboardWindow::monitoring_resumed, this, &AppShell::sync_pause_ui);
    tray_->show();
    sync_pause_ui();
}

void AppShell::start_capture() {
    detector_ = std::make_unique<SourceAppDetector>(*foreground_);
    monitor_ = std::make_unique<ClipboardMonitor>(
        ClipboardMonitor::Services{*db_, *clipboard_, self_copy_guard(), *detector_, settings_, clock_},
        [this](const Record& item) { on_new_clip(item); });
    monitor_->set_store_failure_callback([this](const ClipboardMonitor::StoreFailure& failure) {
        if (!shutting_down_)
            Q_EMIT ui_bridge_->store_failed(int(failure.kind), failure.kept);
    });
    keeper_ = std::make_unique<ClipboardKeeper>(*clipboard_, *db_, *payload_writer_);
    monitor_->set_capture_callback(keeper_->capture_callback());
    monitor_->start();

    session_events_ = create_session_events();
    windows_events_ = std::make_unique<WindowsEventBridge>(*clipboard_, *session_events_);
    connect(windows_events_.get(), &WindowsEventBridge::clipboard_changed, this,
            [this] { monitor_->notify_clipboard_changed(); });
    connect(windows_events_.get(), &WindowsEventBridge::theme_changed, brand_icons_,
            [this] { brand_icons_->refresh(true); });
    connect(windows_events_.get(), &WindowsEventBridge::session_locked, this, &AppShell::on_session_locked);
    monitor_->set_native_events_active(windows_events_->start());
}

void AppShell::register_hotkeys() {
    hotkey_backend_ = create_hotkey_backend();
    hotkey_manager_ = std::make_unique<HotkeyManager>(*hotkey_backend_, PANEL_HOTKEY_ID);
    const QString configured = setting_hotkey(settings_, keys::HOTKEY, DEFAULT_HOTKEY);
    const std::optional<QString> registered = register_saved_hotkey(
        *hotkey_manager_, configured, [this] { Q_EMIT ui_bridge_->panel_toggle(); });
    if (!registered) {
        qCWarning(lcMain, "Configured hotkey could not be registered: %s", qUtf8Printable(configured));
    } else {
        qCInfo(lcMain, "Hotkey registered: %s", qUtf8Printable(*registered));
        if (*registered != configured)
            qCInfo(lcMain, "Configured hotkey unavailable; using the default for this session.");
    }
    stack_hotkeys_ = std::make_unique<StackHotkeys>(*hotkey_backend_, settings_, *stack_, *foreground_);
    stack_hotkeys_->register_saved();
}

// The first check and the supporters download both wait for the first turn of the event loop.
void AppShell::start_update_services() {
    update_manager_ = std::make_unique<UpdateManager>();
    update_prompt_ = std::make_unique<UpdatePrompt>(
        main_window_.get(), [this](const QString& version) { update_manager_->skip_version(version); });
    connect(update_manager_.get(), &UpdateManager::update_available, update_prompt_.get(),
            &UpdatePrompt::on_update_available, Qt::QueuedConnection);
    update_manager_->start();
    supporters_fetch_ = std::make_unique<SupportersStartupFetch>();
    QTimer::singleShot(0, this, &AppShell::refresh_supporters_cache_on_startup);
}

void AppShell::refresh_supporters_cache_on_startup() {
    if (!shutting_down_ && supporters_fetch_)
        supporters_fetch_->start();
}

void AppShell::show_balloon(const QString& text) {
    tray_->show_message(TITLE, text, QSystemTrayIcon::Information, 3000);
}

void AppShell::sync_pause_ui() {
    pause_display_.sync();
}

void AppShell::show_pause(const PauseState& state) {
    tray_->set_monitoring_paused(state.paused, format_pause_until_local(state.until));
    main_window_->refresh_pause_banner();
}

void AppShell::pause_monitoring(std::optional<int> minutes) {
    pause_clipboard(settings_, clock_, minutes,
                    minutes ? QString::number(*minutes) + QLatin1Char('m') : QStringLiteral("sensitive"));
    sync_pause_ui();
    show_balloon(minutes ? i18n::get(QStringLiteral("tray.paused_for"),
                                     {{QStringLiteral("count"), *minutes},
                                      {QStringLiteral("minutes"), *minutes}})
                         : i18n::get(QStringLiteral("tray.paused_indefinitely")));
}

void AppShell::resume_monitoring() {
    resume_clipboard(settings_);
    sync_pause_ui();
    show_balloon(i18n::get(QStringLiteral("tray.monitoring_resumed")));
}

void AppShell::clear_pinned() {
    start_clear(HistoryClearKind::Pinned, [](const DeletionSummary& summary) {
        qCInfo(lcMain, "Pinned items cleared - %lld item(s).", static_cast<long long>(summary.count));
    });
}

void AppShell::clear_history(std::function<void(int)> done) {
    start_clear(HistoryClearKind::Unpinned, [this, done = std::move(done)](const DeletionSummary& summary) {
        show_balloon(i18n::get(QStringLiteral("notifications.history_cleared")));
        qCInfo(lcMain, "History cleared - %lld item(s).", static_cast<long long>(summary.count));
        if (done)
            done(int(summary.count));
    });
}

// At 100 000 rows the delete takes seconds: it runs on the panel's history-write queue,
// and the panel has let go of the removed rows and asked for the history again by the time
// `on_cleared` runs.
void AppShell::start_clear(HistoryClearKind kind, std::function<void(const DeletionSummary&)> on_cleared) {
    if (shutting_down_ || clearing_) {
        qCDebug(lcMain, "Clear skipped: %s", clearing_ ? "a clear is running" : "shutting down");
        return;
    }
    set_clearing(true);
    const bool started = main_window_->clear_history_rows(
        kind,
        [this, on_cleared = std::move(on_cleared)](const DeletionSummary& summary) {
            set_clearing(false);
            compact_after_delete(summary);
            on_cleared(summary);
        },
        [this](const QString& error) {
            set_clearing(false);
            qCCritical(lcMain, "Clearing the history failed: %s", qUtf8Printable(error));
            show_balloon(i18n::get(QStringLiteral("notifications.clear_failed")));
        });
    if (!started) {
        set_clearing(false);
        qCCritical(lcMain, "Clearing the history failed: %s", "the store is not available");
        show_balloon(i18n::get(QStringLiteral("notifications.clear_failed")));
    }
}

// A clear that an earlier run was killed in is finished first: the rows it had not reached
// go too, and copies made since stay.
void AppShell::finish_interrupted_clear() {
    try {
        if (!db_->recorded_history_clear())
            return;
    } catch (const std::exception& e) {
        qCWarning(lcMain, "An interrupted clear could not be looked for: %s", e.what());
        return;
    }
    qCInfo(lcMain, "Finishing a clear that an earlier run did not end.");
    start_clear(HistoryClearKind::Interrupted, [](const DeletionSummary& summary) {
        qCInfo(lcMain, "Interrupted clear finished - %lld item(s).", static_cast<long long>(summary.count));
    });
}

// Damage met by any operation is checked at once and, when the file fails the check, the
// recovery is offered; capture holds what it read meanwhile.
void AppShell::watch_for_damage() {
    recovery_offer_ = std::make_unique<DatabaseRecoveryOffer>(
        db_->path(), settings_, clock_, [this](const QString& folder, const QString& backup) {
            // Above the panel, which stays on top.
            if (main_window_)
                main_window_->hide_window();
            return choose_database_recovery(folder, backup);
        });
    db_->set_damage_handler([offer = recovery_offer_.get()](const QString& error) { offer->report_damage(error); });
    connect(recovery_offer_.get(), &DatabaseRecoveryOffer::capture_may_resume, this, [this] {
        if (monitor_)
            monitor_->resume_after_recovery();
    });
    connect(recovery_offer_.get(), &DatabaseRecoveryOffer::recovery_chosen, this,
            [this](const QString& action, const QString& backup) {
                recovery_choice_ = std::pair(action, backup);
                request_restart(arguments_);
            });
    connect(recovery_offer_.get(), &DatabaseRecoveryOffer::exit_chosen, this, [] { end_event_loop(); });
    store_failure_notices_ = std::make_unique<StoreFailureNotices>(clock_);
    store_failure_timer_.setSingleShot(true);
    connect(&store_failure_timer_, &QTimer::timeout, this, [this] {
        if (const std::optional<QString> notice = store_failure_notices_->take_due())
            show_balloon(*notice);
    });
}

// Every copy lost is told, at most once a minute; one kept for after a recovery is not lost.
void AppShell::on_store_failed(int kind, bool kept) {
    if (shutting_down_ || kept)
        return;
    if (const std::optional<QString> notice = store_failure_notices_->count(StoreFailureKind(kind)))
        show_balloon(*notice);
    else if (const std::optional<qint64> wait = store_failure_notices_->due_in(); wait && !store_failure_timer_.isActive())
        store_failure_timer_.start(int(*wait));
}

// With the store closed: the recovery the user chose while the program ran, then the copy
// that capture held for it, written into the recovered file.
void AppShell::apply_recovery_after_shutdown() {
    const auto [action, backup] = *recovery_choice_;
    try {
        DatabaseRecoveryOffer::apply(db_->path(), action, backup);
        db_->init_db();
        if (monitor_ && monitor_->write_held_now())
            qCInfo(lcMain, "The copy held during the recovery was stored.");
        db_->close();
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Database recovery failed: %s", e.what());
    }
}

void AppShell::set_clearing(bool running) {
    clearing_ = running;
    tray_->set_clear_enabled(!running);
    if (SettingsWindow* settings = windows_ ? windows_->settings_window() : nullptr)
        settings->set_clearing(running);
}

void AppShell::compact_after_delete(const DeletionSummary& summary) {
    cleanup_scheduler_->compact_now(summary.blob_bytes >= CleanupScheduler::VACUUM_THRESHOLD_BYTES);
}

void AppShell::on_cleanup_removed(const DeletionSummary& summary) {
    main_window_->release_items(summary.item_ids);
    if (main_window_->isVisible())
        main_window_->refresh_items();
    else
        main_window_->invalidate();
    show_balloon(i18n::get(QStringLiteral("notifications.auto_cleanup_removed"),
                           {{QStringLiteral("count"), summary.count}}));
}

void AppShell::on_new_clip(const Record& item) {
    if (shutting_down_)
        return;
    // Never the text itself: copies include passwords, and the log is a plain file.
    qCDebug(lcMain, "New clip [%s] size=%lld source='%s'",
            qUtf8Printable(item.value(record::CONTENT_TYPE).toString()),
            static_cast<long long>(record::size_bytes(item)),
            qUtf8Printable(item.value(record::SOURCE_APP).toString()));
    ui_bridge_->post_new_clip(item);
    try {
        bool first_offer = false;
        const std::optional<QString> due = reminder_coordinator_->record_external_copy(std::nullopt, &first_offer);
        if (due == QLatin1String(REMINDER_DONATE)) {
            // Every copy offers a waiting reminder again; the line is written once for it.
            if (first_offer)
                qCInfo(lcMain, "Donate reminder threshold reached.");
            Q_EMIT ui_bridge_->donate_reminder();
        }
    } catch (const std::exception& e) {
        qCDebug(lcMain, "Reminder coordinator skipped: %s", e.what());
    }
}

void AppShell::on_session_locked() {
    // The notes first: an open Locked Notes window closes on the engine's lock.
    if (vault_ && setting_bool(settings_, keys::LOCK_VAULT_ON_WINDOWS_LOCK, defaults::LOCK_VAULT_ON_WINDOWS_LOCK)) {
        vault_->lock();
        SettingsWindow* settings = windows_->settings_window();
        if (settings && settings->vault_window())
            settings->vault_window()->close();
    }
    if (!setting_bool(settings_, keys::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK, defaults::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK))
        return;
    try {
        self_copy_guard().suppress_clipboard_write(*clipboard_, QStringLiteral("windows-session-lock"),
                                                   std::nullopt, [this] {
                                                       clipboard_->write(std::make_unique<QMimeData>());
                                                   });
        qCInfo(lcMain, "Clipboard cleared for the session lock.");
    } catch (const std::exception&) {
        // The lock goes on whatever the clipboard does.
    }
}

void AppShell::shutdown() {
    if (shutting_down_.exchange(true))
        return;
    disarm_sudden_exit_guard();
    // A start from now on waits for this copy to end, rather than handing it "activate".
    if (single_instance_)
        single_instance_->mark_quitting();
    qCInfo(lcMain, "Shutting down…");
    // An open reminder ends unmarked: it is offered again at the next start.
    ReminderPrompt::reject_open_reminders();
    pause_display_.stop();
    // Both downloads are cut off and their threads joined before the settings and the data
    // folder they use can go; the exit never waits for the network.
    if (update_prompt_)
        update_prompt_->close();
    if (update_manager_)
        update_manager_->shutdown();
    if (supporters_fetch_)
        supporters_fetch_->stop();
    if (backup_manager_)
        backup_manager_->stop();
    if (cleanup_scheduler_)
        cleanup_scheduler_->stop();
    if (hotkey_manager_)
        hotkey_manager_->unregister();
    if (stack_hotkeys_)
        stack_hotkeys_->unregister();
    if (windows_events_)
        windows_events_->stop();
    // Nothing is served again from here on, and a program handing its clipboard over is
    // answered at once.
    if (keeper_)
        keeper_->stop();
    if (monitor_)
        monitor_->stop();
    if (windows_ && windows_->settings_window())
        windows_->settings_window()->shutdown_tasks();
    // A PIN change on the key thread writes the store.
    if (vault_)
        vault_->shutdown();
    // Pending deletes and pins are written before the store closes.
    if (main_window_)
        main_window_->shutdown_background_tasks();
    // Before Qt hands our clipboard content to the desktop's clipboard manager at exit.
    if (note_clipboard_)
        note_clipboard_->clear_pending_now();
    // Saves the session and waits for it, before the store closes.
    if (stack_) {
        if (reset_keeps_store_review_) {
            stack_->set_locked(false);
            stack_->clear();
        }
        stack_->shutdown();
    }
    if (item_services_)
        item_services_->shutdown();
    const bool had_database = bool(db_);
    if (db_ && reset_keeps_store_review_) {
        try {
            db_->clear_all_user_data();
        } catch (const std::exception& e) {
            qCWarning(lcMain, "DB wipe failed: %s", e.what());
        }
    }
    substring_filler_.reset();
    if (recovery_offer_) {
        db_->set_damage_handler({});
        recovery_offer_->shutdown();
    }
    if (db_)
        db_->close();
    if (db_ && recovery_choice_)
        apply_recovery_after_shutdown();
    if (reset_keeps_store_review_) {
        // Windows remember their sizes when they hide: they do so now, before the settings go.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        reset_user_data_after_shutdown();
    }
    else if (had_database)
        settings_.set(keys::LAST_CLEAN_SHUTDOWN, true);
    if (tray_)
        tray_->hide();
    qCInfo(lcMain, "Shutdown complete.");
    start_replacement();
}

// Last of all: the replacement finds this copy quitting and waits until it has ended, so the
// hotkeys are released and the store closed before it starts.
void AppShell::start_replacement() {
    if (!restart_arguments_)
        return;
    try {
        launch_windowed(process_launcher(), *restart_arguments_);
    } catch (const std::exception& e) {
        qCWarning(lcMain, "Restart failed: %s", e.what());
    }
}

void AppShell::request_restart(const QStringList& arguments) {
    restart_arguments_ = arguments;
    end_event_loop();
}

void AppShell::request_reset_everything() {
    reset_keeps_store_review_ =
        setting_bool(settings_, keys::STORE_REVIEW_COMPLETED, defaults::STORE_REVIEW_COMPLETED);
    request_restart(arguments_);
}

// Everything is stopped and the store closed: nothing writes the files from here on.
void AppShell::reset_user_data_after_shutdown() {
    UserDataResetTargets targets;
    targets.db_path = db_ ? db_->path() : get_db_path();
    targets.data_dir = paths::data_dir();
    targets.log_dir = paths::log_dir();
    targets.config_file = settings_.config_file();
    const QString cache = app_paths().private_cache_root();
    targets.temporary_folders = {app_paths().private_temp_root(), cache};
    targets.prunable_folders = {cache};
    OrderedMap fresh;
    fresh.insert(keys::FIRST_RUN, true);
    const OrderedMap reminders = reset_config_patch(settings_, false);
    for (const auto& [key, value] : reminders.entries())
        fresh.insert(key, value);
    fresh.insert(keys::STORE_REVIEW_COMPLETED, *reset_keeps_store_review_);
    reset_user_data(targets, fresh);
    qCInfo(lcMain, "User data reset.");
}

std::unique_ptr<SettingsWindow> AppShell::make_settings_window() {
    SettingsWindow::Callbacks callbacks;
    callbacks.on_hotkey_changed = [this](const QString& hotkey) { return on_hotkey_changed(hotkey); };
    callbacks.on_clear_history = [this] { clear_history(); };
    callbacks.on_clear_pinned = [this] { clear_pinned(); };
    callbacks.on_cleanup_interval_changed = [this](int hours, bool enabled) {
        cleanup_scheduler_->update_settings(hours, enabled);
    };
    callbacks.on_cleanup_hold = [this](bool hold) {
        if (hold)
            cleanup_scheduler_->hold();
        else
            cleanup_scheduler_->release();
    };
    QuarloClipboardWindow* panel = main_window_.get();
    callbacks.on_open_at_cursor_changed = [panel](bool on) { panel->set_open_at_cursor(on); };
    callbacks.on_close_after_copy_changed = [panel](bool on) { panel->set_close_after_copy(on); };
    callbacks.on_promote_copied_to_top_changed = [panel](bool on) { panel->set_promote_copied_to_top(on); };
    callbacks.on_always_on_top_changed = [this](bool on) { apply_always_on_top(on); };
    callbacks.on_close_on_outside_changed = [panel](bool on) { panel->set_close_on_outside_click(on); };
    callbacks.on_panel_appearance_changed = [panel] { panel->apply_appearance_settings(); };
    callbacks.on_data_changed = [panel] { panel->refresh_after_external_change(); };
    // The window writes the login entry itself.
    callbacks.on_startup_changed = [](bool) {};
    callbacks.on_stack_hotkey_changed = [this](const QString& hotkey, bool enabled) {
        return on_stack_hotkey_changed(hotkey, enabled);
    };
    callbacks.on_stack_command_hotkey_changed = [this](const QString& command, const QString& hotkey, bool enabled) {
        return stack_hotkeys_->change_command(command, hotkey, enabled);
    };
    callbacks.on_restart_requested = [this](const QStringList& arguments) { request_restart(arguments); };
    callbacks.on_reset_everything = [this] { request_reset_everything(); };
    SettingsWindow::Services services;
    services.db = db_.get();
    services.vault = vault_.get();
    services.backup_manager = backup_manager_.get();
    services.update_manager = update_manager_.get();
    services.settings = &settings_;
    services.clipboard = clipboard_.get();
    services.note_clipboard = note_clipboard_.get();
    auto window = std::make_unique<SettingsWindow>(std::move(callbacks), services);
    window->set_clearing(clearing_);
    update_prompt_->set_settings_window(window.get());
    return window;
}

void AppShell::apply_always_on_top(bool enabled) {
    settings_.set(keys::ALWAYS_ON_TOP, enabled);
    main_window_->set_always_on_top(enabled);
    windows_->set_always_on_top(enabled);
}

bool AppShell::on_hotkey_changed(const QString& hotkey) {
    if (!hotkey_manager_->change_hotkey(hotkey, [this] { Q_EMIT ui_bridge_->panel_toggle(); }))
        return false;
    show_balloon(i18n::get(QStringLiteral("notifications.hotkey_changed"),
                           {{QStringLiteral("hotkey"), ltr_run(hotkey.toUpper())}}));
    return true;
}

bool AppShell::on_stack_hotkey_changed(const QString& hotkey, bool enabled) {
    if (!stack_hotkeys_->change_paste_next(hotkey, enabled))
        return false;
    main_window_->set_stack_hotkey(hotkey, enabled);
    return true;
}

}  // namespace quarlo
