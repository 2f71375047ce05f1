#pragma once
// Text hooks: widgets may be given plain English literals ("Settings", "Select"); once
// install() has run, the operations below pass those texts through the translator's literal
// table as they are set. Texts already translated through keys pass unchanged, because a
// translation is not itself a key of the literal table.
//
// Only these operations translate. Check boxes, combo-box entries, item texts, menu titles of
// QMenu objects, status tips, editor contents, and any text given with an icon first (the
// icon forms of buttons, actions and menu entries) are shown as given; their callers
// translate through keys.

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QString>

#include <utility>

class QAction;
class QLabel;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

namespace quarlo::qt_i18n {

/// Turns the hooks on for the rest of the process, Qt's own standard button texts among them,
/// and loads Qt's own texts in the interface language; later calls load those again only if
/// the language has changed since. Call on the interface thread once the application and the
/// translator have been initialised.
void install();
bool installed();

/// The hooks' rule for one text: its literal translation once installed, else the text.
QString hooked_text(const QString& text);

/// Re-sets the text of every label below `root` (at any depth; not `root` itself) through
/// the literal table, installed or not. Labels whose text would not change are left alone.
void translate_labels(QWidget* root);

QLabel* make_label(const QString& text, QWidget* parent = nullptr);
QPushButton* make_button(const QString& text, QWidget* parent = nullptr);
QToolButton* make_tool_button(const QString& text, QWidget* parent = nullptr);
QAction* make_action(const QString& text, QObject* parent = nullptr);

void set_text(QLabel* label, const QString& text);
void set_text(QPushButton* button, const QString& text);
void set_text(QToolButton* button, const QString& text);
void set_text(QAction* action, const QString& text);
void set_window_title(QWidget* widget, const QString& title);
void set_tool_tip(QWidget* widget, const QString& text);
/// Also draws the placeholder in TEXT_DIM, again once control returns to the event loop so
/// that a style sheet applied meanwhile does not take the colour back.
void set_placeholder_text(QLineEdit* edit, const QString& text);
void set_placeholder_text(QPlainTextEdit* edit, const QString& text);
void set_placeholder_text(QTextEdit* edit, const QString& text);

/// QMenu::addAction with a text first; the remaining arguments are passed on unchanged.
template <typename... Args>
QAction* menu_add_action(QMenu* menu, const QString& text, Args&&... args) {
    return menu->addAction(hooked_text(text), std::forward<Args>(args)...);
}
QMenu* menu_add_menu(QMenu* menu, const QString& title);

/// Input dialogs in the program's colours and wide enough for their titles, and the file
/// pickers (FilePickerDialog, never the platform's own);
/// only the title, label, caption and filter translate.
QString get_text(QWidget* parent, const QString& title, const QString& label,
                 QLineEdit::EchoMode mode = QLineEdit::Normal, const QString& text = {},
                 bool* ok = nullptr, Qt::WindowFlags flags = {},
                 Qt::InputMethodHints hints = Qt::ImhNone);
int get_int(QWidget* parent, const QString& title, const QString& label, int value = 0,
            int minimum = -2147483647, int maximum = 2147483647, int step = 1, bool* ok = nullptr,
            Qt::WindowFlags flags = {});
QString get_save_file_name(QWidget* parent = nullptr, const QString& caption = {},
                           const QString& dir = {}, const QString& filter = {},
                           QString* selected_filter = nullptr,
                           QFileDialog::Options options = {});
QString get_open_file_name(QWidget* parent = nullptr, const QString& caption = {},
                           const QString& dir = {}, const QString& filter = {},
                           QString* selected_filter = nullptr,
                           QFileDialog::Options options = {});
QString get_existing_directory(QWidget* parent = nullptr, const QString& caption = {},
                               const QString& dir = {},
                               QFileDialog::Options options = QFileDialog::ShowDirsOnly);

}  // namespace quarlo::qt_i18n
