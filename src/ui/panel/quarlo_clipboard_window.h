#pragma once
// The popup panel: a frameless, translucent tool window with rounded corners, created
// hidden once and kept for the whole run. Closing it only hides it.

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/store/record_keys.h"
#include "platform/pointer_watch.h"
#include "ui/panel/panel_geometry.h"
#include "utils/config_manager.h"

class QFrame;

namespace quarlo {

class ClipboardStack;
class OutsideClickFilter;

class QuarloClipboardWindow : public QWidget {
    Q_OBJECT

public:
    using PointerWatchFactory = std::function<std::unique_ptr<PointerWatch>()>;

    /// Builds the hidden panel with its remembered size and behaviour settings over the
    /// program's one Clipboard Stack, which must outlive it; `pointer_watches` gives the
    /// outside-click watch a fresh system watch at every show.
    QuarloClipboardWindow(ConfigManager& settings, ClipboardStack& stack,
                          PointerWatchFactory pointer_watches = create_pointer_watch,
                          QWidget* parent = nullptr);
    ~QuarloClipboardWindow() override;

    /// Hides the panel when it is visible, else shows it.
    void toggle();
    /// Sizes and places the panel (at the pointer the first time and while `open_at_cursor`
    /// is on, else where it was last hidden), shows it on top and starts the outside-click
    /// watch. On a shown panel the whole sequence runs again.
    void show_window();
    /// Remembers the position, saves the size, stops the outside-click watch and hides.
    void hide_window();

    /// A window whose client area counts as inside the panel for outside clicks.
    void register_sibling_window(QWidget* window);
    /// The registered windows that still exist, in registration order.
    QList<QWidget*> sibling_windows() const;

    /// Each applies the flag even when storing it fails.
    void set_open_at_cursor(bool value);
    void set_close_after_copy(bool value);
    void set_promote_copied_to_top(bool value);
    void set_close_on_outside_click(bool value);
    /// Re-applies the window flags with or without stay-on-top; stores nothing (the caller
    /// stores `always_on_top`).
    void set_always_on_top(bool value);

    bool open_at_cursor() const { return open_at_cursor_; }
    bool close_after_copy() const { return close_after_copy_; }
    bool close_on_outside_click() const { return close_on_outside_click_; }
    bool promote_copied_to_top() const { return promote_copied_to_top_; }
    ClipboardStack& stack() const { return stack_; }

    /// A row the capture just stored; the shown history is out of date from now on.
    void notify_new_item(const Record& item);
    bool history_stale() const { return history_stale_; }

Q_SIGNALS:
    /// The user resumed capture from the panel; the tray shows the new state.
    void monitoring_resumed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_frame();
    void restore_settings();
    void apply_window_flags(bool on_top);
    panel::SizeRules size_rules() const;
    void clamp_size();
    QPoint placement() const;
    void save_geometry();
    void store_flag(const QString& key, bool value);

    ConfigManager& settings_;
    ClipboardStack& stack_;
    OutsideClickFilter* outside_filter_ = nullptr;
    QFrame* header_ = nullptr;
    QTimer geometry_save_timer_;

    bool open_at_cursor_ = false;
    bool close_after_copy_ = true;
    bool close_on_outside_click_ = false;
    bool promote_copied_to_top_ = false;
    bool opened_before_ = false;
    std::optional<QPoint> last_pos_;
    QList<QPointer<QWidget>> sibling_windows_;
    bool drag_active_ = false;
    QPoint drag_start_pos_;
    bool geometry_ready_ = false;
    bool history_stale_ = false;
};

}  // namespace quarlo
