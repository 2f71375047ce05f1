/*
 * Builds the settings card for locked notes and opens the notes window from it. build() reads the
 * stored values, lays out two choice lists and three switches, and connects the lists so that a
 * user's pick goes straight into the settings, with no separate save step. Both lists go through
 * choice_list(), which turns a stored value into a selected entry. open_vault() runs the window
 * modally and keeps a pointer to it in vault_window_ while it is up, which is what vault_window()
 * hands out.
 */
#include "ui/settings/vault_page.h"

#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/notes/vault_window.h"
#include "ui/settings/settings_styles.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// One row of a choice list: the translation key of its caption and the number of seconds that is
// stored when the row is picked.
struct ChoiceEntry {
    const char* key;
    int value;
};

// Here 0 is a real choice, and -1 marks the entry without a time limit. The first row doubles as
// the one shown for an unlisted stored value, so the order of the rows matters.
const ChoiceEntry AUTO_LOCK_CHOICES[] = {
    {"settings.vault.auto_lock_options.immediately", 0},
    {"settings.vault.auto_lock_options.one_minute", 60},
    {"settings.vault.auto_lock_options.five_minutes", 300},
    {"settings.vault.auto_lock_options.fifteen_minutes", 900},
    {"settings.vault.auto_lock_options.thirty_minutes", 1800},
    {"settings.vault.auto_lock_options.until_close", -1},
};

// No row has the value 0, which is why build() deals with a stored 0 before it calls
// choice_list().
const ChoiceEntry CLEAR_DELAY_CHOICES[] = {
    {"settings.vault.clear_delay_options.fifteen_seconds", 15},
    {"settings.vault.clear_delay_options.thirty_seconds", 30},
    {"settings.vault.clear_delay_options.sixty_seconds", 60},
    {"settings.vault.clear_delay_options.two_minutes", 120},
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
    // The number goes in as item data, so selecting and saving work on values and do not depend on
    // the translated captions.
    for (const ChoiceEntry& choice : choices)
        combo->addItem(i18n::get(QString::fromLatin1(choice.key)), choice.value);
    const bool empty = !stored.isValid() || stored.isNull() ||
                       (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty());
    // Only a whole number can match an entry. In the auto-lock list a stored 300 finds index 2,
    // while 300.5 fails the whole-number test and 45 has no entry; both of these give -1 and end
    // at index 0.
    const std::optional<double> number = empty ? std::optional<double>(absent) : variant_to_number(stored);
    const int index = number && *number == double(int(*number)) ? combo->findData(int(*number)) : -1;
    combo->setCurrentIndex(std::max(index, 0));
    return combo;
}

}  // namespace

VaultWindow* VaultPage::vault_window() const {
    return vault_window_;
}

QWidget* VaultPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.vault.title"_s), 10);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.description"_s), QString(TEXT_DIM), 11));

    auto* lock_row = new QHBoxLayout;
    lock_row->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.auto_lock_after"_s), QString(TEXT), 12), 1);
    NoWheelComboBox* auto_lock = choice_list(AUTO_LOCK_CHOICES, settings_.get(keys::VAULT_AUTO_LOCK_SECONDS),
                                             defaults::VAULT_AUTO_LOCK_SECONDS, 150, u"settingsVaultAutoLock"_s);
    // Selected before it is connected: building the page writes nothing.
    connect(auto_lock, &QComboBox::activated, this, [this, auto_lock](int i) {
        // The signal brings a row index, which the item data turns back into seconds.
        settings_.set(keys::VAULT_AUTO_LOCK_SECONDS, auto_lock->itemData(i).toInt());
    });
    lock_row->addWidget(auto_lock);
    layout->addLayout(lock_row);

    toggle_row(layout, i18n::get(u"settings.vault.clear_clipboard_toggle"_s), keys::VAULT_CLEAR_CLIPBOARD_ENABLED,
               defaults::VAULT_CLEAR_CLIPBOARD_ENABLED);
    auto* delay_row = new QHBoxLayout;
    delay_row->addWidget(settings_ui::text_label(i18n::get(u"settings.vault.clear_delay"_s), QString(TEXT), 12), 1);
    QVariant stored_delay = settings_.get(keys::VAULT_CLEAR_CLIPBOARD_SECONDS);
    // A stored 0 would match no entry and show the first one, 15 seconds. Emptying the local copy
    // makes choice_list() take the default instead, and the setting itself stays untouched. An
    // optional without a number is not equal to 0.0, so such a value passes through unchanged.
    if (variant_to_number(stored_delay) == 0.0)
        stored_delay = QVariant();
    NoWheelComboBox* delay = choice_list(CLEAR_DELAY_CHOICES, stored_delay, defaults::VAULT_CLEAR_CLIPBOARD_SECONDS,
                                         110, u"settingsVaultClearDelay"_s);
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
    QPushButton* open = settings_ui::push_button(i18n::literal(u"Open Locked Notes"_s),
                                                 settings_ui::btn_style(QString(ACCENT)), 32, u"settingsOpenVault"_s);
    connect(open, &QPushButton::clicked, this, &VaultPage::open_vault);
    layout->addWidget(open);
    return card;
}

void VaultPage::open_vault() {
    // Both pointers are dereferenced below, so if either is missing the method stops here with a
    // message.
    if (!services_.vault || !services_.note_clipboard) {
        msg_info(i18n::literal(u"Locked Notes"_s), i18n::literal(u"Vault not initialised."_s));
        return;
    }
    // The window deletes itself when closed; the guarded pointer empties with it.
    auto* notes = new VaultWindow(*services_.vault, *services_.note_clipboard, settings_, window());
    // Set before exec(), which blocks until the window is closed; set any later, vault_window()
    // would return null while the window is up.
    vault_window_ = notes;
    notes->exec();
    vault_window_ = nullptr;
}

// These are literals, while build() falls back on the constants of the defaults namespace, so a
// new default has to be entered in both places. Method and namespace can share the name because a
// name in front of :: is not looked up as a function.
QVariantMap VaultPage::defaults() const {
    return {{keys::VAULT_AUTO_LOCK_SECONDS, 300},
            {keys::VAULT_CLEAR_CLIPBOARD_ENABLED, false},
            {keys::VAULT_CLEAR_CLIPBOARD_SECONDS, 30},
            {keys::LOCK_VAULT_ON_WINDOWS_LOCK, true},
            {keys::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK, false}};
}

}  // namespace quarlo
