// The notes view of the Locked Notes window: the header, search, the add row and the cards.

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <chrono>

#include "core/notes/note_clipboard.h"
#include "core/notes/vault_error.h"
#include "core/notes/vault_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/notes/vault_window.h"
#include "utils/config_manager.h"
#include "utils/failure_text.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

// This is a declaration of the category defined in vault_window.cpp, so both files log under one
// name. A second definition here would clash at link time.
Q_DECLARE_LOGGING_CATEGORY(lcVaultWindow)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// What the user reads when the store failed an operation on the notes.
const QString VAULT_STORE_FAILED_KEY = u"errors.store_failed"_s;

// Twelve bullets whatever the note holds, so the mask does not give away the length of the text.
const QString VAULT_CARD_MASK = QString(12, QChar(0x2022));

// Seconds before a copied note is cleared again: 30 for 0 or an empty value, at least 1.
int vault_clear_seconds(const ConfigManager& settings) {
    // Values are read against a range of 0 to 86400 seconds, at most one day. Zero does not switch
    // the clearing off: copy_item reads a separate setting for that.
    const int seconds = setting_int(settings, keys::VAULT_CLEAR_CLIPBOARD_SECONDS,
                                    defaults::VAULT_CLEAR_CLIPBOARD_SECONDS, 0, 86400);
    return seconds == 0 ? defaults::VAULT_CLEAR_CLIPBOARD_SECONDS : std::max(1, seconds);
}

// A width of 0 leaves the size to the layout.
QLabel* vault_card_label(const QString& text, const QString& style, int width) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setStyleSheet(style);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// A field at least as wide as its whole hint, once its style is in place.
void fit_field_to_hint(QLineEdit* field) {
    // Font and padding from the style sheet apply once the widget is polished. Measured earlier,
    // the hint would be sized with the wrong font.
    field->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(field);
    // The width of 400 is a trial value: what counts is how much of it the style takes away. If
    // 378 remain for the contents and the text margins are 0, the frame is 22 + 4 = 26, and a hint
    // 100 pixels wide asks for at least 100 + 26 + 4 = 130.
    option.rect = QRect(0, 0, 400, field->sizeHint().height());
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    // Qt keeps two more pixels free on each side of the text inside the contents.
    const int frame = option.rect.width() - contents.width() + margins.left() + margins.right() + 4;
    const int hint = field->fontMetrics().horizontalAdvance(field->placeholderText());
    field->setMinimumWidth(std::max(field->minimumSizeHint().width(), hint + frame + 4));
}

}  // namespace

// Builds the controls first, then swaps the view in, fits the fields, fills the list and starts
// the auto-lock countdown. The list comes after the swap because replace_content empties cards_.
void VaultWindow::show_items_view() {
    auto* view = new QWidget();
    view->setObjectName(u"quarloVaultNotesView"_s);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(make_title(i18n::get(u"vault.main_title"_s)));
    header->addStretch();
    QPushButton* lock = make_button(i18n::get(u"vault.lock_action"_s), BG_HOVER, TEXT_DIM, BORDER);
    lock->setObjectName(u"quarloVaultLock"_s);
    QPushButton* change =
        make_button(i18n::get(u"vault.change_pin_action"_s), BG_HOVER, TEXT_DIM, BORDER);
    change->setObjectName(u"quarloVaultChangePin"_s);
    header->addWidget(lock);
    header->addWidget(change);
    layout->addLayout(header);

    search_field_ = make_field(i18n::get(u"vault.search_placeholder"_s), false);
    search_field_->setObjectName(u"quarloVaultSearch"_s);
    layout->addWidget(search_field_);

    auto* add_row = new QHBoxLayout();
    add_row->setSpacing(8);
    label_field_ = make_field(u"Label  (e.g. account token)"_s, false);
    label_field_->setObjectName(u"quarloVaultLabelField"_s);
    category_field_ = make_field(i18n::get(u"vault.category_placeholder"_s), false);
    category_field_->setObjectName(u"quarloVaultCategoryField"_s);
    // Filled in beforehand, so a note added without touching this field gets the default category.
    category_field_->setText(i18n::get(u"vault.default_category"_s));
    secret_field_ = make_field(u"Secret text"_s, true);
    secret_field_->setObjectName(u"quarloVaultSecretField"_s);
    QPushButton* add = make_button(i18n::get(u"common.add"_s), GREEN);
    add->setObjectName(u"quarloVaultAdd"_s);
    QPushButton* paste = make_button(i18n::get(u"vault.paste_action"_s), ACCENT_DIM, TEXT, BORDER);
    paste->setObjectName(u"quarloVaultPaste"_s);
    add_row->addWidget(label_field_, 1);
    add_row->addWidget(category_field_, 1);
    add_row->addWidget(secret_field_, 2);
    add_row->addWidget(add);
    add_row->addWidget(paste);
    layout->addLayout(add_row);

    add_error_ = make_error_label();
    add_error_->setObjectName(u"quarloVaultAddError"_s);
    layout->addWidget(add_error_);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(u"quarloVaultScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    list->setObjectName(u"quarloVaultList"_s);
    list->setAttribute(Qt::WA_TranslucentBackground);
    list_layout_ = new QVBoxLayout(list);
    list_layout_->setContentsMargins(0, 0, 0, 0);
    list_layout_->setSpacing(4);
    // The stretch stays the last item and pushes the cards to the top. reload_items counts on it
    // when it inserts.
    list_layout_->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    connect(lock, &QPushButton::clicked, this, &VaultWindow::do_lock);
    connect(change, &QPushButton::clicked, this, &VaultWindow::do_change_pin);
    // The list is rebuilt at each change of the search text, which also fetches the notes from the
    // manager again.
    connect(search_field_, &QLineEdit::textChanged, this, &VaultWindow::reload_items);
    connect(add, &QPushButton::clicked, this, &VaultWindow::do_add);
    connect(paste, &QPushButton::clicked, this, &VaultWindow::do_paste);
    replace_content(view, View::Notes);
    // Must follow replace_content: the fields take their style sheet from the window, so they
    // cannot be measured properly before they are part of it.
    for (QLineEdit* field : {label_field_, category_field_, secret_field_})
        fit_field_to_hint(field);
    resize_for_view(true);
    reload_items();
    reset_auto_lock_timer();
}

// Rebuilds the list from scratch: old cards out, notes fetched, filter applied, new cards in. The
// control member is tested first, because a call can come when the notes view is gone.
void VaultWindow::reload_items() {
    if (!list_layout_)
        return;
    for (const QPointer<QWidget>& card : std::as_const(cards_)) {
        if (!card)
            continue;
        list_layout_->removeWidget(card);
        card->hide();
        card->deleteLater();  // a card's own button may be what asked for the reload
    }
    cards_.clear();
    // Emptied before the fetch, so a failure leaves an empty list and not notes from the last
    // load.
    notes_.clear();
    try {
        notes_ = vault_.get_items();
    } catch (const VaultError&) {
        return;  // locked: the list stays empty
    } catch (const std::exception& e) {
        show_error(add_error_,
                   failure_text(e, VAULT_STORE_FAILED_KEY, lcVaultWindow, "Listing the notes"));
        return;
    }

    // The search ignores case and blanks at its ends: " Bank " finds the label "My bank". An empty
    // search matches each note.
    const QString search = search_field_ ? search_field_->text().trimmed().toLower() : QString();
    const bool search_content = setting_bool(settings_, keys::VAULT_SEARCH_CONTENT_ENABLED,
                                             defaults::VAULT_SEARCH_CONTENT_ENABLED);
    // These pointers lead into notes_, so that list must not change until the cards are built. The
    // cards keep none of them.
    QList<const LockedNote*> shown;
    for (const LockedNote& note : std::as_const(notes_)) {
        // Label and category are searched regardless of settings, the text of a note only when the
        // setting allows it.
        if (search.isEmpty() || note.label.toLower().contains(search) ||
            note.category.toLower().contains(search) ||
            (search_content && note.plaintext.toLower().contains(search)))
            shown.append(&note);
    }
    QList<QWidget*> added;
    // The same line serves a vault without notes and a search without matches.
    if (shown.isEmpty()) {
        auto* empty = new QLabel(i18n::get(u"vault.no_items"_s));
        empty->setObjectName(u"quarloVaultEmpty"_s);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setStyleSheet(u"font-size: 12px; color: "_s % TEXT_DIM % u"; padding: 20px;"_s);
        added.append(empty);
    } else {
        for (const LockedNote* note : std::as_const(shown))
            added.append(make_item_card(*note));
    }
    for (QWidget* widget : std::as_const(added)) {
        // Inserts just before the trailing stretch, which keeps the order: with the stretch alone
        // the count is 1 and the first card goes to position 0, the next to position 1.
        list_layout_->insertWidget(list_layout_->count() - 1, widget);
        widget->show();
        // The new widgets did not exist when the view was put under watch, so input on them would
        // not hold off the auto-lock without this.
        watch_activity(widget);
        // The line for an empty list is kept here too, so the next reload removes it like a card.
        cards_.append(widget);
    }
}

// Builds one row with no parent; reload_items places it in the list, which takes it over. Label
// and category get fixed widths of 130 and 82, so the columns line up from card to card.
QWidget* VaultWindow::make_item_card(const LockedNote& note) {
    auto* card = new QFrame();
    card->setObjectName(u"quarloVaultCard"_s);
    card->setFixedHeight(52);
    card->setStyleSheet(u"QFrame#quarloVaultCard { background: "_s % BG_CARD %
                        u"; border: 1px solid "_s % BORDER % u"; border-radius: 8px; }"_s);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(8);

    const QString label_text = note.label.isEmpty() ? i18n::get(u"vault.no_label"_s) : note.label;
    QLabel* label = vault_card_label(
        label_text, u"font-size: 12px; "_s % styles::weight_rule(600) % u" color: "_s % TEXT % u';', 130);
    label->setObjectName(u"quarloVaultCardLabel"_s);
    const QString category_text =
        note.category.isEmpty() ? i18n::literal(u"Personal"_s) : note.category;
    QLabel* category =
        vault_card_label(category_text, u"font-size: 10px; color: "_s % ACCENT % u';', 82);
    category->setObjectName(u"quarloVaultCardCategory"_s);
    QPushButton* remove =
        make_button(i18n::get(u"common.delete"_s), RED_DIM, QLatin1StringView("#FFB3B3"), RED);
    remove->setObjectName(u"quarloVaultDelete"_s);
    // The handlers hold the id and not the note, since the note lives in notes_ and is gone after
    // the next reload.
    const qint64 id = note.id;
    connect(remove, &QPushButton::clicked, this, [this, id] { do_delete(id); });
    row->addWidget(label);
    row->addWidget(category);

    // A damaged note has no text to show or copy: it can only go.
    if (note.damaged) {
        const QString damaged_text = i18n::get(u"vault.note_damaged"_s);
        QLabel* damaged =
            vault_card_label(damaged_text, u"font-size: 11px; color: "_s % RED % u';', 0);
        damaged->setObjectName(u"quarloVaultDamaged"_s);
        damaged->setToolTip(damaged_text);
        // With its width hint ignored, a long text takes just the space left over and does not
        // widen the card. The tooltip carries the full text.
        damaged->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(damaged, 1);
        row->addWidget(remove);
        return card;
    }

    QLabel* mask = vault_card_label(
        VAULT_CARD_MASK,
        u"font-family: \"Consolas\", \"DejaVu Sans Mono\", monospace; font-size: 12px; color: "_s %
            TEXT_DIM % u';',
        0);
    mask->setObjectName(u"quarloVaultMask"_s);
    mask->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QPushButton* show = make_button(i18n::get(u"common.show"_s), BG_HOVER, TEXT_DIM, BORDER);
    show->setObjectName(u"quarloVaultShow"_s);
    QPushButton* copy = make_button(i18n::get(u"common.copy"_s), ACCENT_DIM, TEXT, BORDER);
    copy->setObjectName(u"quarloVaultCopy"_s);

    row->addWidget(mask, 1);
    row->addWidget(show);
    row->addWidget(copy);
    row->addWidget(remove);

    // The text is looked up while the button is held, never kept in the card.
    connect(show, &QPushButton::pressed, mask, [this, mask, id] {
        // If the note is no longer in notes_, for example after a lock, the mask simply stays.
        if (const LockedNote* shown = note_by_id(id))
            mask->setText(shown->plaintext);
    });
    // Qt also sends `released` when the pointer is dragged off the held button, so the text is
    // hidden then as well.
    connect(show, &QPushButton::released, mask, [mask] { mask->setText(VAULT_CARD_MASK); });
    connect(copy, &QPushButton::clicked, this, [this, id] { copy_item(id); });
    return card;
}

// The pointer is good only until notes_ next changes, so callers use it at once and do not store
// it. An unknown id gives null.
const LockedNote* VaultWindow::note_by_id(qint64 vault_id) const {
    for (const LockedNote& note : notes_) {
        if (note.id == vault_id)
            return &note;
    }
    return nullptr;
}

void VaultWindow::do_add() {
    if (!label_field_ || !category_field_ || !secret_field_)
        return;
    const QString label = label_field_->text().trimmed();
    QString category = category_field_->text().trimmed();
    if (category.isEmpty())
        category = i18n::get(u"vault.default_category"_s);
    // Kept exactly as typed, unlike the label and category, because blanks may be part of the
    // secret.
    const QString text = secret_field_->text();
    if (text.isEmpty()) {
        show_error(add_error_, i18n::get(u"vault.errors.secret_empty"_s));
        return;
    }
    try {
        vault_.add_item(text, label, category);
    } catch (const std::exception& e) {
        // The fields keep their contents after a failure, so the user can try again without typing
        // the note anew.
        show_error(add_error_,
                   failure_text(e, VAULT_STORE_FAILED_KEY, lcVaultWindow, "Adding a note"));
        return;
    }
    label_field_->clear();
    secret_field_->clear();
    category_field_->setText(i18n::get(u"vault.default_category"_s));
    show_error(add_error_, QString());
    // The current search still applies, so a new note that does not match it is stored but not
    // shown.
    reload_items();
}

// Fills the masked field and stops there: the note is stored when the user presses Add.
void VaultWindow::do_paste() {
    clipboard_.read_text(this, [this](std::optional<QString> text) {
        // The text comes through a callback, and the view may have been replaced before it runs.
        if (!secret_field_)
            return;
        if (!text || text->isEmpty()) {
            show_error(add_error_, i18n::get(u"vault.errors.clipboard_empty"_s));
            return;
        }
        secret_field_->setText(*text);
        show_error(add_error_, QString());
    });
}

void VaultWindow::copy_item(qint64 vault_id) {
    const LockedNote* note = note_by_id(vault_id);
    if (!note)
        return;
    // Copied out because `note` points into notes_, which the calls below must be free to change.
    const QString text = note->plaintext;
    try {
        // A refused copy ends here, so the note is not marked as used.
        if (!clipboard_.copy_secret(text)) {
            show_error(add_error_, i18n::get(u"vault.errors.copy_failed"_s));
            return;
        }
        vault_.mark_used(vault_id);
    } catch (const std::exception& e) {
        show_error(add_error_,
                   failure_text(e, VAULT_STORE_FAILED_KEY, lcVaultWindow, "Copying a note"));
        return;
    }
    if (setting_bool(settings_, keys::VAULT_CLEAR_CLIPBOARD_ENABLED,
                     defaults::VAULT_CLEAR_CLIPBOARD_ENABLED))
        schedule_clipboard_clear(text);
}

void VaultWindow::schedule_clipboard_clear(const QString& text) {
    clipboard_.schedule_clear(text, std::chrono::seconds(vault_clear_seconds(settings_)));
}

void VaultWindow::do_delete(qint64 vault_id) {
    // Stopped so that the notes do not auto-lock while the question is open.
    auto_lock_timer_.stop();
    const QPointer<VaultWindow> alive(this);
    const bool confirmed = dialogs::confirm(this, i18n::get(u"vault.delete_item"_s),
                                            i18n::get(u"vault.delete_confirm"_s), u"common.yes"_s,
                                            u"common.no"_s, true);
    // The window can close while the question is open, so `alive` is tested before any member is
    // read.
    if (!alive || closing_)
        return;
    if (confirmed) {
        try {
            vault_.delete_item(vault_id);
        } catch (const std::exception& e) {
            show_error(add_error_,
                       failure_text(e, VAULT_STORE_FAILED_KEY, lcVaultWindow, "Deleting a note"));
        }
        // Reloads after a failure as well, so the list shows what the manager still holds.
        reload_items();
    }
    // Runs after yes and no alike, as the countdown was stopped above.
    reset_auto_lock_timer();
}

}  // namespace quarlo
