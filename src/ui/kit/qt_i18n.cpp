/*
 * Translates widget texts through the translator's literal table as they are set, and runs the
 * input and file dialogs under the same rule. The make, set and menu operations go through
 * hooked_text(), which returns its argument untouched until install() has set the process-wide
 * flag. The input dialogs share one path: new_input_dialog() builds and styles, the caller sets
 * mode and values, run_input_dialog() sizes and executes, and the caller reads the answer before
 * deleting the dialog. The file dialogs live on the stack and end with choose().
 */
#include "ui/kit/qt_i18n.h"

#include "ui/kit/compact_dialog.h"
#include "ui/kit/file_picker_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/standard_button_texts.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_geometry.h"
#include "utils/translator.h"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

namespace quarlo::qt_i18n {

using namespace Qt::Literals::StringLiterals;

namespace {

// Set once on the interface thread and only read there afterwards.
bool g_installed = false;

// Qt's input dialog in the program's colours, wide enough for its title.
QInputDialog* new_input_dialog(QWidget* parent, const QString& title, const QString& label,
                               Qt::WindowFlags flags) {
    // The caller deletes the dialog after use; otherwise it would stay with its parent until that
    // is destroyed.
    auto* dialog = new QInputDialog(parent, flags);
    dialog->setWindowTitle(hooked_text(title));
    dialog->setLabelText(hooked_text(label));
    // The default-button rule stands last because, between style rules of equal weight, the later
    // one wins.
    dialog->setStyleSheet(styles::window_base_style() % styles::line_edit_style() % styles::spinbox_style() %
                          styles::btn_ghost() % u"QPushButton:default { background: "_s % palette::ACCENT %
                          u"; color: white; border: none; }\n"_s);
    return dialog;
}

// False also when something destroyed the dialog meanwhile (its parent, say).
bool run_input_dialog(const QPointer<QInputDialog>& dialog) {
    // Polishing applies the style sheet first, so that adjustSize() measures the final fonts and
    // paddings.
    dialog->ensurePolished();
    dialog->adjustSize();
    const int safe = available_geometry_for(dialog).width() - 32;
    // Widens for the title but stops 32 pixels short of the available width, and never goes below
    // the adjusted width. With 1000 available, safe is 968: a title needing 1200 gives 968, while
    // one needing 300 leaves a 400-wide dialog at 400.
    dialog->resize(std::max(dialog->width(), std::min(title_width_needed(dialog), safe)), dialog->height());
    // The result is kept before the pointer is tested, because exec() runs a nested event loop in
    // which the dialog can be destroyed.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return dialog && accepted;
}

void paint_placeholder(QWidget* widget) {
    // Works on a copy of the widget's palette, so the other colour roles keep their values.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(palette::TEXT_DIM));
    widget->setPalette(palette);
}

template <typename Edit>
void set_placeholder(Edit* edit, const QString& text) {
    edit->setPlaceholderText(hooked_text(text));
    paint_placeholder(edit);
    // The edit is also the timer's context object, so Qt drops the call if the edit is destroyed
    // first.
    QTimer::singleShot(0, edit, [weak = QPointer<QWidget>(edit)] {
        if (weak)
            paint_placeholder(weak);
    });
}

}  // namespace

// The first call installs both translators. A later call in another language only reloads qt_texts
// and leaves at the second g_installed check, so neither translator is installed twice and their
// order holds. A later call in the same language returns at once.
void install() {
    // Qt's own texts (the file dialog's labels, the text fields' menus) from Qt's translations
    // where they are installed; the texts of ours, installed after, are asked first. The
    // translator stays in its place, empty where Qt has no texts for the language.
    static QTranslator* qt_texts = nullptr;
    static QString qt_language;
    if (g_installed && qt_language == i18n::current_language())
        return;
    // Recorded before loading, so a language without Qt texts is not tried again on each call.
    qt_language = i18n::current_language();
    if (!qt_texts) {
        qt_texts = new QTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(qt_texts);
    }
    // A failed load leaves the translator empty: Qt's English texts.
    [[maybe_unused]] const bool found = qt_texts->load(QLocale(qt_language), QStringLiteral("qtbase"),
                                                       QStringLiteral("_"),
                                                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (g_installed)
        return;
    g_installed = true;
    QCoreApplication::installTranslator(new StandardButtonTexts(QCoreApplication::instance()));
}

bool installed() {
    return g_installed;
}

// The text is looked up once, when it is set: a widget keeps that wording after a language change
// until its text is set again.
QString hooked_text(const QString& text) {
    return g_installed ? i18n::literal(text) : text;
}

// Asks i18n::literal() directly, since hooked_text() would change nothing before install().
void translate_labels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QString current = label->text();
        const QString translated = i18n::literal(current);
        // Setting even the same text would drop a pixmap the label shows.
        if (translated != current)
            label->setText(translated);
    }
}

// Without a parent, the caller owns the label; the same holds for the other make functions.
QLabel* make_label(const QString& text, QWidget* parent) {
    return new QLabel(hooked_text(text), parent);
}

QPushButton* make_button(const QString& text, QWidget* parent) {
    return new QPushButton(hooked_text(text), parent);
}

QToolButton* make_tool_button(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(hooked_text(text));
    return button;
}

QAction* make_action(const QString& text, QObject* parent) {
    return new QAction(hooked_text(text), parent);
}

void set_text(QLabel* label, const QString& text) {
    label->setText(hooked_text(text));
}

void set_text(QPushButton* button, const QString& text) {
    button->setText(hooked_text(text));
}

void set_text(QToolButton* button, const QString& text) {
    button->setText(hooked_text(text));
}

void set_text(QAction* action, const QString& text) {
    action->setText(hooked_text(text));
}

void set_window_title(QWidget* widget, const QString& title) {
    widget->setWindowTitle(hooked_text(title));
}

void set_tool_tip(QWidget* widget, const QString& text) {
    widget->setToolTip(hooked_text(text));
}

void set_placeholder_text(QLineEdit* edit, const QString& text) {
    set_placeholder(edit, text);
}

void set_placeholder_text(QPlainTextEdit* edit, const QString& text) {
    set_placeholder(edit, text);
}

void set_placeholder_text(QTextEdit* edit, const QString& text) {
    set_placeholder(edit, text);
}

// The submenu belongs to `menu`, as with QMenu::addMenu().
QMenu* menu_add_menu(QMenu* menu, const QString& title) {
    return menu->addMenu(hooked_text(title));
}

// Cancelling returns a null string and accepting an empty field returns an empty one, so callers
// should tell the two apart by `ok`.
QString get_text(QWidget* parent, const QString& title, const QString& label,
                 QLineEdit::EchoMode mode, const QString& text, bool* ok, Qt::WindowFlags flags,
                 Qt::InputMethodHints hints) {
    // A guarded pointer, because the parent may take the dialog with it while it runs.
    const QPointer<QInputDialog> dialog = new_input_dialog(parent, title, label, flags);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(mode);
    dialog->setTextValue(text);
    dialog->setInputMethodHints(hints);
    const bool accepted = run_input_dialog(dialog);
    if (ok)
        *ok = accepted;
    // `accepted` is true only if the dialog still exists, so reading from it here is valid.
    const QString answer = accepted ? dialog->textValue() : QString();
    // Deleting does nothing if the dialog has already gone and the pointer is null.
    delete dialog.data();
    return answer;
}

// Cancelling returns `value` exactly as passed, even outside the range: with 0 to 100 and a value
// of 150 the field starts at 100, yet cancelling gives 150.
int get_int(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
            int maximum, int step, bool* ok, Qt::WindowFlags flags) {
    const QPointer<QInputDialog> dialog = new_input_dialog(parent, title, label, flags);
    dialog->setInputMode(QInputDialog::IntInput);
    // The range comes before the value, because the spin box clamps a value to the range in force
    // when it is set.
    dialog->setIntRange(minimum, maximum);
    dialog->setIntValue(value);
    dialog->setIntStep(step);
    const bool accepted = run_input_dialog(dialog);
    if (ok)
        *ok = accepted;
    const int answer = accepted ? dialog->intValue() : value;
    delete dialog.data();
    return answer;
}

QString get_save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter, QString* selected_filter,
                           QFileDialog::Options options) {
    FilePickerDialog dialog(parent, hooked_text(caption), dir, hooked_text(filter), options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return dialog.choose(selected_filter);
}

QString get_open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter, QString* selected_filter,
                           QFileDialog::Options options) {
    FilePickerDialog dialog(parent, hooked_text(caption), dir, hooked_text(filter), options);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.choose(selected_filter);
}

QString get_existing_directory(QWidget* parent, const QString& caption, const QString& dir,
                               QFileDialog::Options options) {
    // Directories need no name filter, so an empty one goes in and no selected filter is asked
    // for.
    FilePickerDialog dialog(parent, hooked_text(caption), dir, QString(), options);
    dialog.setFileMode(QFileDialog::Directory);
    return dialog.choose(nullptr);
}

}  // namespace quarlo::qt_i18n
