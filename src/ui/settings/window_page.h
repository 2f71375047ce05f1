#pragma once
// The Window page: the panel's behaviour switches, start with login and the list's look.

#include "ui/settings/settings_page.h"

namespace quarlo {

class Toggle;

class WindowPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void load() override;
    QWidget* build() override;
    QVariantMap defaults() const override;
    /// The login entry is written first; when that fails, its switch keeps its state.
    void reset() override;

private:
    void on_panel_toggle(const QString& key, bool state);
    void on_startup_toggle(Toggle* toggle, bool state);
    void set_appearance(const QString& key, const QString& value);

    bool open_at_cursor_ = false;
    bool close_after_copy_ = true;
    bool promote_copied_to_top_ = false;
    bool always_on_top_ = true;
    bool close_on_outside_click_ = false;
    bool startup_enabled_ = true;
};

}  // namespace quarlo
