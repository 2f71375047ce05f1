#pragma once
// What every settings page reaches: the entry point's callbacks and services, the settings,
// the window's task runner and the window itself, the parent of the pages' questions.

#include "core/tasks/background_task_runner.h"
#include "ui/settings/settings_callbacks.h"
#include "ui/settings/settings_services.h"

#include <functional>

class QAbstractButton;
class QWidget;

namespace quarlo {

class SettingsPage;

struct SettingsPageContext {
    QWidget* window = nullptr;
    SettingsCallbacks callbacks;
    /// Every default filled in by the window.
    SettingsServices services;
    BackgroundTaskRunner* tasks = nullptr;
    /// Takes a page's card away and builds it anew at the next turn of the event loop.
    std::function<void(const SettingsPage&)> rebuild;

    /// Runs `job` on the task runner; `button` is disabled meanwhile. A failure reaches
    /// `on_failed` as the sentence for the user (failure_text), its technical text logged.
    /// False when refused.
    bool submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                        BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button = nullptr) const;
};

}  // namespace quarlo
