#pragma once

#include "platform/foreground_window.h"

#include <mutex>

struct _XDisplay;

namespace quarlo {

/// Active window, titles and owning processes over a display connection of its own, so the
/// capture thread and the hotkey path can ask at any time; one request at a time.
class X11ForegroundWindow : public ForegroundWindow {
public:
    X11ForegroundWindow();
    ~X11ForegroundWindow() override;
    X11ForegroundWindow(const X11ForegroundWindow&) = delete;
    X11ForegroundWindow& operator=(const X11ForegroundWindow&) = delete;

    std::optional<WindowId> active_window() override;
    std::optional<QString> window_title(WindowId window) override;
    QStringList window_class(WindowId window) override;
    std::optional<qint64> window_process_id(WindowId window) override;
    bool process_info_available() override;
    std::optional<QString> process_file_name(qint64 pid) override;
    std::optional<WindowId> clipboard_owner() override;
    std::optional<qint64> client_process_id(WindowId window) override;
    std::optional<WindowId> program_window(WindowId window) override;
    bool is_window(WindowId window) override;
    bool activate(WindowId window) override;

private:
    bool exists(WindowId window);
    bool has_class(WindowId window);
    std::optional<qint64> server_process_id(WindowId window);
    /// A managed window made on the same connection as `window`.
    std::optional<WindowId> managed_window_of_client(WindowId window);
    std::optional<WindowId> client_window_of(WindowId window);
    bool is_client(WindowId window);
    /// False for a window that asks never to be given the keyboard (the ICCCM input hint).
    bool takes_keyboard(WindowId window);
    bool pid_is_local(WindowId window);

    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool has_xres_ = false;
    unsigned long clipboard_ = 0;
    unsigned long net_active_window_ = 0;
    unsigned long net_client_list_ = 0;
    unsigned long net_supported_ = 0;
    unsigned long net_wm_pid_ = 0;
    unsigned long net_wm_name_ = 0;
    unsigned long utf8_string_ = 0;
    unsigned long wm_state_ = 0;
    unsigned long wm_client_leader_ = 0;
};

}  // namespace quarlo
