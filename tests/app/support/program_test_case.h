#pragma once
// What the suites that drive the real program share: a private APPDATA and XDG folders, the
// program started and stopped from outside, its windows as the X server sees them, copies
// made with xclip and keys pressed with xdotool, and its database read with sqlite3.

#include "support/test_environment.h"

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>

namespace quarlo::test {

class ProgramTestCase : public QObject {
    Q_OBJECT

public:
    /// `executable`: the program (or a build of it with probes) to start.
    explicit ProgramTestCase(QString executable);

protected:
    // One of the program's mapped top-level windows as the X server sees it.
    struct XWindow {
        QString id;
        QRect geometry;
        bool docked = false;  // reparented away from the root: embedded in the tray
        bool override_redirect = false;
    };

    /// The program's per-user folder: under the test's APPDATA, or the one given to it.
    QString appDir() const;
    /// The store: `db_path_` when set, else the default file in the data folder.
    QString dbPath() const;
    QByteArray log() const;
    QJsonObject config() const;
    QProcessEnvironment environment() const;
    QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) const;
    QString xdotool(const QStringList& arguments) const;
    void copyText(const QByteArray& text) const;
    qint64 queryInt(const char* sql) const;
    QString queryText(const char* sql) const;
    // The panel is the one visible top-level window with our title.
    QString panelWindow() const;
    bool panelVisible() const;
    bool panelFocused() const;
    QList<XWindow> ourVisibleWindows() const;
    // Our small window embedded in the tray host's dock.
    std::optional<XWindow> trayIcon() const;
    // The icon once two looks in a row agree: the tray host maps and re-embeds a new icon,
    // so a single look can catch it between two states.
    std::optional<XWindow> waitForTrayIcon(int timeout_ms = 5000) const;
    // Menus and balloons: unmanaged windows straight on the root.
    int popupCount() const;
    // The first visible window whose title is `title` exactly.
    QString visibleWindowNamed(const QString& title) const;
    bool viewable(const QString& window) const;
    // Whether `upper` lies above `lower` in the server's stacking order (their window
    // manager frames compared).
    bool stackedAbove(const QString& upper, const QString& lower) const;
    // The file dialog `title` once it is up and has the focus.
    QString fileDialog(const QString& title);
    // Qt's own file dialog under Xvfb: the whole path typed into its name field, then
    // accepted; a Return that only took the completer's suggestion is followed by another.
    void chooseFile(const QString& dialog_title, const QString& path);
    // A message read by its title, then closed with Return.
    void acceptMessage(const QString& title);
    // Presses `key` in `window` until it closes; true once it has. A key that comes before the
    // toolkit has taken the focus is lost.
    bool pressUntilClosed(const QString& window, const QString& key);
    /// With the probe build: where `request` (see widget_probe.h) is on screen; nullopt while
    /// it is nowhere.
    std::optional<QRect> probe(const QString& request) const;
    /// With the probe build: the objectName of the widget with the keyboard focus.
    QString probedFocus() const;
    /// With the probe build: the text of the visible label, button, line edit or spin box `name`.
    QString probedText(const QString& name) const;
    /// With the probe build: waits until `request` is on screen, then clicks its centre.
    bool clickProbed(const QString& request, int timeout_ms = 5000) const;
    /// With the probe build: the visible window `title` once the X server has it where the
    /// program places its widgets (the window manager may still move a window just shown);
    /// empty if that does not come within `timeout_ms`.
    QString settledWindow(const QString& title, int timeout_ms = 5000) const;
    /// With the probe build: the tray icon's menu opened with a right click and its entry
    /// `text` clicked; false if the icon, the menu or the entry never came.
    bool chooseTrayEntry(const QString& text) const;
    void writeConfig(const QJsonObject& values) const;
    /// Puts a stand-in for the desktop's opener (xdg-open) first on the program's PATH: each
    /// link handed to it becomes a line of the file returned.
    QString recordDesktopOpener();
    void startProgram(const QStringList& arguments = {});
    void launchProgram(const QStringList& arguments = {});
    void openPanel();
    // The exit code, the flag written last and the closing lines in their order: the
    // capture thread ends before the database closes and the flag is set.
    void verifyCleanExit();
    void stopProgram();
    // A second X server with no window manager and so no tray host yet.
    void startBareXServer();
    /// jwm; with `tray_host` its dock is a tray host.
    void startWindowManager(bool tray_host = true);
    static void end(std::unique_ptr<QProcess>& process);
    /// Ends everything a test started; call from the suite's cleanup().
    void endAll();

    QString probeSocket() const;

    QString executable_;
    std::unique_ptr<TestEnvironment> env_;
    /// The store's file when the test's settings put it in a folder of their own.
    QString db_path_;
    std::unique_ptr<QProcess> program_;
    /// Variables given to the program on top of the test's own environment.
    QProcessEnvironment extra_environment_;
    /// Where the program's standard error goes; nowhere when empty.
    QString stderr_path_;
    // A private X server and window manager of one test; empty: the session's display.
    QString display_;
    std::unique_ptr<QProcess> xserver_;
    std::unique_ptr<QProcess> window_manager_;
};

}  // namespace quarlo::test
