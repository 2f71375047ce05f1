#pragma once
// The program's icon in the desktop's tray: the brand icon (with a red badge while capture is
// paused), its tooltip, its menu and the balloons. It acts only through the callbacks it is
// given.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace quarlo {

class Clock;
class ConfigManager;

/// Lives on the interface thread for the whole run.
class QuarloClipboardTray : public QObject {
    Q_OBJECT

public:
    /// The ten actions of the menu. An empty one makes its entry do nothing, except that
    /// Follow on X then opens the profile page and Exit quits the application.
    /// Told the number of items removed when a clear has ended.
    using ClearDone = std::function<void(int)>;

    struct Callbacks {
        std::function<void()> on_open;
        std::function<void()> on_settings;
        /// Once confirmed: starts the clearing and calls `ClearDone` when it has ended.
        std::function<void(ClearDone)> on_clear;
        std::function<void()> on_donate;
        std::function<void()> on_help;
        std::function<void()> on_new_item;
        std::function<void()> on_x;
        std::function<void(std::optional<int>)> on_pause;  ///< minutes; none: until resumed
        std::function<void()> on_resume;
        std::function<void()> on_exit;
    };

    /// Reads the pause from the process-wide settings by the system clock.
    explicit QuarloClipboardTray(Callbacks callbacks, QObject* parent = nullptr);
    /// Reads the pause from `settings` by `clock`; both must outlive the tray.
    QuarloClipboardTray(Callbacks callbacks, ConfigManager& settings, const Clock& clock,
                        QObject* parent = nullptr);
    ~QuarloClipboardTray() override;

    /// Shows the icon; it is built, with its tooltip and menu, by the constructor.
    void show();
    void hide();
    void show_message(const QString& title, const QString& message,
                      QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information,
                      int ms = 3000);
    /// The balloon at start: how to open the panel with the `registered` open-panel hotkey, or,
    /// when none could be registered, that `configured` is taken and where to choose another.
    static QString start_message(const std::optional<QString>& registered, const QString& configured);
    /// `until_text`: the pause's end as shown (format_pause_until_local); empty for a pause
    /// until resumed.
    void set_monitoring_paused(bool paused, const QString& until_text = {});
    /// A null icon is ignored.
    void set_base_icon(const QIcon& icon);
    void set_on_clear(std::function<void(ClearDone)> on_clear);
    /// Off while a clear runs, so that the entry cannot start another one.
    void set_clear_enabled(bool enabled);

private:
    void build_menu();
    void refresh_pause_state();
    void apply_icon();
    void on_activated(QSystemTrayIcon::ActivationReason reason);
    void clear_history();
    void follow_x();
    void exit();

    Callbacks callbacks_;
    ConfigManager& settings_;
    const Clock& clock_;
    QIcon base_icon_;
    bool paused_ = false;
    QSystemTrayIcon* tray_;
    std::unique_ptr<QMenu> menu_;
    QAction* title_action_ = nullptr;
    QAction* monitoring_status_action_ = nullptr;
    std::array<QAction*, 4> pause_actions_{};
    QAction* resume_action_ = nullptr;
    QAction* clear_action_ = nullptr;
};

}  // namespace quarlo
