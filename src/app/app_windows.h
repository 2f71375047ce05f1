#pragma once
// The program's windows opened on demand: Settings, Help and Donate. Each is built at its
// first opening (Help ahead of it, in idle time), kept while the program runs, and opened
// centred, in front and known to the panel as its sibling.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quarlo {

class ClipboardAccess;
class ConfigManager;
class DonateWindow;
class HelpWindow;
class QuarloClipboardWindow;
class SettingsWindow;

class AppWindows : public QObject {
    Q_OBJECT

public:
    using SettingsFactory = std::function<std::unique_ptr<SettingsWindow>()>;

    /// Nothing opens once `shutting_down` is set.
    AppWindows(ConfigManager& settings, ClipboardAccess& clipboard, QuarloClipboardWindow& panel,
               SettingsFactory make_settings, const std::atomic<bool>& shutting_down);
    ~AppWindows() override;

    /// On the next turn of the event loop: opens the settings, on `section` when given.
    void open_settings(const std::optional<QString>& section = std::nullopt);
    /// On the next turn of the event loop.
    void open_help();
    /// On the next turn of the event loop; the donation page in the browser when the window
    /// cannot be built.
    void open_donate();
    /// Builds the help window ahead of its first opening, so that opening is immediate.
    void prewarm_help();
    /// Keeps every window built so far above others, or lets it go; a shown window stays shown.
    void set_always_on_top(bool enabled);

    /// Null until the settings were first opened.
    SettingsWindow* settings_window() const { return settings_window_.get(); }

private:
    void present_settings(const std::optional<QString>& section);
    void present_help();
    void present_donate();
    void build_help_window();
    /// A new window takes the always-on-top setting.
    void adopt(QWidget* window) const;
    /// Centres the window, keeps clicks in it inside the panel and brings it forward.
    void bring_forward(QWidget* window);

    ConfigManager& settings_;
    ClipboardAccess& clipboard_;
    QuarloClipboardWindow& panel_;
    SettingsFactory make_settings_;
    const std::atomic<bool>& shutting_down_;
    std::unique_ptr<SettingsWindow> settings_window_;
    std::unique_ptr<HelpWindow> help_window_;
    std::unique_ptr<DonateWindow> donate_window_;
};

}  // namespace quarlo
