/*
 * Lets the user set an age limit for automatic clean-up and a cap on the number of history items.
 * Turning clean-up on or moving the slider records pending values and restarts a timer; when it
 * fires, the values are stored and the clean-up callback is told. Turning clean-up off and
 * resetting skip the delay and stop the timer, while the item cap is stored directly from its spin
 * box. load() has to run before build(), which takes the age and the switch state from the fields
 * load() fills.
 */
#include "ui/settings/history_settings_page.h"

#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/settings/no_scroll_slider.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/toggle.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// Declared outside the namespace, since the declaration has to name the same global function that
// the category's definition creates.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The lower end of the spin box range; build() repeats it as 100.0 when it clamps the stored
// value.
constexpr int HISTORY_MAX_ITEMS_MIN = 100;

}  // namespace

HistorySettingsPage::HistorySettingsPage(SettingsPageContext& context)
    : SettingsPage(context) {
    // Single shot makes each start() lead to one apply at most; a repeating timer would store the
    // same values again every interval.
    history_apply_timer_.setSingleShot(true);
    connect(&history_apply_timer_, &QTimer::timeout, this, &HistorySettingsPage::apply_pending_cleanup_settings);
}

void HistorySettingsPage::load() {
    const std::optional<double> hours = variant_to_number(settings_.get(keys::AUTO_DELETE_HOURS, AUTO_DELETE_HOURS));
    // The fraction is cut before the clamp, so 36.9 gives 36, 0.5 becomes 0 and is raised to 1,
    // and 1000 is lowered to 360. A value that is not a number gives the default instead.
    age_hours_ = hours ? int(std::clamp(std::trunc(*hours), 1.0, double(MAX_HOURS))) : AUTO_DELETE_HOURS;
    auto_delete_ = setting_bool(settings_, keys::AUTO_DELETE, AUTO_DELETE_ENABLED);
    // The pending pair starts equal to the loaded pair, so it describes the stored state until the
    // user changes something.
    pending_hours_ = age_hours_;
    pending_enabled_ = auto_delete_;
}

QWidget* HistorySettingsPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Auto-Delete History"_s, 10);

    auto* auto_row = new QHBoxLayout;
    auto_row->addWidget(settings_ui::text_label(i18n::literal(u"Enable auto-delete"_s), QString(TEXT), 12), 1);
    auto* toggle = new Toggle(auto_delete_);
    toggle->setObjectName(u"settingsAutoDelete"_s);
    auto_delete_toggle_ = toggle;
    auto_row->addWidget(toggle);
    layout->addLayout(auto_row);

    age_caption_ = settings_ui::text_label(settings_ui::slider_text(age_hours_), QString(TEXT_DIM), 11);
    age_caption_->setObjectName(u"settingsAgeCaption"_s);
    layout->addWidget(age_caption_);
    // The range, value and enabled state are set before the signals are connected further down.
    // Connected earlier, setting the initial value would schedule an apply that nobody asked for.
    age_slider_ = new NoScrollSlider;
    age_slider_->setObjectName(u"settingsAgeSlider"_s);
    age_slider_->setRange(1, MAX_HOURS);
    age_slider_->setValue(age_hours_);
    age_slider_->setEnabled(auto_delete_);
    layout->addWidget(age_slider_);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(0);
    // The last caption, 15 d, is the slider's maximum of 360 hours; changing MAX_HOURS means
    // changing this list too.
    for (const QString& mark : {u"1 h"_s, u"12 h"_s, u"1 d"_s, u"7 d"_s, u"15 d"_s}) {
        QLabel* caption = settings_ui::text_label(i18n::literal(mark), QString(TEXT_DIM), 9);
        caption->setAlignment(Qt::AlignCenter);
        // Equal stretch and an ignored width keep the captions evenly spread.
        marks->addWidget(caption, 1);
    }
    layout->addLayout(marks);
    layout->addWidget(
        settings_ui::text_label(i18n::literal(u"Pinned items are never auto-deleted."_s), QString(TEXT_DIM), 10, true));

    auto* max_row = new QHBoxLayout;
    max_row->addWidget(settings_ui::text_label(i18n::get(u"settings.history.max_items"_s), QString(TEXT), 12), 1);
    auto* max_items = new BoundedSpinBox;
    max_items->setObjectName(u"settingsMaxItems"_s);
    max_items->setRange(HISTORY_MAX_ITEMS_MIN, MAX_ITEMS);
    max_items->setSingleStep(100);
    max_items->setMinimumWidth(110);
    const QVariant stored = settings_.get(keys::HISTORY_MAX_ITEMS, defaults::HISTORY_MAX_ITEMS);
    const std::optional<double> number = variant_to_number(stored);
    // A fractional value such as 2500.5 is replaced by the default, while a whole number out of
    // range is moved to the nearest end: 50 shows as 100 and 250000 as 100000. The literals repeat
    // the spin box range and must change with it.
    max_items->setValue(number && *number == std::trunc(*number) ? int(std::clamp(*number, 100.0, 100000.0))
                                                                  : defaults::HISTORY_MAX_ITEMS);
    // Stored when editing ends or by a step, never per keystroke: typing 5000 over 1000
    // passes through 500, which the next capture would apply.
    max_items->setKeyboardTracking(false);
    max_row->addWidget(max_items);
    layout->addLayout(max_row);
    layout->addWidget(settings_ui::held_number_hint(max_items));

    connect(toggle, &Toggle::toggled, this, &HistorySettingsPage::on_auto_toggle);
    connect(age_slider_, &QSlider::valueChanged, this, &HistorySettingsPage::on_slider_changed);
    // Connected after setValue(), so opening the page with an out-of-range stored cap shows the
    // corrected number without storing it.
    connect(max_items, &QSpinBox::valueChanged, this, [this](int value) { settings_.set(keys::HISTORY_MAX_ITEMS, value); });
    return card;
}

// The caption follows the slider at once, while storing waits for the timer. Dragging from 24 to
// 48 therefore updates the text at each step but applies once, after the slider has rested for the
// full delay.
void HistorySettingsPage::on_slider_changed(int value) {
    age_hours_ = value;
    if (age_caption_)
        age_caption_->setText(settings_ui::slider_text(value));
    schedule_cleanup_settings_apply(value, auto_delete_);
}

void HistorySettingsPage::on_auto_toggle(bool state) {
    auto_delete_ = state;
    if (age_slider_)
        age_slider_->setEnabled(state);
    if (state) {
        schedule_cleanup_settings_apply(age_hours_, true);
        return;
    }
    // Turning off takes effect immediately. An apply still waiting from an earlier change is
    // cancelled, and its age is not lost, because age_hours_ already holds it and is stored here
    // along with the switch.
    history_apply_timer_.stop();
    pending_hours_ = age_hours_;
    pending_enabled_ = false;
    settings_.update({{keys::AUTO_DELETE, false}, {keys::AUTO_DELETE_HOURS, age_hours_}});
    if (callbacks_.on_cleanup_interval_changed)
        callbacks_.on_cleanup_interval_changed(age_hours_, false);
}

// The toggle is changed silently and the handler called directly, so this also works when the
// page's widgets do not exist and the guarded pointer is null.
void HistorySettingsPage::turn_auto_delete_off() {
    if (auto_delete_toggle_)
        auto_delete_toggle_->set_checked_silently(false);
    on_auto_toggle(false);
}

// Starting a running timer restarts it, so several changes within the delay become one apply
// carrying the last values. With enabled false the values are recorded but no timer starts.
void HistorySettingsPage::schedule_cleanup_settings_apply(int hours, bool enabled) {
    pending_hours_ = hours;
    pending_enabled_ = enabled;
    if (enabled)
        history_apply_timer_.start(APPLY_DELAY_MS);
}

// Settings are written before the callback runs, so a receiver that reads the store sees the new
// values.
void HistorySettingsPage::apply_pending_cleanup_settings() {
    settings_.update({{keys::AUTO_DELETE_HOURS, pending_hours_}, {keys::AUTO_DELETE, pending_enabled_}});
    if (callbacks_.on_cleanup_interval_changed)
        callbacks_.on_cleanup_interval_changed(pending_hours_, pending_enabled_);
    qCInfo(lcSettings, "auto_delete settings applied: enabled=%s hours=%d", pending_enabled_ ? "True" : "False",
           pending_hours_);
}

bool HistorySettingsPage::confirm_reset() {
    // The reset cleans up at 24 hours at once and sets the cap to 1000: it can delete a lot.
    return msg_confirm(i18n::get(u"settings.history.reset_confirm_title"_s),
                       i18n::get(u"settings.history.reset_confirm_body"_s), true);
}

// reset() assigns the same true and 24 to its fields and passes them to the callback as literals,
// so a new default has to be changed there as well.
QVariantMap HistorySettingsPage::defaults() const {
    return {{keys::AUTO_DELETE, true}, {keys::AUTO_DELETE_HOURS, 24}, {keys::HISTORY_MAX_ITEMS, 1000}};
}

void HistorySettingsPage::reset() {
    auto_delete_ = true;
    age_hours_ = 24;
    pending_hours_ = 24;
    pending_enabled_ = true;
    // Without this, a change made just before the reset would fire later and repeat the clean-up
    // callback.
    history_apply_timer_.stop();
    settings_.update(defaults());
    if (callbacks_.on_cleanup_interval_changed)
        callbacks_.on_cleanup_interval_changed(24, true);
    // Comes last because build() reads the switch and age from the fields and the item cap from
    // the settings, which must all hold the defaults by then.
    rebuild();
}

void HistorySettingsPage::shutdown() {
    // Quitting within the delay must not leave the next start with the old, shorter limit.
    if (history_apply_timer_.isActive()) {
        history_apply_timer_.stop();
        // The callback is not called here, unlike when the timer fires: the values are just saved
        // for the next start.
        settings_.update({{keys::AUTO_DELETE_HOURS, pending_hours_}, {keys::AUTO_DELETE, pending_enabled_}});
    }
}

}  // namespace quarlo
