/*
 * Edits four hotkeys, each with a text field and a toggle, and takes them over only when Apply is
 * clicked. Apply reads the old values from the settings, checks for a clash with the panel hotkey,
 * offers each hotkey to its callback, and writes the settings once all are accepted. A refusal on
 * the way makes it hand the old values back to the callbacks that had already accepted. Resetting
 * follows a looser path, where a refused command hotkey does not hold back the others.
 */
#include "ui/settings/stack_page.h"

#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/settings/hotkey_page.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/toggle.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/hotkey_text.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// One hotkey with its settings keys, fallbacks and widgets. The widget pointers stay null until
// build() creates the row, and the old values are filled in again on each Apply, so neither may be
// read before that.
struct StackHotkeyField {
    QString command;  ///< empty for the paste-next hotkey
    QString hotkey_key;
    QString enabled_key;
    QString fallback;
    bool enabled_fallback;
    QLineEdit* edit = nullptr;
    Toggle* toggle = nullptr;
    QString old_hotkey;
    bool old_enabled = false;
};

// Gives the hotkey a field stands for, trimmed and in lower case: " Ctrl+Alt+R " becomes
// "ctrl+alt+r". A blank field means the fallback, so clearing the text does not remove a hotkey;
// the toggle does that. The clash check and the registration both go through here and so see the
// same text.
QString stack_field_hotkey(const StackHotkeyField& field) {
    const QString text = field.edit->text().trimmed().toLower();
    return text.isEmpty() ? field.fallback : text;
}

}  // namespace

QWidget* StackPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.stack.title"_s), 10);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.stack.description"_s), QString(TEXT_DIM), 11));

    // Shared, because the Apply handler needs the array after build() has returned. Order matters:
    // entry 0 is the paste-next hotkey with its own callback, and entries 1 to 3 are commands. In
    // "defaults::" the name before the colons finds the namespace, not this class's defaults()
    // method.
    auto fields = std::make_shared<std::array<StackHotkeyField, 4>>(std::array<StackHotkeyField, 4>{{
        {QString(), keys::STACK_HOTKEY, keys::STACK_HOTKEY_ENABLED, QString::fromLatin1(DEFAULT_STACK_HOTKEY),
         defaults::STACK_HOTKEY_ENABLED, nullptr, nullptr, {}, false},
        {u"restart"_s, keys::STACK_RESTART_HOTKEY, keys::STACK_RESTART_HOTKEY_ENABLED,
         QString::fromLatin1(defaults::STACK_RESTART_HOTKEY), defaults::STACK_RESTART_HOTKEY_ENABLED, nullptr, nullptr, {}, false},
        {u"previous"_s, keys::STACK_PREVIOUS_HOTKEY, keys::STACK_PREVIOUS_HOTKEY_ENABLED,
         QString::fromLatin1(defaults::STACK_PREVIOUS_HOTKEY), defaults::STACK_PREVIOUS_HOTKEY_ENABLED, nullptr, nullptr, {}, false},
        {u"skip"_s, keys::STACK_SKIP_HOTKEY, keys::STACK_SKIP_HOTKEY_ENABLED,
         QString::fromLatin1(defaults::STACK_SKIP_HOTKEY), defaults::STACK_SKIP_HOTKEY_ENABLED, nullptr, nullptr, {}, false},
    }});
    // Reads the saved hotkey rather than the text in the field, which makes it usable both for
    // filling the fields and for finding the values to roll back to.
    auto stored_hotkey = [this](const StackHotkeyField& field) {
        return setting_text(settings_, field.hotkey_key, field.fallback);
    };

    // A reference into the shared array, so the widgets stored through it are the ones the Apply
    // handler finds.
    StackHotkeyField& main = (*fields)[0];
    auto* enable_row = new QHBoxLayout;
    enable_row->addWidget(settings_ui::text_label(i18n::get(u"settings.stack.enable_hotkey"_s), QString(TEXT), 12), 1);
    main.toggle = new Toggle(setting_bool(settings_, main.enabled_key, main.enabled_fallback));
    main.toggle->setObjectName(u"settingsStackToggle"_s);
    enable_row->addWidget(main.toggle);
    layout->addLayout(enable_row);
    auto* main_row = new QHBoxLayout;
    main_row->addWidget(settings_ui::text_label(i18n::get(u"settings.stack.hotkey"_s), QString(TEXT), 12), 1);
    main.edit = new QLineEdit(stored_hotkey(main));
    main.edit->setObjectName(u"settingsStackHotkey"_s);
    main.edit->setMinimumWidth(145);
    main.edit->setStyleSheet(styles::line_edit_style());
    qt_i18n::set_placeholder_text(main.edit, u"Ctrl+Alt+Space"_s);
    main_row->addWidget(main.edit, 1);
    layout->addLayout(main_row);
    QLabel* status = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    status->setObjectName(u"settingsStackStatus"_s);
    layout->addWidget(status);

    // Same order as entries 1 to 3 of the fields, hence the i - 1 below. A new command needs a
    // label at the matching place.
    const QString command_labels[] = {u"settings.stack.restart_hotkey"_s, u"settings.stack.previous_hotkey"_s,
                                      u"settings.stack.skip_hotkey"_s};
    for (size_t i = 1; i < fields->size(); ++i) {
        StackHotkeyField& field = (*fields)[i];
        auto* row = new QHBoxLayout;
        row->addWidget(settings_ui::text_label(i18n::get(command_labels[i - 1]), QString(TEXT), 12), 1);
        field.edit = new QLineEdit(stored_hotkey(field));
        field.edit->setObjectName(u"settingsStackHotkey_"_s + field.command);
        field.edit->setMinimumWidth(145);
        field.edit->setStyleSheet(styles::line_edit_style());
        row->addWidget(field.edit);
        field.toggle = new Toggle(setting_bool(settings_, field.enabled_key, field.enabled_fallback));
        field.toggle->setObjectName(u"settingsStackToggle_"_s + field.command);
        row->addWidget(field.toggle);
        layout->addLayout(row);
    }

    auto* apply = new QPushButton(i18n::get(u"common.apply"_s));
    apply->setObjectName(u"settingsStackApply"_s);
    apply->setFixedHeight(32);
    apply->setCursor(Qt::PointingHandCursor);
    apply->setStyleSheet(styles::btn_primary());
    auto* apply_row = new QHBoxLayout;
    apply_row->addStretch(1);
    apply_row->addWidget(apply);
    layout->addLayout(apply_row);

    QPointer<QLabel> guarded_status = status;
    // Nothing is registered or saved while the user edits; it all happens in this handler. It
    // keeps the field array alive by holding a share of it.
    connect(apply, &QPushButton::clicked, this, [this, fields, guarded_status, stored_hotkey] {
        // Taken anew on each click, so a second Apply falls back to what the first one saved and
        // not to what the page showed when it was built.
        for (StackHotkeyField& field : *fields) {
            field.old_hotkey = stored_hotkey(field);
            field.old_enabled = setting_bool(settings_, field.enabled_key, field.enabled_fallback);
        }
        // Restores the widgets only. Hotkeys that were already accepted have to be handed back
        // through the callbacks separately.
        auto put_back_all = [fields] {
            for (StackHotkeyField& field : *fields) {
                field.edit->setText(field.old_hotkey);
                field.toggle->set_checked_silently(field.old_enabled);
            }
        };
        auto show_refusal = [guarded_status] {
            if (!guarded_status)
                return;
            guarded_status->setStyleSheet(u"color: "_s % RED % u"; font-size: 11px;"_s);
            guarded_status->setText(i18n::get(u"settings.stack.registration_failed"_s));
        };
        // Our own panel holds that combination: the system would refuse it as taken.
        const std::optional<ParsedHotkey> panel_keys = parse_hotkey(panel_hotkey_.hotkey()).hotkey;
        // Runs before the first callback, so a clash returns with no registration changed and the
        // typed text still in place. Parsed combinations are compared, not strings. Switched-off
        // fields are skipped, and so is the whole check when the panel hotkey does not parse.
        for (const StackHotkeyField& field : *fields) {
            if (panel_keys && field.toggle->isChecked() && parse_hotkey(stack_field_hotkey(field)).hotkey == panel_keys) {
                if (guarded_status) {
                    guarded_status->setStyleSheet(u"color: "_s % RED % u"; font-size: 11px;"_s);
                    guarded_status->setText(
                        i18n::get(u"settings.stack.panel_hotkey_clash"_s, {{u"hotkey"_s, panel_hotkey_.hotkey().toUpper()}}));
                }
                return;
            }
        }
        StackHotkeyField& main = (*fields)[0];
        const QString main_hotkey = stack_field_hotkey(main);
        const bool main_enabled = main.toggle->isChecked();
        // The paste-next hotkey goes first. If it is refused, no command has been offered yet, so
        // there is nothing to roll back in the callbacks. A callback that is not set counts as
        // acceptance.
        if (callbacks_.on_stack_hotkey_changed && !callbacks_.on_stack_hotkey_changed(main_hotkey, main_enabled)) {
            main.edit->setText(main.old_hotkey);
            main.toggle->set_checked_silently(main.old_enabled);
            show_refusal();
            return;
        }
        // Collected here and written after the loop, so an early return leaves the settings as
        // they were.
        QVariantMap values{{main.enabled_key, main_enabled}, {main.hotkey_key, main_hotkey}};
        for (size_t i = 1; i < fields->size(); ++i) {
            StackHotkeyField& field = (*fields)[i];
            const QString hotkey = stack_field_hotkey(field);
            const bool enabled = field.toggle->isChecked();
            // Switched-off commands are passed on too, with enabled false, so that the callback
            // learns of a hotkey being turned off.
            if (callbacks_.on_stack_command_hotkey_changed &&
                !callbacks_.on_stack_command_hotkey_changed(field.command, hotkey, enabled)) {
                if (callbacks_.on_stack_hotkey_changed)
                    callbacks_.on_stack_hotkey_changed(main.old_hotkey, main.old_enabled);
                // Hands back the commands accepted before this one, newest first. If entry 3 is
                // refused, entries 2 and 1 get their old values; if entry 1 is refused, back
                // starts at 0 and the loop does not run. Stopping at 1 also keeps the unsigned
                // counter from wrapping below zero.
                for (size_t back = i - 1; back >= 1; --back) {
                    const StackHotkeyField& accepted = (*fields)[back];
                    if (callbacks_.on_stack_command_hotkey_changed)
                        callbacks_.on_stack_command_hotkey_changed(accepted.command, accepted.old_hotkey,
                                                                   accepted.old_enabled);
                }
                put_back_all();
                show_refusal();
                return;
            }
            values.insert(field.enabled_key, enabled);
            values.insert(field.hotkey_key, hotkey);
        }
        // Reached only when no callback refused, so the four pairs are stored in one update.
        settings_.update(values);
        if (guarded_status) {
            guarded_status->setStyleSheet(u"color: "_s % TEXT_DIM % u"; font-size: 11px;"_s);
            guarded_status->setText(i18n::get(u"settings.stack.saved"_s));
        }
    });
    return card;
}

// Besides the four hotkey pairs this holds the show-completed setting, which has no widget on this
// card but is still put back by reset().
QVariantMap StackPage::defaults() const {
    return {{keys::STACK_HOTKEY_ENABLED, true},
            {keys::STACK_HOTKEY, QString::fromLatin1(DEFAULT_STACK_HOTKEY)},
            {keys::STACK_RESTART_HOTKEY_ENABLED, true},
            {keys::STACK_RESTART_HOTKEY, u"ctrl+alt+r"_s},
            {keys::STACK_PREVIOUS_HOTKEY_ENABLED, false},
            {keys::STACK_PREVIOUS_HOTKEY, u"ctrl+alt+left"_s},
            {keys::STACK_SKIP_HOTKEY_ENABLED, false},
            {keys::STACK_SKIP_HOTKEY, u"ctrl+alt+right"_s},
            {keys::STACK_SHOW_COMPLETED, true}};
}

// Offers the defaults to the callbacks before storing them. If the paste-next hotkey is refused,
// it stops there and stores nothing.
void StackPage::reset() {
    QVariantMap values = defaults();
    if (callbacks_.on_stack_hotkey_changed &&
        !callbacks_.on_stack_hotkey_changed(QString::fromLatin1(DEFAULT_STACK_HOTKEY), true)) {
        msg_info(i18n::get(u"settings.stack.title"_s), i18n::get(u"settings.stack.registration_failed"_s));
        return;
    }
    struct CommandReset {
        QString command;
        QString enabled_key;
        QString hotkey_key;
    };
    const CommandReset commands[] = {
        {u"restart"_s, keys::STACK_RESTART_HOTKEY_ENABLED, keys::STACK_RESTART_HOTKEY},
        {u"previous"_s, keys::STACK_PREVIOUS_HOTKEY_ENABLED, keys::STACK_PREVIOUS_HOTKEY},
        {u"skip"_s, keys::STACK_SKIP_HOTKEY_ENABLED, keys::STACK_SKIP_HOTKEY},
    };
    bool refused = false;
    // Unlike Apply, a refusal here undoes nothing: the loop goes on, and the remaining defaults
    // are still stored. With "previous" refused, the defaults for "restart" and "skip" can still
    // take effect.
    for (const CommandReset& command : commands) {
        const bool enabled = values.value(command.enabled_key).toBool();
        const QString hotkey = values.value(command.hotkey_key).toString();
        // A hotkey the system refused is never stored: its settings keep the old values.
        if (callbacks_.on_stack_command_hotkey_changed &&
            !callbacks_.on_stack_command_hotkey_changed(command.command, hotkey, enabled)) {
            values.remove(command.enabled_key);
            values.remove(command.hotkey_key);
            refused = true;
        }
    }
    settings_.update(values);
    // Comes after the update because build() fills its fields from the settings; the other way
    // round the card would show the old values.
    rebuild();
    if (refused)
        msg_info(i18n::get(u"settings.stack.title"_s), i18n::get(u"settings.stack.registration_failed"_s));
}

}  // namespace quarlo
