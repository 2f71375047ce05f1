#pragma once
// The window the user is working in, and the program behind it.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quarlo {

using WindowId = quint64;

class ForegroundWindow {
public:
    virtual ~ForegroundWindow() = default;
    /// The active top-level window; nullopt when there is none or the query failed.
    virtual std::optional<WindowId> active_window() = 0;
    /// The window's title; nullopt when the window is gone or the query failed.
    virtual std::optional<QString> window_title(WindowId window) = 0;
    /// The window's class (WM_CLASS): its instance name, then its class name; empty when the
    /// window is gone or names none.
    virtual QStringList window_class(WindowId window) = 0;
    /// The id of the process that owns the window; nullopt when unknown.
    virtual std::optional<qint64> window_process_id(WindowId window) = 0;
    /// Whether process file names can be found at all on this system.
    virtual bool process_info_available() = 0;
    /// The file name of the process's executable (no folder), as the system spells it;
    /// nullopt when unknown.
    virtual std::optional<QString> process_file_name(qint64 pid) = 0;
    /// The window that owns the clipboard, made by the program whose copy it holds; nullopt
    /// when nobody owns it or the query failed.
    virtual std::optional<WindowId> clipboard_owner() = 0;
    /// The id of the process whose connection created the window, as the display server
    /// knows it; nullopt when it cannot tell (a client of another machine) or the window is gone.
    virtual std::optional<qint64> client_process_id(WindowId window) = 0;
    /// The window that names `window`'s program: the first of `window` itself, its client
    /// leader and the windows it lies in that carries a class, else a managed window of the
    /// same client; nullopt when there is none.
    virtual std::optional<WindowId> program_window(WindowId window) = 0;
    /// Whether the window still exists.
    virtual bool is_window(WindowId window) = 0;
    /// Asks the window manager to make the window active; false when refused or gone.
    virtual bool activate(WindowId window) = 0;
};

/// The windows of the display the application runs on; thread-safe. Without a supported
/// display there is no window.
std::unique_ptr<ForegroundWindow> create_foreground_window();

}  // namespace quarlo
