/*
 * Builds a settings card whose toggles and number box write to the settings, with buttons below
 * them that remove old items from the store. The filter values are only stored here, not applied
 * to anything. A rule button leads through a confirmation to a guarded task: its first callback
 * deletes and compacts, its second announces the change and has the storage page reload its
 * statistics, and its third shows the error text. The rule buttons exist only when a database is
 * available, so the page also works as a plain settings form.
 */
#include "ui/settings/smart_cleanup_page.h"

#include "core/store/cleanup_rule.h"
#include "core/store/database.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/storage_page.h"
#include "ui/settings/toggle.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// One toggle row: a translation key and the settings key it controls. The settings key is held by
// reference, so it must name a string that outlives the entry, not a temporary.
struct SmartSwitch {
    const char* label;
    const QString& key;
};

// One button for a manual rule. The content type is both the filter handed to the store and the
// suffix of the button's object name, so two rules for the same type would share a name.
struct CleanupRuleButton {
    const char* label;
    const char* content_type;
    int days;
};

// The age is in days: the image entry fills a rule with content type "image" and older_than_days
// 7.
const CleanupRuleButton CLEANUP_RULES[] = {
    {"settings.smart_cleanup.rule_old_links", "link", 30},
    {"settings.smart_cleanup.rule_old_images", "image", 7},
    {"settings.smart_cleanup.rule_old_files", "filepath", 15},
};

}  // namespace

QWidget* SmartCleanupPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.smart_cleanup.title"_s), 10);
    const SmartSwitch switches[] = {
        {"settings.smart_cleanup.skip_similar", keys::SMART_SKIP_SIMILAR_TEXT},
        {"settings.smart_cleanup.ignore_whitespace", keys::SMART_IGNORE_WHITESPACE},
        {"settings.smart_cleanup.ignore_tracking", keys::SMART_IGNORE_URL_TRACKING},
        {"settings.smart_cleanup.ignore_trailing_slash", keys::SMART_IGNORE_URL_TRAILING_SLASH},
        {"settings.smart_cleanup.skip_whitespace", keys::SMART_SKIP_WHITESPACE_ONLY},
        {"settings.smart_cleanup.skip_punctuation", keys::SMART_SKIP_PUNCTUATION_ONLY},
        {"settings.smart_cleanup.skip_single_char", keys::SMART_SKIP_SINGLE_CHAR},
        {"settings.smart_cleanup.skip_short_numbers", keys::SMART_SKIP_SHORT_NUMBERS},
    };
    for (const SmartSwitch& entry : switches)
        toggle_row(layout, i18n::get(QString::fromLatin1(entry.label)), entry.key)
            ->setObjectName(u"settingsToggle_"_s + entry.key);

    auto* length_row = new QHBoxLayout;
    length_row->addWidget(settings_ui::text_label(i18n::get(u"settings.smart_cleanup.min_length"_s), QString(TEXT), 12), 1);
    auto* min_length = new BoundedSpinBox;
    min_length->setObjectName(u"settingsMinTextLength"_s);
    min_length->setRange(0, 500);
    // The value is set before valueChanged is connected, so filling the box does not write the
    // setting back. The limits 0 and 500 repeat the range of the box and have to change together
    // with it.
    min_length->setValue(setting_int(settings_, keys::SMART_MIN_TEXT_LENGTH, 0, 0, 500));
    // Without this, typing 250 would store 2, then 25, then 250; now the signal waits until the
    // entry is finished.
    min_length->setKeyboardTracking(false);
    length_row->addWidget(min_length);
    layout->addLayout(length_row);
    layout->addWidget(settings_ui::held_number_hint(min_length));
    connect(min_length, &QSpinBox::valueChanged, this,
            [this](int value) { settings_.set(keys::SMART_MIN_TEXT_LENGTH, value); });

    // The rules need the store, so without one the card ends after the filters.
    if (!services_.db)
        return card;
    layout->addWidget(settings_ui::title(i18n::get(u"settings.smart_cleanup.manual_rules"_s)));
    for (const CleanupRuleButton& rule : CLEANUP_RULES) {
        const QString label = i18n::get(QString::fromLatin1(rule.label));
        QPushButton* button = settings_ui::push_button(label, settings_ui::btn_style(QString(ACCENT_DIM)), 30,
                                                       u"settingsCleanupRule_"_s + QLatin1StringView(rule.content_type));
        const QString type = QString::fromLatin1(rule.content_type);
        const int days = rule.days;
        // Everything is captured by value because the loop's locals are gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this,
                [this, button, label, type, days] { run_cleanup_rule(button, label, type, days); });
        layout->addWidget(button);
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.smart_cleanup.rules_note"_s), QString(TEXT_DIM), 11));
    return card;
}

// Asks first, then deletes in a guarded task. Cancelling leaves the store untouched.
void SmartCleanupPage::run_cleanup_rule(QPushButton* button, const QString& label, const QString& content_type, int days) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.smart_cleanup.run_rule"_s);
    if (!dialogs::confirm(window(), title, i18n::get(u"settings.smart_cleanup.run_rule_confirm"_s, {{u"rule"_s, label}}),
                          u"common.yes"_s, u"common.cancel"_s, true))
        return;
    // The work callback captures the database pointer and plain values but not the page, so it
    // touches no widget; labels and messages are left to the two callbacks after it.
    submit_guarded(
        [db, content_type, days] {
            CleanupRule rule;
            rule.content_type = content_type;
            rule.older_than_days = days;
            // Both flags are set for each manual rule, so a click asks the store to spare pinned
            // and favorite items whatever their age.
            rule.keep_pinned = true;
            rule.keep_favorites = true;
            const DeletionSummary summary = db->cleanup_by_rule(rule);
            // Compaction follows the deletion in the same task, because it is decided from the
            // bytes the deletion reports.
            StoragePage::compact_after_removal(*db, summary);
            return QVariant(summary.count);
        },
        [this](const QVariant& count) {
            notify_data_changed();
            storage_.refresh_storage_stats_label();
            msg_info(i18n::get(u"settings.smart_cleanup.run_rule"_s),
                     i18n::get(u"settings.smart_cleanup.removed"_s, {{u"count"_s, count}}));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// The filters start switched off and the minimum length is 0. The manual rules store nothing, so
// they have no entry here.
QVariantMap SmartCleanupPage::defaults() const {
    return {{keys::SMART_SKIP_SIMILAR_TEXT, false},     {keys::SMART_IGNORE_WHITESPACE, false},
            {keys::SMART_IGNORE_URL_TRACKING, false},   {keys::SMART_IGNORE_URL_TRAILING_SLASH, false},
            {keys::SMART_MIN_TEXT_LENGTH, 0},           {keys::SMART_SKIP_WHITESPACE_ONLY, false},
            {keys::SMART_SKIP_PUNCTUATION_ONLY, false}, {keys::SMART_SKIP_SINGLE_CHAR, false},
            {keys::SMART_SKIP_SHORT_NUMBERS, false}};
}

}  // namespace quarlo
