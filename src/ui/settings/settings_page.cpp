/*
 * Gives the settings pages their common behaviour: a reset that writes defaults, switches that
 * store themselves, questions parented to the settings window, and guarded background jobs. Most
 * of it forwards to the shared SettingsPageContext, which does the rebuilding and submits the
 * jobs.
 */
#include "ui/settings/settings_page.h"

#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/settings/settings_page_context.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/toggle.h"
#include "utils/config_manager.h"
#include "utils/settings_value.h"

#include <QBoxLayout>
#include <QLabel>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

// The settings pointer is dereferenced here, so the context's services must be filled in before a
// page is created.
SettingsPage::SettingsPage(SettingsPageContext& context)
    : context_(context), callbacks_(context.callbacks), services_(context.services), settings_(*context.services.settings) {}

// The defaults are written first, because the new card reads its values from the settings.
void SettingsPage::reset() {
    settings_.update(defaults());
    rebuild();
}

QWidget* SettingsPage::window() const {
    return context_.window;
}

void SettingsPage::rebuild() {
    context_.rebuild(*this);
}

bool SettingsPage::submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                                  BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button) {
    return context_.submit_guarded(std::move(job), std::move(on_finished), std::move(on_failed), button);
}

Toggle* SettingsPage::toggle_row(QBoxLayout* layout, const QString& label, const QString& key, bool fallback) {
    auto* row = new QHBoxLayout;
    QLabel* text = settings_ui::text_label(label, QString(TEXT), 12);
    row->addWidget(text, 1);
    // The switch takes the stored value, or `fallback`, before it is connected, so creating a row
    // writes nothing.
    auto* toggle = new Toggle(setting_bool(settings_, key, fallback));
    toggle->setObjectName(u"settingsToggle_"_s + key);
    connect(toggle, &Toggle::toggled, this, [this, key](bool on) { settings_.set(key, on); });
    row->addWidget(toggle);
    layout->addLayout(row);
    return toggle;
}

void SettingsPage::msg_info(const QString& title, const QString& text) {
    dialogs::message(window(), title, text);
}

bool SettingsPage::msg_confirm(const QString& title, const QString& text, bool danger) {
    return dialogs::confirm(window(), title, text, u"common.yes"_s, u"common.no"_s, danger);
}

void SettingsPage::notify_data_changed() {
    if (callbacks_.on_data_changed)
        callbacks_.on_data_changed();
}

void SettingsPage::show_job_message(const QString& title, const QVariant& value) {
    // A list with fewer than two values yields an empty text instead of failing.
    dialogs::message(window(), title, dialogs::UserText{value.toList().value(1).toString()});
}

}  // namespace quarlo
