/*
 * Runs one update dialog at a time, then stores the skipped version or opens the update page;
 * "later" does nothing.
 */
#include "ui/help/update_prompt.h"

#include "core/updates/update_checker.h"
#include "platform/desktop_opener.h"
#include "ui/help/update_dialog.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUpdatePrompt, "update_dialog")

namespace quarlo {

UpdatePrompt::UpdatePrompt(QWidget* panel, SkipVersion skip_version, Prompter prompter, QObject* parent)
    : QObject(parent),
      panel_(panel),
      skip_version_(std::move(skip_version)),
      prompter_(prompter ? std::move(prompter) : Prompter(&prompt_update)) {}

QWidget* UpdatePrompt::dialog_parent() const {
    // The QPointer turns null when the settings window is destroyed, which also leads to the
    // panel.
    if (settings_window_ && settings_window_->isVisible())
        return settings_window_;
    return panel_;
}

void UpdatePrompt::on_update_available(const UpdateCheckResult& result, bool) {
    if (open_ || closed_)
        return;
    open_ = true;
    // The default dialog runs a nested event loop, so another notice or close() can arrive
    // meanwhile: open_ drops the notice, and closed_ discards the choice below.
    const QString choice = prompter_(dialog_parent(), result);
    open_ = false;
    if (closed_)
        return;
    if (choice == QLatin1String("skip")) {
        skip_version_(result.latest_version);
    } else if (choice == QLatin1String("update")) {
        if (!desktop_opener().open(QUrl(update_destination(result.channel))))
            qCDebug(lcUpdatePrompt, "Update page could not be opened.");
    }
}

}  // namespace quarlo
