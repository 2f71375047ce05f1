// The text hooks: which operations translate English literals, that nothing translates before
// install(), the texts of Qt's own dialogs and text fields, and translate_labels over a finished
// widget tree. The hooks are process-wide and cannot be turned off again, so the slots run in
// order: before install, then after.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include "support/test_environment.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <functional>
#include <memory>
#include "support/test_suite.h"

namespace test_kit_i18n {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Sets a text through one operation and reads back what the widget shows.
using TextOp = std::function<QString(const QString&)>;

namespace {

// These pairs must match the literals written to de.json in initTestCase().
const QString LISTED = u"Settings"_s;
const QString TRANSLATED = u"Einstellungen"_s;
const QString FILTER = u"Text files (*.txt)"_s;
const QString FILTER_DE = u"Textdateien (*.txt)"_s;

// Only the check boxes and combo boxes of this list are outside the hooks.
template <typename T>
concept TextHooked = requires(T* w) { qt_i18n::set_text(w, QString()); };
// Checked when the file is compiled: a type counts as hooked if set_text() accepts a pointer to
// it.
static_assert(TextHooked<QLabel> && TextHooked<QPushButton> && TextHooked<QToolButton> &&
              TextHooked<QAction>);
// QAbstractButton has to be refused as well. An overload for it would also accept a QCheckBox
// pointer, which converts to its base class, and check boxes would be hooked unnoticed.
static_assert(!TextHooked<QCheckBox> && !TextHooked<QComboBox> && !TextHooked<QAbstractButton>);

QIcon some_icon() {
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Each row carries a function that builds its own widget, sets the text through one hook and
// returns what the widget then holds, so rows share nothing. The same rows run before and after
// install(); `true` says the text is translated once the hooks are on.
void add_hooked_ops() {
    // The builders return a widget without a parent here, so the row has to own and delete it.
    QTest::newRow("label built") << TextOp([](const QString& t) {
        std::unique_ptr<QLabel> l(qt_i18n::make_label(t));
        return l->text();
    }) << true;
    QTest::newRow("label set_text") << TextOp([](const QString& t) {
        QLabel l;
        qt_i18n::set_text(&l, t);
        return l.text();
    }) << true;
    QTest::newRow("push button built") << TextOp([](const QString& t) {
        std::unique_ptr<QPushButton> b(qt_i18n::make_button(t));
        return b->text();
    }) << true;
    QTest::newRow("push button set_text") << TextOp([](const QString& t) {
        QPushButton b;
        qt_i18n::set_text(&b, t);
        return b.text();
    }) << true;
    // The constructor that takes an icon is outside the hooks, but the button is not: a later
    // set_text() on it does translate.
    QTest::newRow("button built with an icon, then set_text") << TextOp([](const QString& t) {
        QPushButton b(some_icon(), u"Close"_s);
        qt_i18n::set_text(&b, t);
        return b.text();
    }) << true;
    QTest::newRow("tool button built") << TextOp([](const QString& t) {
        std::unique_ptr<QToolButton> b(qt_i18n::make_tool_button(t));
        return b->text();
    }) << true;
    QTest::newRow("tool button set_text") << TextOp([](const QString& t) {
        QToolButton b;
        qt_i18n::set_text(&b, t);
        return b.text();
    }) << true;
    QTest::newRow("action built") << TextOp([](const QString& t) {
        std::unique_ptr<QAction> a(qt_i18n::make_action(t));
        return a->text();
    }) << true;
    QTest::newRow("action set_text") << TextOp([](const QString& t) {
        QAction a;
        qt_i18n::set_text(&a, t);
        return a.text();
    }) << true;
    QTest::newRow("window title") << TextOp([](const QString& t) {
        QWidget w;
        qt_i18n::set_window_title(&w, t);
        return w.windowTitle();
    }) << true;
    QTest::newRow("tooltip") << TextOp([](const QString& t) {
        QWidget w;
        qt_i18n::set_tool_tip(&w, t);
        return w.toolTip();
    }) << true;
    QTest::newRow("line edit placeholder") << TextOp([](const QString& t) {
        QLineEdit e;
        qt_i18n::set_placeholder_text(&e, t);
        return e.placeholderText();
    }) << true;
    QTest::newRow("plain text placeholder") << TextOp([](const QString& t) {
        QPlainTextEdit e;
        qt_i18n::set_placeholder_text(&e, t);
        return e.placeholderText();
    }) << true;
    QTest::newRow("rich text placeholder") << TextOp([](const QString& t) {
        QTextEdit e;
        qt_i18n::set_placeholder_text(&e, t);
        return e.placeholderText();
    }) << true;
    // The new action belongs to the menu, so its text is read before the menu goes out of scope.
    QTest::newRow("menu entry by text") << TextOp([](const QString& t) {
        QMenu m;
        return qt_i18n::menu_add_action(&m, t)->text();
    }) << true;
    QTest::newRow("menu entry by text with a slot") << TextOp([](const QString& t) {
        QMenu m;
        return qt_i18n::menu_add_action(&m, t, [] {})->text();
    }) << true;
    QTest::newRow("submenu by text") << TextOp([](const QString& t) {
        QMenu m;
        return qt_i18n::menu_add_menu(&m, t)->title();
    }) << true;
}

// Texts set through Qt's own calls stay in English even with the hooks installed. These rows run
// only after install(), where `false` makes the test expect the text unchanged.
void add_untouched_ops() {
    QTest::newRow("check box") << TextOp([](const QString& t) {
        QCheckBox c;
        c.setText(t);
        return c.text();
    }) << false;
    QTest::newRow("combo entry") << TextOp([](const QString& t) {
        QComboBox c;
        c.addItem(t);
        return c.itemText(0);
    }) << false;
    QTest::newRow("button built with an icon") << TextOp([](const QString& t) {
        QPushButton b(some_icon(), t);
        return b.text();
    }) << false;
    QTest::newRow("menu entry with an icon") << TextOp([](const QString& t) {
        QMenu m;
        return m.addAction(some_icon(), t)->text();
    }) << false;
    QTest::newRow("menu object title") << TextOp([](const QString& t) {
        QMenu m(t);
        return m.title();
    }) << false;
}

// Runs `act` on the next modal dialog once it is up; it must close the dialog.
void on_next_modal(std::function<void(QWidget*)> act) {
    // A modal call does not return until its dialog closes, so this has to be called before it.
    // The timer then fires inside the dialog's own event loop and hands the dialog to `act`.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before `act` runs, because `act` may itself process events while it waits; a
        // further tick would then run it a second time on the same dialog.
        poll->stop();
        // The timer is still emitting the signal that runs this code, so it is not deleted on the
        // spot.
        poll->deleteLater();
        act(modal);
    });
    poll->start(10);
}

// The texts of the dialog's buttons, sorted.
QStringList button_texts(const QWidget* dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        texts << button->text();
    // The order of a dialog's buttons depends on the platform and the style; sorted texts can be
    // compared with a fixed list.
    texts.sort();
    return texts;
}

// HexRgb leaves out the alpha value and writes lower-case digits, which is why the expected
// colours are put in lower case.
QString placeholder_colour(QWidget* w) {
    return w->palette().color(QPalette::PlaceholderText).name(QColor::HexRgb);
}

}  // namespace

// Some slots hand state to later ones: buildWindowBeforeInstall() leaves early_root_ for
// translateLabels(), and the German locale set in initTestCase() is expected by nearly all that
// follow. A slot that changes the language or the font has to put it back.
class TestKitI18n : public QObject {
    Q_OBJECT

private:
    test::TestEnvironment env_;
    QTemporaryDir locales_;
    QString folder_;  // a real folder whose path is itself listed as a literal
    std::unique_ptr<QLabel> early_root_;
    // Borrowed: the label becomes a child of early_root_, which deletes it.
    QLabel* pixmap_label_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(env_.isValid() && locales_.isValid());
        folder_ = env_.path(u"Settings"_s);
        QVERIFY(QDir().mkpath(folder_));
        // The first placeholder is folder_ and the second a path that is not created, so a folder
        // wrongly looked up as a literal would open the picker elsewhere. "Close" has two texts,
        // "Schließen" as a literal and "Zumachen" as a common button, which shows which table was
        // asked. There is no text for "help", so that button has to fall back to Qt's.
        const QString de = uR"json({"literals": {"Settings": "Einstellungen", "Close": "Schließen",
            "Pick a folder": "Ordner wählen", "Name": "Name:", "%1": "%2",
            "Text files (*.txt)": "Textdateien (*.txt)"},
            "common": {"ok": "Gut", "cancel": "Abbrechen", "yes": "Ja", "no": "Nein",
            "save": "Sichern", "close": "Zumachen", "apply": "Anwenden", "open": "Öffnen",
            "choose": "Wählen"}})json"_s
                               .arg(folder_, env_.path(u"Elsewhere"_s));
        test::writeFile(locales_.filePath(u"de.json"_s), de.toUtf8());
        test::writeFile(locales_.filePath(u"en.json"_s), "{}");
        // Only "cancel" is given in Japanese; other texts seen in that language have to come from
        // Qt's translations.
        test::writeFile(locales_.filePath(u"ja.json"_s), R"json({"common": {"cancel": "やめる"}})json");
        i18n::init(locales_.path(), u"de"_s);
        // The translator already knows the literal at this point. English texts in the next slots
        // therefore show that the hooks are off, not that the locale failed to load.
        QCOMPARE(i18n::literal(LISTED), TRANSLATED);
    }

    void nothingTranslatesBeforeInstall_data() {
        // add_hooked_ops() fills two columns per row, so `hooked` must be declared although this
        // test does not read it.
        QTest::addColumn<TextOp>("op");
        QTest::addColumn<bool>("hooked");
        add_hooked_ops();
    }

    void nothingTranslatesBeforeInstall() {
        QFETCH(TextOp, op);
        QVERIFY(!qt_i18n::installed());
        QCOMPARE(op(LISTED), LISTED);
    }

    // Plain QLabel constructors are used, so the tree keeps its English texts for
    // translateLabels(). Three labels sit one level down, inside `group`, to show that the whole
    // tree is walked.
    void buildWindowBeforeInstall() {
        // The root is a label too: translate_labels leaves it alone.
        early_root_ = std::make_unique<QLabel>(LISTED);
        auto* layout = new QVBoxLayout(early_root_.get());
        auto* group = new QWidget;
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(new QLabel(LISTED));
        inner->addWidget(new QLabel(u"Close"_s));
        inner->addWidget(new QLabel(u"Unlisted"_s));
        layout->addWidget(group);
        pixmap_label_ = new QLabel;
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::blue);
        pixmap_label_->setPixmap(pixmap);
        layout->addWidget(pixmap_label_);
        // Three text labels and the pixmap label; findChildren() does not count the root itself.
        QCOMPARE(early_root_->findChildren<QLabel*>().size(), 4);
    }

    // A repeated call must do no harm; qtTextsFollowTheLanguage() relies on it to switch
    // languages.
    void installTwice() {
        qt_i18n::install();
        qt_i18n::install();
        QVERIFY(qt_i18n::installed());
    }

    // Qt's own dialogs name their standard buttons in the interface's language; a button
    // without a text of ours takes Qt's own translation.
    void standardButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << u"Gut"_s;
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << u"Abbrechen"_s;
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << u"Ja"_s;
        QTest::newRow("no") << int(QDialogButtonBox::No) << u"Nein"_s;
        QTest::newRow("save") << int(QDialogButtonBox::Save) << u"Sichern"_s;
        QTest::newRow("close") << int(QDialogButtonBox::Close) << u"Zumachen"_s;
        QTest::newRow("apply") << int(QDialogButtonBox::Apply) << u"Anwenden"_s;
        // de.json has no text for this button, so the German word comes from Qt's own translation.
        QTest::newRow("help") << int(QDialogButtonBox::Help) << u"Hilfe"_s;
    }

    void standardButtons() {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto standard = QDialogButtonBox::StandardButton(button);
        // The box is built inside the test because the button gets its text when it is created, in
        // the language set at that time.
        QDialogButtonBox box(standard);
        QCOMPARE(box.button(standard)->text(), text);
    }

    void hooksAfterInstall_data() {
        QTest::addColumn<TextOp>("op");
        QTest::addColumn<bool>("hooked");
        add_hooked_ops();
        add_untouched_ops();
    }

    void hooksAfterInstall() {
        QFETCH(TextOp, op);
        QFETCH(bool, hooked);
        // The same operation is tried with a listed text, an unlisted one and an empty one. The
        // last two must come back exactly as given, without an error or a marker.
        QCOMPARE(op(LISTED), hooked ? TRANSLATED : LISTED);
        QCOMPARE(op(u"Unlisted"_s), u"Unlisted"_s);
        QCOMPARE(op(QString()), QString());
        // A translation is not a key: set again, it stays as it is.
        QCOMPARE(op(TRANSLATED), TRANSLATED);
    }

    void translateLabels() {
        QLabel* root = early_root_.get();
        // The root comes first, then its labels depth first in the order they were added: the
        // three in `group`, then the pixmap label, whose text is empty.
        const auto texts = [root] {
            QStringList out{root->text()};
            for (QLabel* l : root->findChildren<QLabel*>())
                out << l->text();
            return out;
        };
        // Installing the hooks does not reach back to labels that already exist; they stay English
        // until translate_labels() is called.
        QCOMPARE(texts(), (QStringList{LISTED, LISTED, u"Close"_s, u"Unlisted"_s, QString()}));
        qt_i18n::translate_labels(root);
        const QStringList once = texts();
        QCOMPARE(once,
                 (QStringList{LISTED, TRANSLATED, u"Schließen"_s, u"Unlisted"_s, QString()}));
        // "Einstellungen" and "Schließen" are not keys themselves, so a second pass finds nothing
        // to change.
        qt_i18n::translate_labels(root);
        QCOMPARE(texts(), once);
        // Setting a text on a QLabel discards its pixmap, so the walk must leave this label alone,
        // even with an empty text.
        QVERIFY(!pixmap_label_->pixmap().isNull());
    }

    void placeholderColour_data() {
        QTest::addColumn<bool>("styled_afterwards");
        QTest::newRow("plain") << false;
        QTest::newRow("style sheet set right after") << true;
    }

    void placeholderColour() {
        QFETCH(bool, styled_afterwards);
        QLineEdit edit;
        qt_i18n::set_placeholder_text(&edit, LISTED);
        // The dim colour has to be there at once, before any event is processed.
        QCOMPARE(placeholder_colour(&edit), QString(palette::TEXT_DIM).toLower());
        if (styled_afterwards)
            edit.setStyleSheet(styles::line_edit_style());
        // A style sheet can bring its own palette when the widget is polished. Polishing is forced
        // here, then the deferred step of set_placeholder_text() gets its turn, and the colour
        // must still be the dim one.
        edit.ensurePolished();
        QCoreApplication::processEvents();
        QCOMPARE(placeholder_colour(&edit), QString(palette::TEXT_DIM).toLower());
    }

    // The widget is deleted while the step queued by set_placeholder_text() is still waiting.
    // There is nothing to compare: the test passes if processing the events does not touch the
    // dead widget.
    void placeholderOfDeletedWidget() {
        auto* edit = new QPlainTextEdit;
        qt_i18n::set_placeholder_text(edit, LISTED);
        delete edit;
        QCoreApplication::processEvents();  // the deferred step finds nothing to do
    }

    void inputDialogs_data() {
        QTest::addColumn<bool>("integer");
        QTest::newRow("text") << false;
        QTest::newRow("integer") << true;
    }

    void inputDialogs() {
        QFETCH(bool, integer);
        QString title;
        QString label;
        QString value;
        QStringList buttons;
        bool dark_ground = false;
        int lightest = 0;
        bool title_fits = false;
        // The dialog exists only during the modal call, so its state is copied into the locals
        // here and compared after the call has returned. A check that fails in here leaves only
        // this function, not the test.
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            label = dialog->labelText();
            value = integer ? QString::number(dialog->intValue()) : dialog->textValue();
            buttons = button_texts(dialog);
            // The program's dark ground and light label, and the whole title in the width.
            const QImage shot = dialog->grab().toImage();
            // Two pixels in from the corner there is only background. Grey values run from 0 to
            // 255, so less than 60 is clearly dark.
            dark_ground = qGray(shot.pixel(2, 2)) < 60;
            const QImage text = dialog->findChild<QLabel*>()->grab().toImage();
            // Smoothed letters have many in-between shades. The brightest pixel of the label
            // stands for its text colour, and it must exceed 180.
            for (int y = 0; y < text.height(); ++y) {
                for (int x = 0; x < text.width(); ++x)
                    lightest = std::max(lightest, qGray(text.pixel(x, y)));
            }
            title_fits = dialog->width() >= title_width_needed(dialog);
            // Ends the modal call below; without it the test would hang.
            dialog->reject();
        });
        // The title and the label are literals and get translated. The start value "Close" is a
        // literal too, but it is the user's data and must arrive unchanged.
        if (integer)
            qt_i18n::get_int(nullptr, LISTED, u"Name"_s, 7, 0, 10);
        else
            qt_i18n::get_text(nullptr, LISTED, u"Name"_s, QLineEdit::Normal, u"Close"_s);
        QCOMPARE(title, TRANSLATED);
        QCOMPARE(label, u"Name:"_s);
        QCOMPARE(value, integer ? u"7"_s : u"Close"_s);  // the value is not a text to show
        // Sorted, and taken from the common button texts: "Gut" is our word for OK.
        QCOMPARE(buttons, (QStringList{u"Abbrechen"_s, u"Gut"_s}));
        QVERIFY(dark_ground);
        QVERIFY2(lightest > 180, qPrintable(QString::number(lightest)));
        QVERIFY(title_fits);
    }

    // Opened from a window whose style sheet darkens dialogs (the settings window's), the
    // picker's labels are light on its dark ground.
    void fileDialogLabelsAreReadable() {
        QDialog window;
        window.setStyleSheet(u"QDialog { background: %1; color: %2; } QLabel { background: transparent; }"_s.arg(
            palette::BG, palette::TEXT));
        QStringList dark;
        int seen = 0;
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // The object names Qt gives these labels in its own, non-native file dialog.
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
                if (!label)
                    continue;
                ++seen;
                const QColor text = label->palette().color(label->foregroundRole());
                const QColor ground = dialog->palette().color(QPalette::Window);
                // Lightness runs from 0 to 255. The text has to be at least 120 lighter than the
                // dialog's ground, so dark text on a dark ground fails whatever its exact shade.
                if (text.lightness() - ground.lightness() < 120)
                    dark << QString::fromLatin1(name);
            }
            dialog->reject();
        });
        qt_i18n::get_open_file_name(&window, u"Pick a folder"_s, folder_, FILTER, nullptr,
                                    QFileDialog::DontUseNativeDialog);
        // Labels not found are skipped above; this count keeps the test from passing when none was
        // looked at.
        QCOMPARE(seen, 3);
        QVERIFY2(dark.isEmpty(), qPrintable(dark.join(u", "_s)));
    }

    void fileDialogs_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("save") << 0;
        QTest::newRow("open") << 1;
        QTest::newRow("folder") << 2;
    }

    void fileDialogs() {
        QFETCH(int, kind);
        QString caption;
        QString directory;
        QStringList filters;
        QStringList buttons;
        QStringList labels;
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            // folder_ is listed as a literal with another path as its translation, so this shows
            // whether the start folder was passed on untouched.
            directory = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            buttons = button_texts(dialog);
            for (const QLabel* l : dialog->findChildren<QLabel*>())
                labels << l->text();
            dialog->reject();
        });
        // A native picker has no Qt widgets to search, and the translated buttons and labels could
        // not be read from it.
        const auto options = QFileDialog::DontUseNativeDialog;
        if (kind == 0)
            qt_i18n::get_save_file_name(nullptr, u"Pick a folder"_s, folder_, FILTER, nullptr,
                                        options);
        else if (kind == 1)
            qt_i18n::get_open_file_name(nullptr, u"Pick a folder"_s, folder_, FILTER, nullptr,
                                        options);
        else
            qt_i18n::get_existing_directory(nullptr, u"Pick a folder"_s, folder_,
                                            options | QFileDialog::ShowDirsOnly);
        QCOMPARE(caption, u"Ordner wählen"_s);
        QCOMPARE(directory, folder_);
        // The accept button differs by kind: saving uses "save", opening "open" and choosing a
        // folder "choose" from the common texts.
        const QString accept = kind == 0 ? u"Sichern"_s : kind == 1 ? u"Öffnen"_s : u"Wählen"_s;
        QVERIFY2(buttons.contains(u"Abbrechen"_s) && buttons.contains(accept), qPrintable(buttons.join(u", "_s)));
        // The pattern in brackets must survive the translation, since the picker filters by it.
        // The folder picker is given no filter.
        if (kind < 2)
            QCOMPARE(filters, QStringList{FILTER_DE});
        // The dialog's own labels come from Qt's translations.
        QVERIFY2(labels.contains(u"Suchen in:"_s), qPrintable(labels.join(u", "_s)));
    }

    // A text field's own menu speaks the interface language too.
    void textFieldMenus_data() {
        QTest::addColumn<bool>("plain_text");
        QTest::newRow("line edit") << false;
        QTest::newRow("plain text edit") << true;
    }

    void textFieldMenus() {
        QFETCH(bool, plain_text);
        QLineEdit line;
        QPlainTextEdit text;
        // The caller owns a standard context menu. Declared after both fields, it is destroyed
        // before the field it works on.
        const std::unique_ptr<QMenu> menu(plain_text ? text.createStandardContextMenu()
                                                     : line.createStandardContextMenu());
        QStringList entries;
        // The text of a menu action may carry its shortcut after a tab, as in
        // "&Rückgängig\tCtrl+Z"; only the part before the tab is compared.
        for (const QAction* action : menu->actions())
            entries << action->text().section(u'\t', 0, 0);
        QVERIFY2(entries.contains(u"&Rückgängig"_s) && entries.contains(u"Alles auswählen"_s),
                 qPrintable(entries.join(u", "_s)));
    }

    // Installed again after the language changed, Qt's own texts follow it, and ours are
    // still asked first.
    void qtTextsFollowTheLanguage() {
        // Asks Qt's translation directly, in the context of its file dialog, without opening one.
        const auto look_in = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
        const auto cancel = [] {
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            return box.button(QDialogButtonBox::Cancel)->text();
        };
        // Both calls are needed, in this order: init() changes the program's language, and
        // install() then brings Qt's texts into line with it.
        i18n::init(locales_.path(), u"ja"_s);
        qt_i18n::install();
        // Kept while Japanese is active and checked only after the switch back to German.
        const QString japanese = look_in();
        i18n::init(locales_.path(), u"de"_s);
        qt_i18n::install();
        QVERIFY2(japanese != u"Look in:"_s && japanese != u"Suchen in:"_s, qPrintable(japanese));
        // The text must be neither the English source nor the German one, and its first character
        // must not be Latin. The exact wording is left to Qt's translation.
        QVERIFY2(QChar::script(japanese.at(0).unicode()) != QChar::Script_Latin, qPrintable(japanese));
        QCOMPARE(look_in(), u"Suchen in:"_s);
        QCOMPARE(cancel(), u"Abbrechen"_s);
        i18n::init(locales_.path(), u"ja"_s);
        qt_i18n::install();
        // Our own "cancel" from ja.json wins over Qt's Japanese word for the button.
        QCOMPARE(cancel(), u"やめる"_s);
        // Back to German, which the following slots expect.
        i18n::init(locales_.path(), u"de"_s);
        qt_i18n::install();
    }

    // The picker's places list is wide enough for its names in a language whose names are
    // longer than the English ones, in a larger font than the last picker had: Qt gives it the
    // width the last picker left.
    void placesListShowsWholeNames() {
        const QFont font = QApplication::font();
        // A failed check returns from the slot at once; the guard puts back the font and the
        // language even then, so later slots are not affected.
        const auto restore = qScopeGuard([this, font] {
            QApplication::setFont(font);
            i18n::init(locales_.path(), u"de"_s);
            qt_i18n::install();
        });
        QFont small = font;
        // The first picker is opened only to leave a narrow width behind: small letters and German
        // names. The second, with Japanese names at 17 pixels, would inherit it.
        small.setPixelSize(9);
        QApplication::setFont(small);
        on_next_modal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        qt_i18n::get_existing_directory(nullptr, u"Pick a folder"_s, folder_, QFileDialog::ShowDirsOnly);

        i18n::init(locales_.path(), u"ja"_s);
        qt_i18n::install();
        QFont large = font;
        large.setPixelSize(17);
        QApplication::setFont(large);
        QStringList cut;
        int names = 0;
        on_next_modal([&](QWidget* modal) {
            auto* places = modal->findChild<QListView*>(u"sidebar"_s);
            QVERIFY(places);
            for (int row = 0; row < places->model()->rowCount(); ++row) {
                const QString name = places->model()->index(row, 0).data().toString();
                ++names;
                // The least room a name needs: its text plus the icon, without margins. A narrower
                // viewport would certainly cut the name off.
                const int needed = places->fontMetrics().horizontalAdvance(name) + places->iconSize().width();
                if (places->viewport()->width() < needed)
                    cut << name;
            }
            static_cast<QDialog*>(modal)->reject();
        });
        qt_i18n::get_existing_directory(nullptr, u"Pick a folder"_s, folder_, QFileDialog::ShowDirsOnly);
        // An empty places list would otherwise pass without a single name having been measured.
        QVERIFY(names > 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
    }

    // The size, kind and date columns show their entries whole once a folder is listed, also
    // when the last picker left them narrow (as a user may, or a shorter language does).
    void detailColumnsShowWholeEntries() {
        // One folder and one file give the picker two rows to list. The file ends in .txt so that
        // FILTER lets it through.
        QVERIFY(QDir(folder_).mkpath(u"Unterordner"_s));
        test::writeFile(QDir(folder_).filePath(u"notes.txt"_s), "text");
        on_next_modal([](QWidget* modal) {
            auto* details = modal->findChild<QTreeView*>(u"treeView"_s);
            QVERIFY(details);
            // Starts at 1 because column 0 holds the names, which this test does not cover. At 12
            // pixels the other columns are too narrow for their entries, and closing the picker
            // leaves them that way for the next one.
            for (int column = 1; column < details->header()->count(); ++column)
                details->setColumnWidth(column, 12);
            static_cast<QDialog*>(modal)->reject();
        });
        qt_i18n::get_open_file_name(nullptr, u"Pick a folder"_s, folder_, FILTER);
        QStringList cut;
        bool listed = false;
        on_next_modal([&](QWidget* modal) {
            auto* details = modal->findChild<QTreeView*>(u"treeView"_s);
            QVERIFY(details);
            // The file model reads the folder in the background, so the rows arrive some time
            // after the dialog is up. Widths measured earlier would be those of an empty view.
            listed = QTest::qWaitFor([details] { return details->model()->rowCount(details->rootIndex()) >= 2; });
            QTest::qWait(200);  // the model's batched updates
            const QAbstractItemView* view = details;  // where the entries' widths are public
            for (int column = 1; column < details->header()->count(); ++column) {
                // Hidden columns have no width to judge. For the others the width has to reach the
                // size hint, which is what the widest entry asks for.
                if (!details->isColumnHidden(column) && details->columnWidth(column) < view->sizeHintForColumn(column))
                    cut << details->model()->headerData(column, Qt::Horizontal).toString();
            }
            static_cast<QDialog*>(modal)->reject();
        });
        qt_i18n::get_open_file_name(nullptr, u"Pick a folder"_s, folder_, FILTER);
        // Checked first: if the two rows did not arrive in time, an empty `cut` would prove
        // nothing.
        QVERIFY(listed);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
    }
};

}  // namespace test_kit_i18n

QUARLO_TEST_MAIN(test_kit_i18n::TestKitI18n)
#include "test_kit_i18n.moc"
