/*
 * Runs a page's job on the task runner and keeps the button that started it disabled until the job
 * ends. Whichever way it ends, the button is enabled first and the page's own callback, if given,
 * runs after.
 */
#include "ui/settings/settings_page_context.h"

#include "utils/failure_text.h"
#include "utils/user_error.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

bool SettingsPageContext::submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                                         BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button) const {
    // Only push buttons are handled; another kind of button, or null, gives an empty pointer and
    // is left alone. The guard also covers a card rebuilt while the job runs.
    QPointer<QAbstractButton> guarded = qobject_cast<QPushButton*>(button);
    if (guarded)
        guarded->setEnabled(false);
    const bool taken = tasks->submit(
        [job = std::move(job)]() -> QVariant {
            try {
                return job();
            } catch (const std::exception& e) {
                throw UserError(
                    failure_text(e, u"errors.store_failed"_s, lcSettings, "A data task"));
            }
        },
        [guarded, on_finished = std::move(on_finished)](const QVariant& value) {
            if (guarded)
                guarded->setEnabled(true);
            if (on_finished)
                on_finished(value);
        },
        [guarded, on_failed = std::move(on_failed)](const QString& detail) {
            if (guarded)
                guarded->setEnabled(true);
            if (on_failed)
                on_failed(detail);
        });
    // A refused job calls neither callback, so the button has to be enabled here.
    if (!taken && guarded)
        guarded->setEnabled(true);
    return taken;
}

}  // namespace quarlo
