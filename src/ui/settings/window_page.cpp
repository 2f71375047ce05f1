/*
 * Shows and saves the window behaviour switches, the login start and the look of the list. load()
 * copies the switch states from the settings into fields and has to run before build(), which
 * takes the switches from those fields but reads density and grouping straight from the settings.
 * Each change is written at once and then reported through an optional callback. Starting at login
 * goes its own way through StartupSync, because that step can fail and the switch must then go
 * back. reset() follows the same split between the login entry and the plain settings.
 */
#include "ui/settings/window_page.h"

#include "core/support/startup_sync.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/toggle.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// One switch of the card. The key also forms the toggle's object name and decides which handler
// the toggle is connected to.
struct WindowSwitchRow {
    QString label;
    QString note;
    QString key;
};

// Each item pairs a translation key for the caption with the value that is stored. A current value
// without an entry selects the first item: for density, "balanced" gives index 1, while an unknown
// word gives index 0, "comfortable". The index is set before the caller connects its signal, so
// filling the list saves nothing.
NoWheelComboBox* appearance_combo(const QString& current, const QList<std::pair<QString, QString>>& items) {
    auto* combo = new NoWheelComboBox;
    combo->setStyleSheet(styles::combo_style(true));
    for (const auto& [key, value] : items)
        combo->addItem(i18n::get(key), value);
    const int index = combo->findData(current);
    combo->setCurrentIndex(index >= 0 ? index : 0);
    return combo;
}

}  // namespace

// Each plain switch falls back on its constant from the defaults namespace when it is read. The
// login state is asked of StartupSync instead, which needs services_.autostart to be set, as it is
// dereferenced without a test.
void WindowPage::load() {
    open_at_cursor_ = setting_bool(settings_, keys::OPEN_AT_CURSOR, defaults::OPEN_AT_CURSOR);
    close_after_copy_ = setting_bool(settings_, keys::CLOSE_AFTER_COPY, defaults::CLOSE_AFTER_COPY);
    promote_copied_to_top_ = setting_bool(settings_, keys::PROMOTE_COPIED_TO_TOP, defaults::PROMOTE_COPIED_TO_TOP);
    always_on_top_ = setting_bool(settings_, keys::ALWAYS_ON_TOP, defaults::ALWAYS_ON_TOP);
    close_on_outside_click_ = setting_bool(settings_, keys::CLOSE_ON_OUTSIDE_CLICK, defaults::CLOSE_ON_OUTSIDE_CLICK);
    startup_enabled_ = StartupSync(*services_.autostart, settings_).get_startup_enabled(paths::is_frozen());
}

QWidget* WindowPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Window Behaviour"_s, 8);

    const WindowSwitchRow rows[] = {
        {u"Always open at mouse cursor\n(OFF = remember last position)"_s,
         u"When OFF: first open at cursor, then reopens at last closed position."_s, keys::OPEN_AT_CURSOR},
        {u"Close panel after copying\n(OFF = panel stays open)"_s,
         u"When OFF: keep the panel open so you can copy multiple items."_s, keys::CLOSE_AFTER_COPY},
        {i18n::get(u"settings.promote_copied_label"_s), i18n::get(u"settings.promote_copied_note"_s),
         keys::PROMOTE_COPIED_TO_TOP},
        {u"Always on top\n(all Quarlo Clipboard windows stay above other windows)"_s,
         u"When ON: Quarlo Clipboard windows will always appear above every other window."_s, keys::ALWAYS_ON_TOP},
        {u"Close panel when clicking outside\n(OFF = panel stays open on outside click)"_s,
         u"When ON: clicking anywhere outside Quarlo Clipboard dismisses the panel."_s, keys::CLOSE_ON_OUTSIDE_CLICK},
        {u"Start at login\n(launches Quarlo Clipboard automatically when you log in)"_s,
         u"When ON: Quarlo Clipboard starts when you log in, through your desktop's autostart entry."_s,
         keys::STARTUP_ENABLED},
    };
    // Matched to rows by position alone: states[i] is the state of rows[i]. A switch added,
    // removed or moved in one array needs the same change in the other, or toggles show each
    // other's state.
    const bool states[] = {open_at_cursor_, close_after_copy_, promote_copied_to_top_, always_on_top_,
                           close_on_outside_click_, startup_enabled_};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Separators stand between the rows, so the first row gets none above it.
        if (i > 0)
            layout->addWidget(settings_ui::separator_line());
        auto* row = new QHBoxLayout;
        row->addWidget(settings_ui::text_label(i18n::literal(rows[i].label), QString(TEXT), 12), 1);
        // The state is passed to the constructor, before the signal is connected, so building the
        // page does not run the handlers.
        auto* toggle = new Toggle(states[i]);
        toggle->setObjectName(u"settingsToggle_"_s + rows[i].key);
        row->addWidget(toggle);
        layout->addLayout(row);
        layout->addWidget(settings_ui::text_label(i18n::literal(rows[i].note), QString(TEXT_DIM), 11, true));
        // The handler outlives this loop and the rows array, so it captures its own copy of the
        // key.
        const QString key = rows[i].key;
        // The login switch needs a handler that knows its toggle, so that a failed change can be
        // undone on screen.
        if (key == keys::STARTUP_ENABLED)
            connect(toggle, &Toggle::toggled, this, [this, toggle](bool on) { on_startup_toggle(toggle, on); });
        else
            connect(toggle, &Toggle::toggled, this, [this, key](bool on) { on_panel_toggle(key, on); });
    }
    layout->addWidget(settings_ui::separator_line());

    auto* looks = new QHBoxLayout;
    looks->setSpacing(8);
    auto box_label = [](const QString& text) {
        QLabel* label = settings_ui::text_label(text, QString(TEXT), 12);
        // Short captions keep their width beside the stretching boxes.
        label->setWordWrap(false);
        // A text label that wraps would give up width to the lists, which are added with stretch
        // 1. Without wrapping, its preferred width is that of the whole caption.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        return label;
    };
    looks->addWidget(box_label(i18n::get(u"settings.appearance.density"_s)));
    auto* density = appearance_combo(setting_text(settings_, keys::UI_DENSITY, QString::fromLatin1(defaults::UI_DENSITY)),
                                     {{u"settings.appearance.comfortable"_s, u"comfortable"_s},
                                      {u"settings.appearance.balanced"_s, u"balanced"_s},
                                      {u"settings.appearance.compact"_s, u"compact"_s}});
    density->setObjectName(u"settingsDensity"_s);
    looks->addWidget(density, 1);
    looks->addWidget(box_label(i18n::get(u"settings.appearance.grouping"_s)));
    auto* grouping = appearance_combo(
        setting_text(settings_, keys::HISTORY_GROUP_MODE, QString::fromLatin1(defaults::HISTORY_GROUP_MODE)),
        {{u"settings.appearance.group_none"_s, u"none"_s},
         {u"settings.appearance.group_source"_s, u"source"_s},
         {u"settings.appearance.group_date"_s, u"date"_s}});
    grouping->setObjectName(u"settingsGrouping"_s);
    looks->addWidget(grouping, 1);
    layout->addLayout(looks);
    // This signal also fires when code changes the index, not only on a user's pick, so the
    // connection has to come after the starting index is set. Choosing the entry that is already
    // selected emits nothing and writes nothing.
    connect(density, &QComboBox::currentIndexChanged, this,
            [this, density] { set_appearance(keys::UI_DENSITY, density->currentData().toString()); });
    connect(grouping, &QComboBox::currentIndexChanged, this,
            [this, grouping] { set_appearance(keys::HISTORY_GROUP_MODE, grouping->currentData().toString()); });
    return card;
}

// Picks the field and the callback that belong to the key, then saves, then notifies. The last
// branch takes whatever key is left, so a new plain switch needs its own branch above it; without
// one it would change close_on_outside_click_ and call that callback. Since each branch sets the
// pointer, it is not null below.
void WindowPage::on_panel_toggle(const QString& key, bool state) {
    const std::function<void(bool)>* callback = nullptr;
    if (key == keys::OPEN_AT_CURSOR) {
        open_at_cursor_ = state;
        callback = &callbacks_.on_open_at_cursor_changed;
    } else if (key == keys::CLOSE_AFTER_COPY) {
        close_after_copy_ = state;
        callback = &callbacks_.on_close_after_copy_changed;
    } else if (key == keys::PROMOTE_COPIED_TO_TOP) {
        promote_copied_to_top_ = state;
        callback = &callbacks_.on_promote_copied_to_top_changed;
    } else if (key == keys::ALWAYS_ON_TOP) {
        always_on_top_ = state;
        callback = &callbacks_.on_always_on_top_changed;
    } else {
        close_on_outside_click_ = state;
        callback = &callbacks_.on_close_on_outside_changed;
    }
    // Saved before the callback runs, so a listener that reads the settings finds the new value.
    // The callback itself may be empty, which is tested before the call.
    settings_.update({{key, state}});
    if (*callback)
        (*callback)(state);
    qCInfo(lcSettings, "%s = %s", qUtf8Printable(key), state ? "True" : "False");
}

void WindowPage::on_startup_toggle(Toggle* toggle, bool state) {
    // Kept for the failure path, where both the field and the switch return to it.
    const bool previous = startup_enabled_;
    startup_enabled_ = state;
    if (StartupSync(*services_.autostart, settings_).set_startup_enabled(state)) {
        if (callbacks_.on_startup_changed)
            callbacks_.on_startup_changed(state);
        qCInfo(lcSettings, "startup = %s", state ? "True" : "False");
        return;
    }
    // The change did not go through: the user is told, no callback runs, and the field and the
    // toggle are put back so that they agree again.
    msg_info(i18n::get(u"settings.startup_error_title"_s), i18n::get(u"settings.startup_error_body"_s));
    startup_enabled_ = previous;
    toggle->set_checked_silently(previous);
}

// No field mirrors density or grouping. The callback carries no value either, so the new one is
// stored before it is called.
void WindowPage::set_appearance(const QString& key, const QString& value) {
    settings_.set(key, value);
    if (callbacks_.on_panel_appearance_changed)
        callbacks_.on_panel_appearance_changed();
}

// The same values stand again as literals in reset(), in the fields and in the callback calls, so
// a changed default must be changed there too. The density default, "balanced", is the second
// entry of its list and not the first.
QVariantMap WindowPage::defaults() const {
    return {{keys::OPEN_AT_CURSOR, false},     {keys::CLOSE_AFTER_COPY, true},
            {keys::PROMOTE_COPIED_TO_TOP, false}, {keys::ALWAYS_ON_TOP, true},
            {keys::CLOSE_ON_OUTSIDE_CLICK, false}, {keys::STARTUP_ENABLED, true},
            {keys::UI_DENSITY, u"balanced"_s},  {keys::HISTORY_GROUP_MODE, u"none"_s}};
}

// Tries the login entry first, then resets the fields, the settings and the listeners in that
// order.
void WindowPage::reset() {
    QVariantMap values = defaults();
    if (!StartupSync(*services_.autostart, settings_).set_startup_enabled(true))
        values.remove(keys::STARTUP_ENABLED);
    open_at_cursor_ = false;
    close_after_copy_ = true;
    promote_copied_to_top_ = false;
    always_on_top_ = true;
    close_on_outside_click_ = false;
    // Takes the login state from the settings as they stand after the attempt, so the field does
    // not assume that it worked. If the key is absent, the field keeps its earlier value.
    if (settings_.all().contains(keys::STARTUP_ENABLED))
        startup_enabled_ = setting_bool(settings_, keys::STARTUP_ENABLED, true);
    // The login key is left to StartupSync and must not be in this bulk write, which would
    // otherwise store true even after a failed attempt.
    values.remove(keys::STARTUP_ENABLED);
    settings_.update(values);
    if (callbacks_.on_open_at_cursor_changed)
        callbacks_.on_open_at_cursor_changed(false);
    if (callbacks_.on_close_after_copy_changed)
        callbacks_.on_close_after_copy_changed(true);
    if (callbacks_.on_promote_copied_to_top_changed)
        callbacks_.on_promote_copied_to_top_changed(false);
    if (callbacks_.on_always_on_top_changed)
        callbacks_.on_always_on_top_changed(true);
    if (callbacks_.on_close_on_outside_changed)
        callbacks_.on_close_on_outside_changed(false);
    if (callbacks_.on_panel_appearance_changed)
        callbacks_.on_panel_appearance_changed();
    // Comes last because the widgets take their states from the fields and the settings, and both
    // have to hold the reset values by then.
    rebuild();
}

}  // namespace quarlo
