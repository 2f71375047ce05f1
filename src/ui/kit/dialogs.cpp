/*
 * Builds modal notices and questions on one pattern: build makes a dialog with the wrapped text on
 * top, the caller adds its fields and buttons, and run fits the dialog, blocks until it closes and
 * reports whether it was accepted. The contents must be complete before run, because the fit
 * measures them and then fixes the size. While exec runs its own event loop the dialog can be
 * destroyed together with its parent, so it is held in a QPointer and whatever is left is deleted
 * at the end.
 */
#include "ui/kit/dialogs.h"

#include "ui/kit/compact_dialog.h"
#include "ui/kit/no_wheel_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace quarlo::dialogs {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// What sets the kinds of dialog apart: the key stored as the geometryKey property, the gap in
// pixels between rows, and the width bounds handed to the fit.
struct Shape {
    const char* key;
    int spacing;
    DialogFit fit;
};

// The preferred width gives way to a long title: on a wide screen a title needing 500 pixels
// raises the lower bound from 360 to 500, so the dialog becomes 500 wide rather than 420.
const Shape MESSAGE{"MessageDialog", 14,
                    {.min_width = 360, .preferred_width = 420, .max_width = 560}};
const Shape CONFIRM{"ConfirmDialog", 14,
                    {.min_width = 360, .preferred_width = 440, .max_width = 580}};
const Shape TEXT_PROMPT{"TextPromptDialog", 12,
                        {.min_width = 380, .preferred_width = 460, .max_width = 600}};
// As wide as its longest answer needs: a button's text does not wrap.
const Shape CHOICE{"ChoiceDialog", 12, {.min_width = 380, .preferred_width = 0, .max_width = 680}};
const Shape INT_PROMPT{"IntegerPromptDialog", 12,
                       {.min_width = 360, .preferred_width = 420, .max_width = 560}};

// Composed anew for each dialog, so it takes the font family rule in force at that moment.
QString dialog_style() {
    const QString family = styles::family_rule();
    return u"QDialog { background: "_s % BG % u"; "_s % family %
           u" }\n"
           u"QLabel { background: transparent; color: "_s % TEXT % u"; "_s % family %
           u" }\n"
           u"QLabel#quarloDialogText { font-size: 12px; }\n"
           u"QLineEdit { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 6px; padding: 6px 10px; font-size: 12px; "
           u"selection-background-color: "_s % ACCENT %
           u"; selection-color: white; }\n"
           u"QLineEdit:focus { border-color: "_s % ACCENT % u"; }\n"_s;
}

// Background, border colour (empty: none) and text colour; a transparent button lights up
// on hover instead of only whitening its text.
QString button_style(QLatin1StringView background, QLatin1StringView border,
                     QLatin1StringView text) {
    const bool transparent = background == "transparent"_L1;
    // The % operator yields a string builder type that depends on its operands; the QString
    // conversions here and below give both branches of each conditional one common type.
    const QString border_rule = border.isEmpty() ? u"none"_s : QString(u"1px solid "_s % border);
    const QString hover = transparent
        ? QString(u"background: "_s % BG_HOVER % u"; color: "_s % TEXT % u';')
        : QString(u"background: "_s % background % u"; color: white;"_s);
    return u"QPushButton { background: "_s % background % u"; color: "_s % text %
           u"; border: "_s % border_rule % u"; border-radius: 7px; padding: 4px 14px; "_s %
           styles::family_rule() % u" font-size: 12px; "_s % styles::weight_rule(600) % u" }\n"_s %
           u"QPushButton:hover { "_s % hover % u" }\n"_s;
}

QPushButton* make_button(const QString& key, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setFixedHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

QPushButton* ok_button(const QString& key, QWidget* parent) {
    QPushButton* button = make_button(key, button_style(ACCENT, {}, "white"_L1), parent);
    button->setObjectName(u"quarloOkButton"_s);
    return button;
}

QPushButton* cancel_button(const QString& key, QWidget* parent) {
    QPushButton* button = make_button(key, button_style("transparent"_L1, BORDER, TEXT_DIM), parent);
    button->setObjectName(u"quarloCancelButton"_s);
    return button;
}

// The dialog with its layout and the wrapped text at the top; `hooked` passes the text through
// the text hooks.
QDialog* build(QWidget* parent, const Shape& shape, const QString& title, const QString& text,
               bool hooked = true) {
    auto* dialog = new QDialog(parent);
    dialog->setProperty("geometryKey", QString::fromLatin1(shape.key));
    qt_i18n::set_window_title(dialog, title);
    // Without the file no icon is set, and the dialog keeps the one it would have by default.
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        dialog->setWindowIcon(QIcon(icon));
    dialog->setStyleSheet(dialog_style());

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(shape.spacing);
    // The choice covers the text alone: the title goes through set_window_title either way.
    QLabel* label = hooked ? qt_i18n::make_label(text, dialog) : new QLabel(text, dialog);
    label->setObjectName(u"quarloDialogText"_s);
    // Texts often carry the user's own words (item text, tag names): never read as markup.
    label->setTextFormat(Qt::PlainText);
    // The fit reserves label height only where word wrap is on, so a long text needs this both for
    // its line breaks and for its room.
    label->setWordWrap(true);
    layout->addWidget(label);
    return dialog;
}

void button_row(QDialog* dialog, QPushButton* cancel, QPushButton* accept) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // The stretch takes up the spare width and pushes both buttons to the trailing edge.
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    // The cast holds because build gives the dialog a QVBoxLayout; addLayout then takes ownership
    // of the row, which was created without a parent.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
}

// Runs the fitted dialog; false also when something destroyed it meanwhile (its parent, say).
bool run(const QPointer<QDialog>& dialog, const Shape& shape) {
    // Must precede exec, which shows the dialog: the size has to be settled by then.
    lock_dialog_to_content(dialog, shape.fit);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return dialog && accepted;
}

}  // namespace

namespace {

// The result of run is dropped, since pressing OK and closing the window mean the same here. The
// button goes straight into the vertical layout and so spans the full width.
void run_message(QWidget* parent, const QString& title, const QString& text, bool hooked,
                 const QString& ok_key) {
    const QPointer<QDialog> dialog = build(parent, MESSAGE, title, text, hooked);
    QPushButton* ok = ok_button(ok_key, dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->layout()->addWidget(ok);
    run(dialog, MESSAGE);
    // The pointer is null when the dialog went down with its parent, and deleting null does
    // nothing. Otherwise this delete is needed, or the dialog would stay until its parent goes.
    delete dialog.data();
}

bool run_confirm(QWidget* parent, const QString& title, const QString& text, bool hooked,
                 const QString& confirm_key, const QString& cancel_key, bool danger) {
    const QPointer<QDialog> dialog = build(parent, CONFIRM, title, text, hooked);
    // Created before the confirm button and therefore ahead of it in the tab order, which follows
    // creation.
    QPushButton* cancel = cancel_button(cancel_key, dialog);
    QPushButton* yes = danger
        ? make_button(confirm_key, button_style(RED_DIM, RED, "white"_L1), dialog)
        : make_button(confirm_key, button_style(ACCENT, ACCENT, "white"_L1), dialog);
    yes->setObjectName(u"quarloConfirmButton"_s);
    button_row(dialog, cancel, yes);
    const bool accepted = run(dialog, CONFIRM);
    delete dialog.data();
    return accepted;
}

}  // namespace

void message(QWidget* parent, const QString& title, const QString& text, const QString& ok_key) {
    run_message(parent, title, text, true, ok_key);
}

// The UserText type alone selects this overload, which keeps the text away from the hooks.
void message(QWidget* parent, const QString& title, const UserText& text, const QString& ok_key) {
    run_message(parent, title, text.text, false, ok_key);
}

bool confirm(QWidget* parent, const QString& title, const QString& text,
             const QString& confirm_key, const QString& cancel_key, bool danger) {
    return run_confirm(parent, title, text, true, confirm_key, cancel_key, danger);
}

bool confirm(QWidget* parent, const QString& title, const UserText& text,
             const QString& confirm_key, const QString& cancel_key, bool danger) {
    return run_confirm(parent, title, text.text, false, confirm_key, cancel_key, danger);
}

// An option's click records its index and then accepts, so an accepted dialog has an index to
// return: pressing the second of three gives 1.
int choose(QWidget* parent, const QString& title, const UserText& text, const QStringList& options,
           const QString& cancel_key) {
    const QPointer<QDialog> dialog = build(parent, CHOICE, title, text.text, false);
    int chosen = -1;
    for (int i = 0; i < options.size(); ++i) {
        // Answers can be long sentences in some languages: one full-width button each.
        auto* option = new QPushButton(options.at(i), dialog);
        option->setObjectName(u"quarloChoice%1"_s.arg(i));
        // A minimum instead of a fixed height lets the button grow if its font needs more.
        option->setMinimumHeight(32);
        option->setCursor(Qt::PointingHandCursor);
        option->setStyleSheet(i == 0 ? button_style(ACCENT, ACCENT, "white"_L1)
                                     : button_style(BG_CARD, BORDER, TEXT));
        option->setDefault(i == 0);
        // The index is written to a local variable by reference. That holds because run blocks
        // until the dialog has closed; showing the dialog without blocking would leave the
        // reference dangling.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, &chosen, i] {
            chosen = i;
            dialog->accept();
        });
        dialog->layout()->addWidget(option);
    }
    QPushButton* cancel = cancel_button(cancel_key, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(cancel);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
    const bool accepted = run(dialog, CHOICE);
    delete dialog.data();
    return accepted ? chosen : -1;
}

// The label and the placeholder pass through the text hooks, whereas the initial text is put into
// the field unchanged.
std::pair<QString, bool> prompt_text(QWidget* parent, const QString& title,
                                     const QString& label_text, const QString& text,
                                     const QString& placeholder, bool password,
                                     const QString& ok_key, const QString& cancel_key) {
    const QPointer<QDialog> dialog = build(parent, TEXT_PROMPT, title, label_text);
    auto* field = new QLineEdit(text, dialog);
    field->setMinimumHeight(34);
    qt_i18n::set_placeholder_text(field, placeholder);
    if (password)
        field->setEchoMode(QLineEdit::Password);
    dialog->layout()->addWidget(field);
    QPushButton* cancel = cancel_button(cancel_key, dialog);
    QPushButton* ok = ok_button(ok_key, dialog);
    cancel->setMinimumWidth(82);
    ok->setMinimumWidth(82);
    ok->setDefault(true);  // Enter in the field answers OK
    button_row(dialog, cancel, ok);
    // The dialog is still hidden here; Qt remembers the request and focuses the field once it is
    // shown.
    field->setFocus();

    // The field dies with the dialog, so it is watched by its own pointer and read before the
    // delete below. If it is already gone, the initial text is returned with false.
    const QPointer<QLineEdit> answer = field;
    const bool accepted = run(dialog, TEXT_PROMPT);
    const QString result = answer ? answer->text() : text;
    delete dialog.data();
    return {result, accepted};
}

std::pair<int, bool> prompt_int(QWidget* parent, const QString& title, const QString& label_text,
                                int value, int minimum, int maximum, const QString& ok_key,
                                const QString& cancel_key) {
    const QPointer<QDialog> dialog = build(parent, INT_PROMPT, title, label_text);
    auto* spin = new NoWheelSpinBox(dialog);
    // The range comes first because setValue clamps to the range in force at that moment.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    dialog->layout()->addWidget(spin);
    QPushButton* ok = ok_button(ok_key, dialog);
    ok->setDefault(true);  // Enter in the spin box answers OK
    // The row's order comes from button_row, not from creation: cancel still stands before OK.
    button_row(dialog, cancel_button(cancel_key, dialog), ok);
    spin->setFocus();

    const QPointer<NoWheelSpinBox> answer = spin;
    const bool accepted = run(dialog, INT_PROMPT);
    // With the spin box gone, the initial value is clamped the way the box would have done it: 12
    // in 1..10 gives 10. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp does not allow, so 5..3 counts as 5..5.
    const int result =
        answer ? answer->value() : std::clamp(value, minimum, std::max(minimum, maximum));
    delete dialog.data();
    return {result, accepted};
}

}  // namespace quarlo::dialogs
