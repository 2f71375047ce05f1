// The Locked Notes and Privacy pages: how notes lock and clear the clipboard, the privacy
// rules capture applies with a tester for custom patterns, clearing the history, and Reset
// Everything.

#include "core/store/database.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/notes/vault_window.h"
#include "ui/settings/reset_everything_dialog.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/settings_window.h"
#include "ui/settings/toggle.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/privacy_rules.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include <algorithm>

// Only declared here, so the category must be defined once elsewhere in the program; warnings from
// the stats code and the reset confirmation go through it.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Pairs a translation key with the number that gets stored. choice_list shows the translated key
// and keeps the number as item data, so what is saved depends neither on the language nor on the
// position in the list.
struct ChoiceEntry {
    const char* key;
    int value;
};

// Values are seconds, except that 0 means at once and -1 means no time limit until the window
// closes. The order matters: choice_list falls back to the first entry, so a stored 42 is shown as
// "immediately".
const ChoiceEntry AUTO_LOCK_CHOICES[] = {
    {"settings.vault.auto_lock_options.immediately", 0},
    {"settings.vault.auto_lock_options.one_minute", 60},
    {"settings.vault.auto_lock_options.five_minutes", 300},
    {"settings.vault.auto_lock_options.fifteen_minutes", 900},
    {"settings.vault.auto_lock_options.thirty_minutes", 1800},
    {"settings.vault.auto_lock_options.until_close", -1},
};

// Seconds again, but without a 0 entry; section_vault turns a stored 0 into the default before the
// lookup. An unlisted value such as 45 shows the first entry, 15 seconds.
const ChoiceEntry CLEAR_DELAY_CHOICES[] = {
    {"settings.vault.clear_delay_options.fifteen_seconds", 15},
    {"settings.vault.clear_delay_options.thirty_seconds", 30},
    {"settings.vault.clear_delay_options.sixty_seconds", 60},
    {"settings.vault.clear_delay_options.two_minutes", 120},
};

// `id` is what the settings list stores and what ends the switch's object name; `label` is English
// source text that goes through i18n::literal when the row is built.
struct PatternSwitch {
    const char* id;
    const char* label;
};

// Renaming an id orphans what users have stored: the switch would show off, and the old id would
// stay in the list, because set_privacy_pattern removes only the id it is given.
const PatternSwitch PATTERN_SWITCHES[] = {
    {"credit_card", "Credit card number"},
    {"email", "Email address"},
    {"phone", "Phone number"},
    {"otp", "OTP / 2FA code"},
    {"api_key", "API key-like token"},
    {"jwt", "JWT token"},
    {"private_key", "Private key block"},
    {"password_like", "Password-like short complex text"},
};

// The entry whose value the stored one names; an absent or empty value counts as `absent`,
// an unknown one leaves the first entry shown.
template <size_t N>
NoWheelComboBox* choice_list(const ChoiceEntry (&choices)[N], const QVariant& stored, int absent, int min_width,
                             const QString& name) {
    auto* combo = new NoWheelComboBox;
    combo->setObjectName(name);
    combo->setStyleSheet(styles::combo_style(false, min_width));
    combo->setMinimumWidth(min_width);
    for (const ChoiceEntry& choice : choices)
        combo->addItem(i18n::get(QString::fromLatin1(choice.key)), choice.value);
    // A string of blanks counts as empty too. The type test comes first so that only text is
    // trimmed, while numbers go straight to variant_to_number.
    const bool empty = !stored.isValid() || stored.isNull() ||
                       (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty());
    const std::optional<double> number = empty ? std::optional<double>(absent) : variant_to_number(stored);
    // The trip through int lets only whole numbers reach the lookup: 60.0 finds the entry 60,
    // while 60.5 becomes 60, differs from the original and gives -1. findData also answers -1 for
    // a number that is not in the list.
    const int index = number && *number == double(int(*number)) ? combo->findData(int(*number)) : -1;
    // Index -1 would leave the box blank, so each miss is raised to 0, the first entry.
    combo->setCurrentIndex(std::max(index, 0));
    return combo;
}

// Turns the text of a list field into the list that is stored: "a, ,b," gives "a" and "b". Order
// and duplicates are kept.
QStringList comma_list(const QString& text) {
    QStringList items;
    for (const QString& piece : text.split(u',')) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// The button has no parent yet; the layout it is added to hands it to the card, which then owns
// it. Connecting `clicked` is left to the caller.
QPushButton* privacy_button(const QString& text, const QString& style, int height, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

// The counterpart of comma_list: "a" and "b" are shown as "a, b", and the added space is trimmed
// off again on reading. The text is set in the constructor, before a caller connects textChanged,
// so filling the field stores nothing.
QLineEdit* list_field(const QStringList& items, const QString& placeholder, const QString& name) {
    auto* field = new QLineEdit(items.join(u", "_s));
    field->setObjectName(name);
    field->setStyleSheet(styles::line_edit_style());
    qt_i18n::set_placeholder_text(field, placeholder);
    return field;
}

}  // namespace

// There is no save step: each control starts from the stored value and writes its own key as soon
// as the user changes it.
QWidget* SettingsWindow::section_vault() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.vault.title"_s), 10);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.description"_s), QString(TEXT_DIM), 11));

    auto* lock_row = new QHBoxLayout;
    lock_row->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.auto_lock_after"_s), QString(TEXT), 12), 1);
    // A stored value outside the list is only displayed as the first entry; the setting itself
    // keeps it until the user picks something.
    NoWheelComboBox* auto_lock = choice_list(AUTO_LOCK_CHOICES, settings_.get(keys::VAULT_AUTO_LOCK_SECONDS),
                                             defaults::VAULT_AUTO_LOCK_SECONDS, 150, u"settingsVaultAutoLock"_s);
    // Selected before it is connected: building the page writes nothing.
    connect(auto_lock, &QComboBox::activated, this, [this, auto_lock](int i) {
        // Stores the seconds held as item data, not the row number, so entries can be reordered
        // without changing the meaning of saved settings.
        settings_.set(keys::VAULT_AUTO_LOCK_SECONDS, auto_lock->itemData(i).toInt());
    });
    lock_row->addWidget(auto_lock);
    layout->addLayout(lock_row);

    // The switch and the delay below are independent: turning clearing off neither disables the
    // delay list nor changes its stored value.
    toggle_row(layout, i18n::get(u"settings.vault.clear_clipboard_toggle"_s), keys::VAULT_CLEAR_CLIPBOARD_ENABLED,
               defaults::VAULT_CLEAR_CLIPBOARD_ENABLED);
    auto* delay_row = new QHBoxLayout;
    delay_row->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.clear_delay"_s), QString(TEXT), 12), 1);
    // A local copy, so replacing a 0 below changes what is shown and not what is stored.
    QVariant stored_delay = settings_.get(keys::VAULT_CLEAR_CLIPBOARD_SECONDS);
    // An invalid variant makes choice_list select the default delay; left as 0, the value would
    // miss every entry and show the first one instead. A value that is no number compares unequal
    // to 0.0 and passes through unchanged.
    if (variant_to_number(stored_delay) == 0.0)
        stored_delay = QVariant();
    NoWheelComboBox* delay = choice_list(CLEAR_DELAY_CHOICES, stored_delay, defaults::VAULT_CLEAR_CLIPBOARD_SECONDS,
                                         110, u"settingsVaultClearDelay"_s);
    // `activated` reports only choices made by the user, so selecting an entry from code does not
    // write the setting.
    connect(delay, &QComboBox::activated, this, [this, delay](int i) {
        settings_.set(keys::VAULT_CLEAR_CLIPBOARD_SECONDS, delay->itemData(i).toInt());
    });
    delay_row->addWidget(delay);
    layout->addLayout(delay_row);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.backup_warning"_s), QString(TEXT_DIM), 11));
    layout->addWidget(settings_ui::separator_line());
    toggle_row(layout, i18n::get(u"settings.vault.lock_on_windows_lock"_s), keys::LOCK_VAULT_ON_WINDOWS_LOCK,
               defaults::LOCK_VAULT_ON_WINDOWS_LOCK);
    toggle_row(layout, i18n::get(u"settings.vault.clear_on_windows_lock"_s), keys::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK,
               defaults::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK);
    layout->addWidget(
        settings_ui::text_label(i18n::get(u"settings.vault.clear_on_windows_lock_note"_s), QString(TEXT_DIM), 10, true));
    QPushButton* open = privacy_button(i18n::literal(u"Open Locked Notes"_s), settings_ui::btn_style(QString(ACCENT)), 32,
                                       u"settingsOpenVault"_s);
    connect(open, &QPushButton::clicked, this, &SettingsWindow::open_vault);
    layout->addWidget(open);
    return card;
}

void SettingsWindow::open_vault() {
    // Both pointers are optional services and are dereferenced for the window's constructor below,
    // so one missing is enough to show the message instead.
    if (!services_.vault || !services_.note_clipboard) {
        msg_info(i18n::literal(u"Locked Notes"_s), i18n::literal(u"Vault not initialised."_s));
        return;
    }
    // The window deletes itself when closed; the guarded pointer empties with it.
    auto* window = new VaultWindow(*services_.vault, *services_.note_clipboard, settings_, this);
    // Set before exec, whose nested event loop keeps the rest of the program running, so other
    // code can reach the open window meanwhile.
    vault_window_ = window;
    window->exec();
    // `window` must not be used once exec has returned, because the window deletes itself on
    // closing; only the member is touched here.
    vault_window_ = nullptr;
}

// Besides building the card, this stores the two clear buttons and the activity label in members,
// through which set_clearing and refresh_privacy_stats_label update them later. Building again
// points those members at the new widgets.
QWidget* SettingsWindow::section_privacy() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Privacy"_s), 10);

    auto* clear_row = new QHBoxLayout;
    clear_row->setSpacing(8);
    QPushButton* clear_all_button =
        privacy_button(i18n::literal(u"Clear All History"_s), settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s),
                       34, u"settingsClearHistory"_s);
    QPushButton* clear_pinned_button = privacy_button(
        i18n::literal(u"Clear Pinned"_s), settings_ui::btn_style(u"#AA6622"_s, u"#3A2200"_s, u"#FFD080"_s), 34,
        u"settingsClearPinned"_s);
    // A card built while a clearing runs has to start with both buttons off, since set_clearing
    // reached only the buttons that existed when it was called.
    clear_all_button->setEnabled(!clearing_);
    clear_pinned_button->setEnabled(!clearing_);
    clear_history_button_ = clear_all_button;
    clear_pinned_button_ = clear_pinned_button;
    clear_row->addWidget(clear_all_button);
    clear_row->addWidget(clear_pinned_button);
    layout->addLayout(clear_row);
    connect(clear_all_button, &QPushButton::clicked, this, &SettingsWindow::clear_all);
    connect(clear_pinned_button, &QPushButton::clicked, this, &SettingsWindow::clear_pinned);
    layout->addWidget(settings_ui::separator_line());

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.excluded_apps"_s)));
    QLineEdit* apps = list_field(setting_text_list(settings_, keys::PRIVACY_EXCLUDED_APPS),
                                 u"KeePassXC, Bitwarden, 1Password, gnome-terminal"_s, u"settingsExcludedApps"_s);
    // Runs on each edit and replaces the whole stored list. It would also run on a setText from
    // code, which is why add_last_source_app blocks the field's signals.
    connect(apps, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_.set(keys::PRIVACY_EXCLUDED_APPS, comma_list(text)); });
    layout->addWidget(apps);
    QPushButton* add_last = privacy_button(i18n::get(u"settings.privacy.add_last_source"_s),
                                           settings_ui::btn_style(QString(ACCENT_DIM)), 30, u"settingsAddLastSource"_s);
    // The captured field sits on the same card as the button, so a click cannot outlive it.
    connect(add_last, &QPushButton::clicked, this, [this, apps] { add_last_source_app(apps); });
    layout->addWidget(add_last);

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.sensitive_filters"_s)));
    // Read once to set the switches. Later changes go through set_privacy_pattern, which reads the
    // stored list afresh, so one switch does not undo another.
    const QStringList enabled = setting_text_list(settings_, keys::PRIVACY_ENABLED_PATTERNS);
    for (const PatternSwitch& pattern : PATTERN_SWITCHES) {
        auto* row = new QHBoxLayout;
        row->addWidget(settings_ui::text_label(i18n::literal(QString::fromLatin1(pattern.label)), QString(TEXT), 12), 1);
        // A QString of its own for each row: the handler captures it by value and runs long after
        // the loop has ended.
        const QString id = QString::fromLatin1(pattern.id);
        // The state is given in the constructor, before `toggled` is connected, so building the
        // row does not write the list. The id must match exactly, including case.
        auto* toggle = new Toggle(enabled.contains(id));
        toggle->setObjectName(u"settingsPattern_"_s + id);
        connect(toggle, &Toggle::toggled, this, [this, id](bool on) { set_privacy_pattern(id, on); });
        row->addWidget(toggle);
        layout->addLayout(row);
    }
    toggle_row(layout, i18n::literal(u"Skip private/incognito browser windows when title is detectable"_s),
               keys::PRIVACY_SKIP_PRIVATE_WINDOWS, defaults::PRIVACY_SKIP_PRIVATE_WINDOWS)
        ->setObjectName(u"settingsSkipPrivateWindows"_s);

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.custom_regex"_s)));
    QLineEdit* rules = list_field(setting_text_list(settings_, keys::PRIVACY_CUSTOM_PATTERNS),
                                  u"ghp_[A-Za-z0-9]{20,}, -----BEGIN"_s, u"settingsCustomPatterns"_s);
    connect(rules, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_.set(keys::PRIVACY_CUSTOM_PATTERNS, comma_list(text)); });
    layout->addWidget(rules);
    auto* tester = new QLineEdit;
    tester->setObjectName(u"settingsRegexTest"_s);
    tester->setStyleSheet(styles::line_edit_style());
    qt_i18n::set_placeholder_text(tester, i18n::get(u"settings.privacy.regex_test_placeholder"_s));
    layout->addWidget(tester);
    QLabel* result = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    result->setObjectName(u"settingsRegexResult"_s);
    // The result can quote the user's rule or an error text. Plain text keeps characters such as
    // "<b>" in it visible instead of having them read as markup.
    result->setTextFormat(Qt::PlainText);
    layout->addWidget(result);
    // The rules are read from the field at each change of the test text, so the test uses what is
    // typed there now. Editing the rules alone does not run it; the result stays until the test
    // text changes.
    connect(tester, &QLineEdit::textChanged, this,
            [this, rules, result](const QString& text) { test_privacy_regex(text, rules->text(), result); });

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.activity"_s)));
    privacy_stats_label_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    privacy_stats_label_->setObjectName(u"settingsPrivacyStats"_s);
    // Gives the label a count of 0 to begin with, because the refresh below leaves the text alone
    // when there is no database or the query fails.
    privacy_stats_label_->setText(i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, 0}}));
    layout->addWidget(privacy_stats_label_);
    // Must follow the assignment of privacy_stats_label_, which it writes to.
    refresh_privacy_stats_label();
    QPushButton* reset_stats = privacy_button(i18n::get(u"settings.privacy.reset_activity"_s), styles::btn_ghost(), 30,
                                              u"settingsResetPrivacyStats"_s);
    connect(reset_stats, &QPushButton::clicked, this, &SettingsWindow::reset_privacy_stats);
    layout->addWidget(reset_stats);

    layout->addWidget(settings_ui::separator_line());
    QLabel* reset_heading = settings_ui::text_label(i18n::literal(u"Reset App"_s), QString(TEXT), 12);
    // Appended to the existing style sheet, because setting a new one would drop the colour and
    // size that text_label gave the heading.
    reset_heading->setStyleSheet(reset_heading->styleSheet() + u" font-weight: 600;"_s);
    layout->addWidget(reset_heading);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"This will delete everything - all clipboard history, favorites, locked notes, settings, and "
                      u"temporary files - then restart Quarlo Clipboard fresh."_s),
        QString(TEXT_DIM), 11));
    QPushButton* reset = privacy_button(i18n::literal(u"Reset Everything"_s),
                                        settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s), 34,
                                        u"settingsResetEverything"_s);
    connect(reset, &QPushButton::clicked, this, &SettingsWindow::reset_app);
    layout->addWidget(reset);
    return card;
}

// Rebuilds the list without `key` and appends it when enabled, so an id is never stored twice by
// this path. From "email, otp, email", switching email on gives "otp, email" and switching it off
// gives "otp". Ids without a switch on the page are kept.
void SettingsWindow::set_privacy_pattern(const QString& key, bool enabled) {
    QStringList ids;
    for (const QVariant& entry : settings_.get(keys::PRIVACY_ENABLED_PATTERNS).toList())
        ids << entry.toString();
    ids.removeAll(key);
    if (enabled)
        ids << key;
    settings_.set(keys::PRIVACY_ENABLED_PATTERNS, ids);
}

void SettingsWindow::add_last_source_app(QLineEdit* line_edit) {
    QString name;
    // No database, a failed query and an empty answer all end with an empty name, and so with the
    // same message to the user.
    if (services_.db) {
        try {
            name = services_.db->get_latest_source_app().trimmed();
        } catch (const std::exception&) {
            name.clear();
        }
    }
    if (name.isEmpty()) {
        msg_info(i18n::get(u"settings.privacy.excluded_apps"_s), i18n::get(u"settings.privacy.no_source"_s));
        return;
    }
    // Starts from the text in the field, so entries the user has just typed are kept.
    QStringList items = comma_list(line_edit->text());
    // Case is ignored: with "firefox" in the list, "Firefox" is not added a second time.
    if (!items.contains(name, Qt::CaseInsensitive))
        items << name;
    // Without the blocker, setText would fire textChanged and its handler would store the list as
    // well; this way it is written once, below. The signals come back when the function returns.
    const QSignalBlocker quiet(line_edit);
    line_edit->setText(items.join(u", "_s));
    settings_.set(keys::PRIVACY_EXCLUDED_APPS, items);
}

// Tries the rules in order, and the first one that matches or is rejected decides the result. With
// the rules "foo, (" a text that foo matches reports foo, and the malformed second rule is not
// reached.
void SettingsWindow::test_privacy_regex(const QString& text, const QString& rules_text, QLabel* result_label) {
    for (const QString& rule : comma_list(rules_text)) {
        try {
            if (custom_pattern_matches(rule, text)) {
                result_label->setText(i18n::get(u"settings.privacy.regex_matches"_s, {{u"rule"_s, ltr_run(rule)}}));
                return;
            }
        } catch (const UnsafeCustomRegex&) {
            result_label->setText(i18n::get(u"settings.privacy.regex_unsafe"_s));
            return;
        } catch (const InvalidCustomRegex& e) {
            result_label->setText(
                i18n::get(u"settings.privacy.regex_invalid"_s, {{u"error"_s, QString::fromUtf8(e.what())}}));
            return;
        }
    }
    // Empty text only suppresses the "no match" line; the rules above are still tried on it, so a
    // rejected rule is reported even before anything is typed.
    result_label->setText(text.isEmpty() ? QString() : i18n::get(u"settings.privacy.regex_no_match"_s));
}

void SettingsWindow::refresh_privacy_stats_label() {
    // privacy_stats_label_ is set only by section_privacy, so it can be empty when that page has
    // not been built.
    if (!privacy_stats_label_ || !services_.db)
        return;
    try {
        // Adds up the counts of all rows: rows with 3 and 4 show 7. The label is written only
        // after the whole sum succeeded, so a failure leaves the former text.
        qint64 total = 0;
        for (const Record& row : services_.db->get_privacy_stats())
            total += row.value(u"count"_s).toLongLong();
        privacy_stats_label_->setText(i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, total}}));
    } catch (const std::exception&) {
        qCWarning(lcSettings, "Privacy activity refresh failed.");
    }
}

void SettingsWindow::reset_privacy_stats() {
    if (!services_.db)
        return;
    try {
        services_.db->clear_privacy_stats();
    } catch (const std::exception& e) {
        qCWarning(lcSettings, "Privacy activity reset failed: %s", e.what());
    }
    // Runs after a failed clearing too, so the label shows what the database still holds and not
    // an assumed 0.
    refresh_privacy_stats_label();
}

// The flag is kept as well as the buttons, because it also stops clear_all and clear_pinned and
// sets up buttons built later. It is a plain flag, not a counter: one call with false ends the
// state.
void SettingsWindow::set_clearing(bool running) {
    clearing_ = running;
    // Either pointer is empty while no Privacy card exists; the flag alone carries the state then.
    for (QPushButton* button : {clear_history_button_.data(), clear_pinned_button_.data()}) {
        if (button)
            button->setEnabled(!running);
    }
}

void SettingsWindow::clear_all() {
    // The flag is tested first, so no question appears while a clearing runs.
    if (clearing_ || !msg_confirm(i18n::get(u"settings.clear_history_title"_s), i18n::get(u"settings.clear_history_body"_s)))
        return;
    // One started from the tray while the question was open is not followed by another.
    if (!clearing_ && callbacks_.on_clear_history)
        callbacks_.on_clear_history();
}

// Shares clearing_ with clear_all, so either kind of clearing holds back the other. The flag is
// not set here; it changes when set_clearing is called.
void SettingsWindow::clear_pinned() {
    if (clearing_ || !msg_confirm(i18n::get(u"settings.clear_pinned_title"_s), i18n::get(u"settings.clear_pinned_body"_s)))
        return;
    // One started from the tray while the question was open is not followed by another.
    if (!clearing_ && callbacks_.on_clear_pinned)
        callbacks_.on_clear_pinned();
}

void SettingsWindow::reset_app() {
    ResetEverythingDialog dialog(this);
    // Cancel, Escape and closing the dialog all return something other than Accepted and end here.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Logged before the callback, since that one stops the program.
    qCInfo(lcSettings, "Reset Everything confirmed.");
    if (callbacks_.on_reset_everything)
        callbacks_.on_reset_everything();
}

}  // namespace quarlo
