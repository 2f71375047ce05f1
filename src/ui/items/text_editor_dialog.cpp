/*
 * Lets the user edit a text in a modal window and returns the new text, or nothing when the window
 * was cancelled. The static entry point builds the dialog, runs it, reads the editor and only then
 * deletes the dialog. The dialog stores nothing itself.
 */
#include "ui/items/text_editor_dialog.h"

#include "ui/items/item_images.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Buttons are styled by name, not by their text, so the look holds in every language.
QString text_editor_style() {
    // The font fragment is followed by further declarations in the QPlainTextEdit rule, so it must
    // be empty or end with its own semicolon.
    const QString family = styles::family_rule();
    return u"QDialog { background: "_s % BG_CARD % u"; color: "_s % TEXT % u"; "_s % family %
           u" }\n"
           u"QLabel { background: transparent; color: "_s % TEXT_DIM % u"; font-size: 11px; "_s %
           family % u" }\n"
           u"QPlainTextEdit { background: "_s % BG % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 8px; font-size: 12px; "_s %
           family % u" selection-background-color: "_s % ACCENT %
           u"; selection-color: white; padding: 6px; }\n"
           u"QPushButton#textEditorOk { background: "_s % ACCENT %
           u"; color: white; font-size: 12px; font-weight: bold; border: none; "
           u"border-radius: 7px; padding: 6px 20px; }\n"
           u"QPushButton#textEditorOk:hover { background: #7D75FF; }\n"
           u"QPushButton#textEditorCancel { background: "_s % BG_HOVER % u"; color: "_s %
           TEXT_DIM % u"; font-size: 12px; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; padding: 6px 20px; }\n"
           u"QPushButton#textEditorCancel:hover { background: "_s % BORDER % u"; color: "_s %
           TEXT % u"; }\n"_s;
}

}  // namespace

TextEditorDialog::TextEditorDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setProperty("geometryKey", GEOMETRY_KEY);
    setWindowTitle(i18n::get(u"item_card.edit_title"_s));
    items::apply_window_icon(this);
    setMinimumSize(460, 300);
    setStyleSheet(text_editor_style());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* hint = new QLabel(i18n::get(u"item_card.edit_hint"_s), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // The item's text is shown and edited as plain text, whatever it looks like.
    editor_ = new QPlainTextEdit(this);
    editor_->setPlainText(text);
    layout->addWidget(editor_, 1);

    // Named before the box lays them out (and so styles them): the rules select by name.
    auto* ok = new QPushButton(i18n::get(u"common.ok"_s));
    auto* cancel = new QPushButton(i18n::get(u"common.cancel"_s));
    // These names must match the #textEditorOk and #textEditorCancel selectors in
    // text_editor_style; renaming one side alone loses the button's look.
    ok->setObjectName(u"textEditorOk"_s);
    cancel->setObjectName(u"textEditorCancel"_s);
    ok->setCursor(Qt::PointingHandCursor);
    cancel->setCursor(Qt::PointingHandCursor);
    auto* buttons = new QDialogButtonBox(this);
    // The button box takes ownership of the buttons, which were made without a parent, and places
    // them in the platform's order. The role decides which signal a click sends, accepted or
    // rejected.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    editor_->setFocus();
}

// Line breaks come back as a single newline character whatever form they had: "a\r\nb" returns as
// "a\nb" even if the user changed nothing.
QString TextEditorDialog::text() const {
    return editor_->toPlainText();
}

// An accepted but emptied editor gives an empty string, which is not the same as nullopt for a
// cancelled one, so callers must test the optional and not the text.
std::optional<QString> TextEditorDialog::edit(const QString& text, QWidget* parent) {
    // The dialog can be destroyed along with its parent while exec runs its event loop. The
    // QPointer is therefore checked before the text is read, and a vanished dialog counts as
    // cancelled.
    const QPointer<TextEditorDialog> dialog = new TextEditorDialog(text, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    std::optional<QString> result;
    if (dialog && accepted)
        result = dialog->text();
    delete dialog.data();
    return result;
}

}  // namespace quarlo
