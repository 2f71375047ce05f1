/*
 * Plays a window system from tables held in memory: the setters fill in windows, processes, the
 * clipboard owner and the active window, and the queries answer from them under one mutex.
 * Activation takes two steps: activate only records a pending window, and later active_window
 * calls count down until it becomes the active one. Without such queries a granted activation
 * never takes effect.
 */
#include "platform/fake/fake_foreground_window.h"

namespace quarlo {

void FakeForegroundWindow::add_window(WindowId id, const Window& window) {
    std::lock_guard lock(mutex_);
    windows_.insert(id, window);
}

void FakeForegroundWindow::remove_window(WindowId id) {
    std::lock_guard lock(mutex_);
    windows_.remove(id);
    if (active_ == id)
        active_.reset();
}

void FakeForegroundWindow::set_active(std::optional<WindowId> id) {
    std::lock_guard lock(mutex_);
    active_ = id;
    // A pending activation is dropped, or a later query would override the window set here.
    activating_.reset();
}

void FakeForegroundWindow::set_clipboard_owner(std::optional<WindowId> id) {
    std::lock_guard lock(mutex_);
    clipboard_owner_ = id;
}

void FakeForegroundWindow::set_process_file_name(qint64 pid, const QString& file_name) {
    std::lock_guard lock(mutex_);
    processes_.insert(pid, file_name);
}

void FakeForegroundWindow::set_process_info_available(bool available) {
    std::lock_guard lock(mutex_);
    process_info_ = available;
}

void FakeForegroundWindow::set_activation(bool granted, int after_queries) {
    std::lock_guard lock(mutex_);
    activation_granted_ = granted;
    activation_delay_ = after_queries;
}

int FakeForegroundWindow::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

std::optional<WindowId> FakeForegroundWindow::active_window() {
    std::lock_guard lock(mutex_);
    // The counter is tested before it is lowered: with a delay of 2, two queries still give the
    // old window and the third gives the new one; with 0 the first query does.
    if (activating_ && queries_until_active_-- <= 0) {
        active_ = activating_;
        activating_.reset();
    }
    return active_;
}

std::optional<QString> FakeForegroundWindow::window_title(WindowId window) {
    std::lock_guard lock(mutex_);
    if (const auto it = windows_.constFind(window); it != windows_.cend())
        return it->title;
    return std::nullopt;
}

QStringList FakeForegroundWindow::window_class(WindowId window) {
    std::lock_guard lock(mutex_);
    // An unknown id yields a default Window, hence an empty list.
    return windows_.value(window).window_class;
}

std::optional<qint64> FakeForegroundWindow::window_process_id(WindowId window) {
    std::lock_guard lock(mutex_);
    // A pid of 0, the default, stands for a window that does not tell its process.
    if (const auto it = windows_.constFind(window); it != windows_.cend() && it->pid > 0)
        return it->pid;
    return std::nullopt;
}

bool FakeForegroundWindow::process_info_available() {
    std::lock_guard lock(mutex_);
    return process_info_;
}

std::optional<QString> FakeForegroundWindow::process_file_name(qint64 pid) {
    std::lock_guard lock(mutex_);
    // Hides the names without erasing them, so they are back once the information is available
    // again.
    if (!process_info_)
        return std::nullopt;
    if (const auto it = processes_.constFind(pid); it != processes_.cend())
        return *it;
    return std::nullopt;
}

std::optional<WindowId> FakeForegroundWindow::clipboard_owner() {
    std::lock_guard lock(mutex_);
    return clipboard_owner_;
}

std::optional<qint64> FakeForegroundWindow::client_process_id(WindowId window) {
    // Takes no lock itself: window_process_id locks the mutex, which is not recursive.
    return window_process_id(window);
}

std::optional<WindowId> FakeForegroundWindow::program_window(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto it = windows_.constFind(window);
    if (it == windows_.cend())
        return std::nullopt;
    // A program window set explicitly wins over the window's own class; a window with neither has
    // none.
    if (it->program != 0)
        return it->program;
    if (!it->window_class.isEmpty())
        return window;
    return std::nullopt;
}

bool FakeForegroundWindow::is_window(WindowId window) {
    std::lock_guard lock(mutex_);
    return windows_.contains(window);
}

bool FakeForegroundWindow::activate(WindowId window) {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so refused attempts show up in activations too.
    ++activations_;
    if (!windows_.contains(window) || !activation_granted_)
        return false;
    activating_ = window;
    // A new request replaces a pending one and starts the count afresh.
    queries_until_active_ = activation_delay_;
    return true;
}

}  // namespace quarlo
