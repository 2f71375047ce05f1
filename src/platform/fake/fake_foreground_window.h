#pragma once

#include "platform/foreground_window.h"

#include <QHash>

#include <mutex>

namespace quarlo {

/// Scripted windows and processes. A window manager is played too: activation can be
/// refused, or take effect only after a number of queries of the active window.
class FakeForegroundWindow : public ForegroundWindow {
public:
    struct Window {
        QString title;
        qint64 pid = 0;
        QStringList window_class = {};  // WM_CLASS: instance, then class
        WindowId program = 0;  // the window naming its program when not itself (a hidden owner's)
    };

    void add_window(WindowId id, const Window& window);
    /// The window closes; it stops being active when it was.
    void remove_window(WindowId id);
    void set_active(std::optional<WindowId> id);
    void set_clipboard_owner(std::optional<WindowId> id);
    void set_process_file_name(qint64 pid, const QString& file_name);
    void set_process_info_available(bool available);
    /// How `activate` behaves: refused, or the window becomes active once `after_queries`
    /// more queries of the active window have been answered.
    void set_activation(bool granted, int after_queries = 0);
    int activations() const;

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
    mutable std::mutex mutex_;
    QHash<WindowId, Window> windows_;
    QHash<qint64, QString> processes_;
    std::optional<WindowId> active_;
    std::optional<WindowId> clipboard_owner_;
    bool process_info_ = true;
    bool activation_granted_ = true;
    int activation_delay_ = 0;
    std::optional<WindowId> activating_;
    int queries_until_active_ = 0;
    int activations_ = 0;
};

}  // namespace quarlo
