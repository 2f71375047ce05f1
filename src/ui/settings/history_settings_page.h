#pragma once
// The History page: the age clean-up, applied a while after the last change, and the cap on
// the number of items.

#include "ui/settings/settings_page.h"

#include <QPointer>
#include <QTimer>

class QLabel;
class QSlider;

namespace quarlo {

class Toggle;

class HistorySettingsPage : public SettingsPage {
    Q_OBJECT

public:
    static constexpr int MAX_HOURS = 360;
    static constexpr int APPLY_DELAY_MS = 6000;
    /// The largest history limit the page offers.
    static constexpr int MAX_ITEMS = 100000;

    explicit HistorySettingsPage(SettingsPageContext& context);

    void load() override;
    QWidget* build() override;
    QVariantMap defaults() const override;
    /// The reset can delete many rows at once: it asks first.
    bool confirm_reset() override;
    void reset() override;

    bool auto_delete() const { return auto_delete_; }
    int age_hours() const { return age_hours_; }
    /// As the page's switch turned off.
    void turn_auto_delete_off();
    /// At exit: stores an age-limit change still waiting for its delay.
    void shutdown();

private:
    void on_auto_toggle(bool state);
    void on_slider_changed(int value);
    void schedule_cleanup_settings_apply(int hours, bool enabled);
    void apply_pending_cleanup_settings();

    int age_hours_ = 24;
    bool auto_delete_ = true;
    int pending_hours_ = 24;
    bool pending_enabled_ = true;
    QTimer history_apply_timer_;
    QPointer<Toggle> auto_delete_toggle_;
    QPointer<QSlider> age_slider_;
    QPointer<QLabel> age_caption_;
};

}  // namespace quarlo
