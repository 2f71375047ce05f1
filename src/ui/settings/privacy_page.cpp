/*
 * Builds the card of privacy controls and writes edits straight to the settings, with no separate
 * save step. Lists of apps and patterns are shown as comma-separated text and stored as string
 * lists, with comma_list() turning one into the other. Clearing and the full reset only ask the
 * user here and then hand the work to callbacks. The owner of a clear reports its start and end
 * through set_clearing(), whose flag guards both clear buttons, while the activity count is read
 * from the database whenever the page is built, shown or reset.
 */
#include "ui/settings/privacy_page.h"

#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/settings/reset_everything_dialog.h"
#include "ui/settings/settings_styles.h"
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

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The id is what the settings store and what the switch's object name ends in; the label is only
// shown, after translation.
struct PatternSwitch {
    const char* id;
    const char* label;
};

// The order here is the order of the switches on the page. Renaming an id would leave the old one
// in stored settings with no switch to remove it.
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

// Trims each piece and drops empty ones, so "a, , b," gives "a" and "b" and a half-typed trailing
// comma adds no entry. Order and duplicates are kept.
QStringList comma_list(const QString& text) {
    QStringList items;
    for (const QString& piece : text.split(u',')) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// Joins with a comma and a space, which comma_list() undoes by splitting and trimming. The text is
// set in the constructor, before a caller can connect to textChanged, so filling the field writes
// nothing back to the settings.
QLineEdit* list_field(const QStringList& items, const QString& placeholder, const QString& name) {
    auto* field = new QLineEdit(items.join(u", "_s));
    field->setObjectName(name);
    field->setStyleSheet(styles::line_edit_style());
    qt_i18n::set_placeholder_text(field, placeholder);
    return field;
}

}  // namespace

QWidget* PrivacyPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Privacy"_s), 10);

    auto* clear_row = new QHBoxLayout;
    clear_row->setSpacing(8);
    QPushButton* clear_all_button = settings_ui::push_button(
        i18n::literal(u"Clear All History"_s), settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s), 34,
        u"settingsClearHistory"_s);
    QPushButton* clear_pinned_button = settings_ui::push_button(
        i18n::literal(u"Clear Pinned"_s), settings_ui::btn_style(u"#AA6622"_s, u"#3A2200"_s, u"#FFD080"_s), 34,
        u"settingsClearPinned"_s);
    // The page may be built while a clear is already running, so new buttons take their state from
    // the flag and not from a set_clearing() call they missed.
    clear_all_button->setEnabled(!clearing_);
    clear_pinned_button->setEnabled(!clearing_);
    clear_history_button_ = clear_all_button;
    clear_pinned_button_ = clear_pinned_button;
    clear_row->addWidget(clear_all_button);
    clear_row->addWidget(clear_pinned_button);
    layout->addLayout(clear_row);
    connect(clear_all_button, &QPushButton::clicked, this, &PrivacyPage::clear_all);
    connect(clear_pinned_button, &QPushButton::clicked, this, &PrivacyPage::clear_pinned);
    layout->addWidget(settings_ui::separator_line());

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.excluded_apps"_s)));
    QLineEdit* apps = list_field(setting_text_list(settings_, keys::PRIVACY_EXCLUDED_APPS),
                                 u"KeePassXC, Bitwarden, 1Password, gnome-terminal"_s, u"settingsExcludedApps"_s);
    // Runs on every change of the text, also one made by code, which is why add_last_source_app()
    // blocks the field's signals.
    connect(apps, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_.set(keys::PRIVACY_EXCLUDED_APPS, comma_list(text)); });
    layout->addWidget(apps);
    QPushButton* add_last = settings_ui::push_button(i18n::get(u"settings.privacy.add_last_source"_s),
                                                     settings_ui::btn_style(QString(ACCENT_DIM)), 30,
                                                     u"settingsAddLastSource"_s);
    connect(add_last, &QPushButton::clicked, this, [this, apps] { add_last_source_app(apps); });
    layout->addWidget(add_last);

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.sensitive_filters"_s)));
    // Read once for the starting positions of the switches; later clicks go through
    // set_privacy_pattern(), which reads the stored list again.
    const QStringList enabled = setting_text_list(settings_, keys::PRIVACY_ENABLED_PATTERNS);
    for (const PatternSwitch& pattern : PATTERN_SWITCHES) {
        auto* row = new QHBoxLayout;
        row->addWidget(settings_ui::text_label(i18n::literal(QString::fromLatin1(pattern.label)), QString(TEXT), 12), 1);
        const QString id = QString::fromLatin1(pattern.id);
        auto* toggle = new Toggle(enabled.contains(id));
        toggle->setObjectName(u"settingsPattern_"_s + id);
        // Connected after the starting state is set, so building the page stores nothing.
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
    // The result can quote a rule or an error text. Plain text keeps something like "<b>" in it
    // visible, where QLabel's automatic detection could take it for markup.
    result->setTextFormat(Qt::PlainText);
    layout->addWidget(result);
    // The rules are taken from the field at the moment of the test, not captured when the page is
    // built.
    connect(tester, &QLineEdit::textChanged, this,
            [this, rules, result](const QString& text) { test_privacy_regex(text, rules->text(), result); });

    layout->addWidget(settings_ui::title(i18n::get(u"settings.privacy.activity"_s)));
    privacy_stats_label_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    privacy_stats_label_->setObjectName(u"settingsPrivacyStats"_s);
    // Shows a zero first, because the refresh below leaves the label as it is when there is no
    // database or the query fails.
    privacy_stats_label_->setText(i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, 0}}));
    layout->addWidget(privacy_stats_label_);
    refresh_privacy_stats_label();
    QPushButton* reset_stats = settings_ui::push_button(i18n::get(u"settings.privacy.reset_activity"_s),
                                                        styles::btn_ghost(), 30, u"settingsResetPrivacyStats"_s);
    connect(reset_stats, &QPushButton::clicked, this, &PrivacyPage::reset_privacy_stats);
    layout->addWidget(reset_stats);

    layout->addWidget(settings_ui::separator_line());
    QLabel* reset_heading = settings_ui::text_label(i18n::literal(u"Reset App"_s), QString(TEXT), 12);
    // Appends to the style text_label() has set, as setStyleSheet() alone would replace it.
    reset_heading->setStyleSheet(reset_heading->styleSheet() % u' ' % styles::weight_rule(600));
    layout->addWidget(reset_heading);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"This will delete everything - all clipboard history, favorites, locked notes, settings, and "
                      u"temporary files - then restart Quarlo Clipboard fresh."_s),
        QString(TEXT_DIM), 11));
    QPushButton* reset = settings_ui::push_button(i18n::literal(u"Reset Everything"_s),
                                                  settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s), 34,
                                                  u"settingsResetEverything"_s);
    connect(reset, &QPushButton::clicked, this, &PrivacyPage::reset_app);
    layout->addWidget(reset);
    return card;
}

// Removes the id before adding it again, so it is never listed twice: with "email, otp" stored,
// turning email on gives "otp, email" and turning it off gives "otp". Other ids stay, even ones
// without a switch on this page.
void PrivacyPage::set_privacy_pattern(const QString& key, bool enabled) {
    QStringList ids;
    for (const QVariant& entry : settings_.get(keys::PRIVACY_ENABLED_PATTERNS).toList())
        ids << entry.toString();
    ids.removeAll(key);
    if (enabled)
        ids << key;
    settings_.set(keys::PRIVACY_ENABLED_PATTERNS, ids);
}

void PrivacyPage::add_last_source_app(QLineEdit* line_edit) {
    QString name;
    if (services_.db) {
        try {
            name = services_.db->get_latest_source_app().trimmed();
        } catch (const std::exception&) {
            // A failed query is treated like an empty answer, and the user gets the same message
            // for both.
            name.clear();
        }
    }
    if (name.isEmpty()) {
        msg_info(i18n::get(u"settings.privacy.excluded_apps"_s), i18n::get(u"settings.privacy.no_source"_s));
        return;
    }
    // Starts from the text in the field and adds the name unless it is there in some letter case:
    // with "firefox" listed, "Firefox" is not added.
    QStringList items = comma_list(line_edit->text());
    if (!items.contains(name, Qt::CaseInsensitive))
        items << name;
    // Keeps setText() from triggering the textChanged handler, so the list is stored once, by the
    // explicit call below.
    const QSignalBlocker quiet(line_edit);
    line_edit->setText(items.join(u", "_s));
    settings_.set(keys::PRIVACY_EXCLUDED_APPS, items);
}

// Tries the rules in order and stops at the first that matches or is rejected. A rejected second
// rule is therefore reported only when the first one did not match.
void PrivacyPage::test_privacy_regex(const QString& text, const QString& rules_text, QLabel* result_label) {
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
    // An empty sample clears the result, but only after the loop, so a rule that matches empty
    // text or is rejected still shows its message.
    result_label->setText(text.isEmpty() ? QString() : i18n::get(u"settings.privacy.regex_no_match"_s));
}

// Does nothing before build() or once the label is deleted, since the QPointer is then null. Adds
// up the counts of all rows, so rows of 3 and 4 show 7; on an exception the old text stays.
void PrivacyPage::refresh_privacy_stats_label() {
    if (!privacy_stats_label_ || !services_.db)
        return;
    try {
        qint64 total = 0;
        for (const Record& row : services_.db->get_privacy_stats())
            total += row.value(record::COUNT).toLongLong();
        privacy_stats_label_->setText(i18n::get(u"settings.privacy.blocked_count"_s, {{u"count"_s, total}}));
    } catch (const std::exception&) {
        qCWarning(lcSettings, "Privacy activity refresh failed.");
    }
}

void PrivacyPage::reset_privacy_stats() {
    if (!services_.db)
        return;
    try {
        services_.db->clear_privacy_stats();
    } catch (const std::exception& e) {
        qCWarning(lcSettings, "Privacy activity reset failed: %s", e.what());
    }
    // Reads the count back instead of assuming zero, so after a failed reset the label does not
    // claim success.
    refresh_privacy_stats_label();
}

// Sets the flag even when no buttons exist, for a later build() to pick up. The QPointers turn
// null when Qt deletes the buttons, so a clear may end after the card is gone.
void PrivacyPage::set_clearing(bool running) {
    clearing_ = running;
    for (QPushButton* button : {clear_history_button_.data(), clear_pinned_button_.data()}) {
        if (button)
            button->setEnabled(!running);
    }
}

// The first check avoids a pointless question. The flag is not set here: it changes only through
// set_clearing().
void PrivacyPage::clear_all() {
    if (clearing_ || !msg_confirm(i18n::get(u"settings.clear_history_title"_s), i18n::get(u"settings.clear_history_body"_s)))
        return;
    // One started from the tray while the question was open is not followed by another.
    if (!clearing_ && callbacks_.on_clear_history)
        callbacks_.on_clear_history();
}

// Shares clearing_ with clear_all(), so a running clear of either kind blocks both.
void PrivacyPage::clear_pinned() {
    if (clearing_ || !msg_confirm(i18n::get(u"settings.clear_pinned_title"_s), i18n::get(u"settings.clear_pinned_body"_s)))
        return;
    // One started from the tray while the question was open is not followed by another.
    if (!clearing_ && callbacks_.on_clear_pinned)
        callbacks_.on_clear_pinned();
}

// Only an accepted dialog gets past the check; closing it or pressing Escape counts as a rejection
// and changes nothing.
void PrivacyPage::reset_app() {
    ResetEverythingDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    qCInfo(lcSettings, "Reset Everything confirmed.");
    if (callbacks_.on_reset_everything)
        callbacks_.on_reset_everything();
}

void PrivacyPage::shown() {
    refresh_privacy_stats_label();
}

// Covers the settings edited on this page, so a new one added to build() needs an entry here too.
// Empty lists mean no excluded apps, no active filters and no custom patterns.
QVariantMap PrivacyPage::defaults() const {
    return {{keys::PRIVACY_EXCLUDED_APPS, QVariantList()},
            {keys::PRIVACY_ENABLED_PATTERNS, QVariantList()},
            {keys::PRIVACY_CUSTOM_PATTERNS, QVariantList()},
            {keys::PRIVACY_SKIP_PRIVATE_WINDOWS, false}};
}

}  // namespace quarlo
