#pragma once
// One page of the settings window. The window builds a page's card on its first showing and
// puts a Reset to Default button under it when the page has defaults; the texts of the card's
// widgets are what the window's search finds the page by.

#include "core/tasks/background_task_runner.h"
#include "ui/settings/settings_callbacks.h"
#include "ui/settings/settings_services.h"

#include <QObject>
#include <QVariantMap>

class QAbstractButton;
class QBoxLayout;
class QWidget;

namespace quarlo {

class ConfigManager;
class Toggle;
struct SettingsPageContext;

class SettingsPage : public QObject {
    Q_OBJECT

public:
    /// `context` outlives the page.
    explicit SettingsPage(SettingsPageContext& context);

    /// Reads the stored values the page keeps; called once, as the window opens.
    virtual void load() {}
    /// The page's card, built anew after each reset.
    virtual QWidget* build() = 0;
    /// Each time the page comes to the front.
    virtual void shown() {}
    /// What a reset writes; empty for a page without reset.
    virtual QVariantMap defaults() const { return {}; }
    /// Asked when Reset to Default is pressed; false resets nothing.
    virtual bool confirm_reset() { return true; }
    /// Writes defaults() and rebuilds the card; pages with live components tell them too.
    virtual void reset();
    /// Whether the search may build the page to read its texts. False for a page whose
    /// building starts work of its own: the search finds it by its title only.
    virtual bool search_may_build() const { return true; }

protected:
    /// The settings window, the parent of the page's questions.
    QWidget* window() const;
    /// Takes the card away; it is built anew at the next turn of the event loop.
    void rebuild();
    bool submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                        BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button = nullptr);
    /// A labelled switch that stores `key` at once.
    Toggle* toggle_row(QBoxLayout* layout, const QString& label, const QString& key, bool fallback = false);
    void msg_info(const QString& title, const QString& text);
    bool msg_confirm(const QString& title, const QString& text, bool danger = false);
    void notify_data_changed();
    /// A job's own message, the second of its values: translated already, it may name the
    /// user's files.
    void show_job_message(const QString& title, const QVariant& value);

    SettingsPageContext& context_;
    const SettingsCallbacks& callbacks_;
    const SettingsServices& services_;
    ConfigManager& settings_;
};

}  // namespace quarlo
