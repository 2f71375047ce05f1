#pragma once
// What the program does when its update check finds a new version: one update dialog at a
// time, over the settings window when that is shown, else over the panel, then the user's
// choice carried out.

#include "core/updates/update_check_result.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quarlo {

class UpdatePrompt : public QObject {
    Q_OBJECT

public:
    using Prompter = std::function<QString(QWidget* parent, const UpdateCheckResult& result)>;
    using SkipVersion = std::function<void(const QString& version)>;

    /// `skip_version` stores a skipped version; `prompter` shows the dialog (default:
    /// prompt_update).
    UpdatePrompt(QWidget* panel, SkipVersion skip_version, Prompter prompter = {}, QObject* parent = nullptr);

    /// The window to show the dialog over while it is visible.
    void set_settings_window(QWidget* window) { settings_window_ = window; }
    /// Ends the prompting: later notices are dropped.
    void close() { closed_ = true; }
    bool is_open() const { return open_; }

    /// A notice from the update check; dropped while a dialog is open. `manual` makes no
    /// difference.
    void on_update_available(const quarlo::UpdateCheckResult& result, bool manual);

private:
    QWidget* dialog_parent() const;

    QPointer<QWidget> panel_;
    QPointer<QWidget> settings_window_;
    SkipVersion skip_version_;
    Prompter prompter_;
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace quarlo
