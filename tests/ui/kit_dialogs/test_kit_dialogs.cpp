// The four standard dialogs and the compact fitting they use, on offscreen screens of known
// sizes: widths within their bounds, heights that show every wrapped line, paths kept whole
// unless wider than a line, answers for every way of closing, and sizes that nothing loosens
// afterwards.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <qtestspontaneevent.h>

#include "support/offscreen_screens.h"
#include "support/test_environment.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/window_geometry_manager.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <functional>
#include <memory>
#include "support/test_suite.h"

namespace test_kit_dialogs {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

using Action = std::function<void(QDialog*)>;

namespace {

// The screens lie side by side without gaps: x runs from 0 to 1920, 2320, 2620 and finally 3820. A
// position therefore belongs to exactly one of them.
const QRect WIDE(0, 0, 1920, 1040);  // primary
const QRect NARROW_400(1920, 0, 400, 900);
const QRect NARROW_300(2320, 0, 300, 900);
const QRect LOW(2620, 0, 1200, 300);

const QString SHORT_TEXT = u"Saved."_s;
// Eight times 52 characters, 416 in all, which cannot fit on one line of a dialog some 400 pixels
// wide.
const QString LONG_TEXT =
    QString(u"This sentence is long enough to need several lines. "_s).repeated(8);

// Runs `act` on the next modal dialog once it is shown; `act` must close it. The dialog's
// size and the geometry of its parts are recorded first.
struct Seen {
    // Filled in by on_next_dialog(). The two flags start true and are cleared by the first part
    // that breaks the rule, so a dialog without wrapped labels counts as fitting.
    QSize size;
    QString key;
    bool skip_persistence = false;
    bool labels_fit = true;
    bool children_inside = true;
};

// The standard dialogs block until they are answered, so this must be called before opening one.
// The timer fires inside the dialog's own event loop, finds it as the active modal widget and
// answers it there. `seen`, and whatever `act` captures by reference, must live until the dialog
// call returns.
void on_next_dialog(Action act, Seen* seen = nullptr) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act, seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the wait below, which runs the event loop: a timer still ticking would
        // find the same dialog and run `act` a second time.
        poll->stop();
        poll->deleteLater();
        // Let the fitted size settle as the user would see it.
        QTest::qWait(20);
        if (seen) {
            seen->size = dialog->size();
            seen->key = dialog->property("geometryKey").toString();
            seen->skip_persistence = dialog->property("skipGeometryPersistence").toBool();
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                // heightForWidth() gives the height the wrapped text needs at the label's present
                // width; a label lower than that cuts off lines.
                if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                    seen->labels_fit = false;
            }
            // The search goes down through all nested widgets, so each position is translated to
            // the dialog's coordinates first. Hidden widgets and separate windows, such as popups,
            // take no room in the dialog and are skipped.
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->isWindow())
                    continue;
                const QRect r(w->mapTo(dialog, QPoint()), w->size());
                if (!dialog->rect().contains(r))
                    seen->children_inside = false;
            }
        }
        // Comes last, because the dialog is closed by it and its sizes could no longer be read as
        // shown.
        act(dialog);
    });
    poll->start(5);
}

// Looks for the translated text, so with the German table "common.cancel" finds the button reading
// "Abbrechen". Returns null when no button matches.
QPushButton* button_with_text(QDialog* dialog, const QString& key) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == i18n::get(key))
            return b;
    }
    return nullptr;
}

void press(QDialog* dialog, const QString& key) {
    QPushButton* button = button_with_text(dialog, key);
    QVERIFY2(button, qPrintable(key));
    button->click();
}

void escape(QDialog* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Sent to the widget with the focus, as a real key press would be, so it also shows that the field
// passes Return on to the dialog's default button.
void enter(QDialog* dialog) {
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
}

// A parent window on the given screen, so the dialog belongs there.
std::unique_ptr<QWidget> parent_on(const QRect& screen) {
    // The top left corner lies 10 pixels inside the screen. The caller keeps the returned window
    // alive until its dialog has closed.
    auto parent = std::make_unique<QWidget>();
    parent->move(screen.topLeft() + QPoint(10, 10));
    parent->resize(100, 100);
    parent->show();
    return parent;
}

// Measured by opening a real message rather than written as a number, because the height of a line
// depends on the font in use.
int one_line_message_height() {
    Seen seen;
    on_next_dialog([](QDialog* d) { d->accept(); }, &seen);
    dialogs::message(nullptr, u"Note"_s, SHORT_TEXT);
    return seen.size.height();
}

}  // namespace

// QTest runs the slots in the order they are declared, and they share one process, one language
// and one settings store. New tests belong above userTextSkipsTheHooks().
class TestKitDialogs : public QObject {
    Q_OBJECT

private:
    // Declared before the store, whose files lie in this environment, and so destroyed after it.
    test::TestEnvironment env_;
    std::unique_ptr<ConfigManager> store_;

private Q_SLOTS:
    // The four screens come from suite_main(). German is loaded so that button texts differ from
    // their keys, and the check on "Abbrechen" proves that the table was found before any test
    // searches for a button by text.
    void initTestCase() {
        QVERIFY(env_.isValid());
        QCOMPARE(QGuiApplication::screens().size(), 4);
        i18n::init(paths::locale_dir(), u"de"_s);
        QCOMPARE(i18n::get(u"common.cancel"_s), u"Abbrechen"_s);
        store_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                 env_.path(u"install_defaults.json"_s));
        // Installed for the whole run, so that the check in cleanupTestCase() has something that
        // could have stored a size.
        install_window_geometry_manager(qApp, *store_);
        QCursor::setPos(WIDE.center());
    }

    void cleanupTestCase() {
        // None of the standard dialogs is remembered.
        QVERIFY(!store_->get(keys::WINDOW_SIZES_V2).isValid());
    }

    void messageFitsItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << SHORT_TEXT;
        QTest::newRow("long text wraps") << LONG_TEXT;
    }

    // The limit for one line is 18 + 18 + 14 + 32 + 40 = 122 pixels, the last 40 being room for
    // the text. The long text must be more than 36 pixels taller than a one-line message, that is,
    // at least three further lines of 12 pixels.
    void messageFitsItsText() {
        QFETCH(QString, text);
        Seen seen;
        on_next_dialog([](QDialog* d) { press(d, u"common.ok"_s); }, &seen);
        dialogs::message(nullptr, u"Note"_s, text);
        QCOMPARE(seen.size.width(), 420);
        QCOMPARE(seen.key, u"MessageDialog"_s);
        QVERIFY(seen.skip_persistence);
        QVERIFY(seen.labels_fit);
        QVERIFY(seen.children_inside);
        // Just tall enough: margins, the text, spacing and the 32 px button.
        if (text == SHORT_TEXT)
            QVERIFY2(seen.size.height() < 18 + 18 + 14 + 32 + 40,
                     qPrintable(QString::number(seen.size.height())));
        else
            QVERIFY(seen.size.height() > one_line_message_height() + 3 * 12);
    }

    // A title wider than the dialog's usual width widens it until the window manager can
    // show the whole title, with the application's name it adds; a short one changes nothing.
    void theWholeTitleFits_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << u"Note"_s;
        QTest::newRow("long") << u"Database location changed, and a few words more to be sure"_s;
    }
    void theWholeTitleFits() {
        QFETCH(QString, title);
        const QString name = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(u"Quarlo Clipboard"_s);
        // Puts the name back even when a failed check returns early, so later tests do not get
        // wider titles.
        const auto restore = qScopeGuard([name] { QGuiApplication::setApplicationDisplayName(name); });
        int needed = 0;
        Seen seen;
        // Asked while the dialog is open, since it no longer exists once message() has returned.
        on_next_dialog([&needed](QDialog* d) {
            needed = title_width_needed(d);
            d->accept();
        }, &seen);
        dialogs::message(nullptr, title, SHORT_TEXT);
        QVERIFY(needed > 0);
        // If the title needs 510 pixels the dialog must be exactly 510 wide; if it needs 200, it
        // stays at 420.
        QCOMPARE(seen.size.width(), std::max(420, needed));
    }

    // A path stays whole in a message; one wider than the whole line breaks inside after all
    // rather than run past the dialog's edge.
    void pathsInMessages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept_whole");
        QTest::newRow("short path") << u"/srv/shared"_s << true;
        QTest::newRow("path wider than a line")
            << u"/home/"_s + QString(u"a-long-folder-name/"_s).repeated(6) + u"data"_s << false;
    }
    // The long path has 6 + 6 * 19 + 4 = 124 characters. path_run() gives the form that is kept
    // whole and ltr_run() the one that may break inside. The message is always given the first,
    // and exactly one of the two must turn up in the label.
    void pathsInMessages() {
        QFETCH(QString, path);
        QFETCH(bool, kept_whole);
        Seen seen;
        QString shown;
        bool fits_width = false;
        on_next_dialog(
            [&](QDialog* d) {
                auto* label = d->findChild<QLabel*>(u"quarloDialogText"_s);
                shown = label->text();
                // The minimum width of a wrapped label follows its widest unbreakable piece. If
                // that is no more than the label's width, nothing runs past the edge.
                fits_width = label->minimumSizeHint().width() <= label->width();
                d->accept();
            },
            &seen);
        const QString run = path_run(path);
        dialogs::message(nullptr, u"Note"_s, u"Other users can create and delete files in "_s + run + u'.');
        QCOMPARE(shown.contains(run), kept_whole);
        QCOMPARE(shown.contains(ltr_run(path)), !kept_whole);
        QVERIFY(fits_width);
        QVERIFY(seen.labels_fit);
        QCOMPARE(seen.size.width(), 420);
    }

    void textsAreNeverMarkup_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("message") << false;
        QTest::newRow("confirm") << true;
    }

    // `shown` is filled only if the label is set to plain text. Comparing the text alone would not
    // do, as a label returns its source string even when it draws it as markup.
    void textsAreNeverMarkup() {
        QFETCH(bool, confirm);
        const QString text = u"<b>x</b> <img src=\"y.png\">"_s;
        QString shown;
        on_next_dialog([&shown](QDialog* d) {
            auto* label = d->findChild<QLabel*>(u"quarloDialogText"_s);
            if (label && label->textFormat() == Qt::PlainText)
                shown = label->text();
            d->reject();
        });
        if (confirm)
            dialogs::confirm(nullptr, u"Note"_s, text);
        else
            dialogs::message(nullptr, u"Note"_s, text);
        QCOMPARE(shown, text);
    }

    // 400 less 32 is 368. 300 less 32 would be 268, which is under the lower bound, so 280 is
    // used.
    void messageOnNarrowScreens_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("width");
        QTest::newRow("400 px: screen less 32") << NARROW_400 << 368;
        QTest::newRow("300 px: never below 280") << NARROW_300 << 280;
    }

    void messageOnNarrowScreens() {
        QFETCH(QRect, screen);
        QFETCH(int, width);
        const auto parent = parent_on(screen);
        QVERIFY(QTest::qWaitForWindowExposed(parent.get()));
        Seen seen;
        on_next_dialog([](QDialog* d) { d->accept(); }, &seen);
        dialogs::message(parent.get(), u"Note"_s, LONG_TEXT);
        QCOMPARE(seen.size.width(), width);
        QVERIFY(seen.labels_fit);
    }

    // The text is 32 sentences long and the screen 300 pixels high, so the height must stop at 300
    // - 32 = 268. Whether the label fits is not asked here, because it cannot.
    void textTooLongForTheScreen() {
        const auto parent = parent_on(LOW);
        QVERIFY(QTest::qWaitForWindowExposed(parent.get()));
        Seen seen;
        on_next_dialog([](QDialog* d) { d->accept(); }, &seen);
        dialogs::message(parent.get(), u"Note"_s, LONG_TEXT.repeated(4));
        QCOMPARE(seen.size.height(), LOW.height() - 32);
    }

    void confirmAnswers_data() {
        QTest::addColumn<Action>("act");
        QTest::addColumn<bool>("expected");
        // Wrapped in Action because the column holds that type: a bare lambda has a type of its
        // own, and QTest would reject it as not matching.
        QTest::newRow("confirm button") << Action([](QDialog* d) { press(d, u"common.yes"_s); })
                                        << true;
        QTest::newRow("cancel button") << Action([](QDialog* d) { press(d, u"common.no"_s); })
                                       << false;
        QTest::newRow("escape") << Action(escape) << false;
        QTest::newRow("window closed") << Action([](QDialog* d) { d->close(); }) << false;
    }

    // Each way of closing is tried on the plain and on the danger form, and the answer must not
    // depend on which it is. Escape and closing the window count as a refusal.
    void confirmAnswers() {
        QFETCH(Action, act);
        QFETCH(bool, expected);
        for (bool danger : {false, true}) {
            Seen seen;
            on_next_dialog(act, &seen);
            QCOMPARE(dialogs::confirm(nullptr, u"Delete?"_s, SHORT_TEXT, u"common.yes"_s,
                                      u"common.no"_s, danger),
                     expected);
            QCOMPARE(seen.size.width(), 440);
            QCOMPARE(seen.key, u"ConfirmDialog"_s);
        }
    }

    void confirmButtonColours_data() {
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border");
        // The palette values are turned into QString so that they match the type of the column.
        QTest::newRow("plain") << false << QString(palette::ACCENT) << QString(palette::ACCENT);
        QTest::newRow("danger") << true << QString(palette::RED_DIM) << QString(palette::RED);
    }

    void confirmButtonColours() {
        QFETCH(bool, danger);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        QColor inside;
        QColor edge;
        QStringList order;
        on_next_dialog([&](QDialog* d) {
            QPushButton* yes = button_with_text(d, u"common.yes"_s);
            const QImage image = d->grab().toImage();
            const QPoint origin = yes->mapTo(d, QPoint());
            // Four pixels from the left edge at half height lies inside the border and clear of
            // the centred text, so it shows the fill. The point below, at the middle of the top
            // row, lies on the border itself.
            inside = image.pixelColor(origin + QPoint(4, yes->height() / 2));
            edge = image.pixelColor(origin + QPoint(yes->width() / 2, 0));
            // Cancel comes first, then the confirm button, on the right.
            QPushButton* no = button_with_text(d, u"common.no"_s);
            order << (no->x() < yes->x() ? u"cancel first"_s : u"confirm first"_s);
            d->reject();
        });
        dialogs::confirm(nullptr, u"Delete?"_s, SHORT_TEXT, u"common.yes"_s, u"common.no"_s,
                         danger);
        // QColor::name() writes its hex digits in lower case, whatever the palette uses, so the
        // expected value is lowered too.
        QCOMPARE(inside.name(), fill.toLower());
        QCOMPARE(edge.name(), border.toLower());
        QCOMPARE(order, QStringList{u"cancel first"_s});
    }

    // The text comes back as typed, with the spaces around "Work" kept, and it comes back after a
    // cancel as well. It is the second value that tells whether the answer counts.
    void promptText_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Action>("close");
        QTest::addColumn<QString>("expected_text");
        QTest::addColumn<bool>("expected_accepted");
        const Action ok = [](QDialog* d) { press(d, u"common.ok"_s); };
        const Action cancel = [](QDialog* d) { press(d, u"common.cancel"_s); };
        QTest::newRow("typed, OK") << QString() << u"  Work  "_s << ok << u"  Work  "_s << true;
        QTest::newRow("typed, cancelled") << QString() << u"draft"_s << cancel << u"draft"_s
                                          << false;
        QTest::newRow("unchanged field") << u"Personal"_s << QString() << ok << u"Personal"_s
                                         << true;
        QTest::newRow("escape") << u"Personal"_s << u"x"_s << Action(escape) << u"Personalx"_s
                                << false;
        QTest::newRow("enter answers OK") << QString() << u"Tag"_s << Action(enter) << u"Tag"_s
                                          << true;
    }

    void promptText() {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(Action, close);
        QFETCH(QString, expected_text);
        QFETCH(bool, expected_accepted);
        bool field_had_focus = false;
        Seen seen;
        on_next_dialog(
            [&](QDialog* d) {
                auto* field = d->findChild<QLineEdit*>();
                field_had_focus = d->focusWidget() == field;
                // Moves to the end and drops any selection, so that typing adds to the initial
                // text: "Personal" and "x" give "Personalx". Typing over a selection would give
                // "x".
                field->end(false);
                QTest::keyClicks(field, typed);
                close(d);
            },
            &seen);
        const auto [text, accepted] =
            dialogs::prompt_text(nullptr, u"Name"_s, u"New name"_s, initial, u"Name"_s);
        QCOMPARE(text, expected_text);
        QCOMPARE(accepted, expected_accepted);
        QVERIFY(field_had_focus);
        QCOMPARE(seen.size.width(), 460);
        QCOMPARE(seen.key, u"TextPromptDialog"_s);
    }

    // The last argument hides what is typed. The dialog is rejected, as only the field's settings
    // matter here.
    void promptTextPassword() {
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        QString placeholder;
        on_next_dialog([&](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>();
            mode = field->echoMode();
            placeholder = field->placeholderText();
            d->reject();
        });
        dialogs::prompt_text(nullptr, u"PIN"_s, u"Enter the PIN"_s, QString(), u"PIN"_s, true);
        QCOMPARE(mode, QLineEdit::Password);
        QCOMPARE(placeholder, u"PIN"_s);
    }

    // promptInt() allows 1 to 10, so an initial 50 becomes 10 and -3 becomes 1 before the user
    // does anything.
    void promptInt_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<Action>("act");
        QTest::addColumn<int>("expected_value");
        QTest::addColumn<bool>("expected_accepted");
        QTest::newRow("initial value above the range")
            << 50 << Action([](QDialog* d) { press(d, u"common.ok"_s); }) << 10 << true;
        QTest::newRow("initial value below the range")
            << -3 << Action([](QDialog* d) { press(d, u"common.ok"_s); }) << 1 << true;
        // With the old value selected, the first 9 replaces it. A second would make 99, beyond 10,
        // so the spin box refuses that key and Return answers with 9.
        QTest::newRow("typed beyond the range, enter")
            << 5 << Action([](QDialog* d) {
                   auto* spin = d->findChild<QSpinBox*>();
                   spin->selectAll();
                   QTest::keyClicks(spin, u"99"_s);
                   enter(d);
               })
            << 9 << true;
        QTest::newRow("wheel changes nothing, cancelled")
            << 5 << Action([](QDialog* d) {
                   auto* spin = d->findChild<QSpinBox*>();
                   const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
                   QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120),
                                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                   // Marks the event as coming from the window system, as a real wheel turn does,
                   // and notify() then takes it through the application's event filters. The 120
                   // units are one notch up, which would step an ordinary spin box from 5 to 6.
                   QSpontaneKeyEvent::setSpontaneous(&wheel);
                   qApp->notify(spin, &wheel);
                   press(d, u"common.cancel"_s);
               })
            << 5 << false;
    }

    // The focus is read before `act` runs, since the action may click a button or close the
    // dialog.
    void promptInt() {
        QFETCH(int, value);
        QFETCH(Action, act);
        QFETCH(int, expected_value);
        QFETCH(bool, expected_accepted);
        bool spin_had_focus = false;
        Seen seen;
        on_next_dialog(
            [&](QDialog* d) {
                spin_had_focus = d->focusWidget() == d->findChild<QSpinBox*>();
                act(d);
            },
            &seen);
        const auto [result, accepted] =
            dialogs::prompt_int(nullptr, u"Limit"_s, u"Days to keep"_s, value, 1, 10);
        QCOMPARE(result, expected_value);
        QCOMPARE(accepted, expected_accepted);
        QVERIFY(spin_had_focus);
        QCOMPARE(seen.size.width(), 420);
        QCOMPARE(seen.key, u"IntegerPromptDialog"_s);
    }

    void fittedSizeHolds() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(SHORT_TEXT);
        label->setWordWrap(true);
        layout->addWidget(label);
        const QSize fitted = lock_dialog_to_content(&dialog, {.preferred_width = 400});
        QCOMPARE(fitted.width(), 400);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Even with its constraints loosened (as a late layout pass may), a drag ends at the
        // fitted size; so does new content.
        dialog.setMinimumSize(0, 0);
        dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        dialog.resize(700, 700);
        // Retried, because the size may be put back only once the event loop has run.
        QTRY_COMPARE(dialog.size(), fitted);
        QCOMPARE(dialog.minimumSize(), fitted);
        QCOMPARE(dialog.maximumSize(), fitted);
        label->setText(LONG_TEXT);
        // Gives the longer text time to ask for a new layout. A retried comparison would pass at
        // once, before anything could have changed the size.
        QTest::qWait(20);
        QCOMPARE(dialog.size(), fitted);
    }

    // The second fit must win. A guard left over from the first would keep pulling the dialog back
    // to 400 while the new one holds 500, so exactly one object of that name may remain.
    void fittingTwiceKeepsOneGuard() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(SHORT_TEXT));
        lock_dialog_to_content(&dialog, {.preferred_width = 400});
        const QSize second = lock_dialog_to_content(&dialog, {.preferred_width = 500});
        QCOMPARE(second.width(), 500);
        QCOMPARE(dialog.findChildren<QObject*>(u"quarloCompactSizeGuard"_s).size(), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(20);
        QCOMPARE(dialog.size(), second);
    }

    // With neither a layout nor a preferred width, the width comes from the size hint, held
    // between 300 and 320. An empty dialog's hint may be invalid, so the height must still come
    // out as at least 1.
    void fittingWithoutLayoutUsesTheSizeHint() {
        QDialog dialog;
        const QSize size = lock_dialog_to_content(
            &dialog, {.min_width = 300, .preferred_width = std::nullopt, .max_width = 320});
        QVERIFY(size.width() >= 300 && size.width() <= 320);
        QVERIFY(size.height() >= 1);
        QCOMPARE(dialog.size(), size);
    }

    // Last: the text hooks stay on for the rest of the process once installed.
    void userTextSkipsTheHooks_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("shown");
        // "Personal" is an English literal that the German table translates.
        QTest::newRow("message, literal") << false << false << u"Persönlich"_s;
        QTest::newRow("message, user text") << false << true << u"Personal"_s;
        QTest::newRow("confirm, literal") << true << false << u"Persönlich"_s;
        QTest::newRow("confirm, user text") << true << true << u"Personal"_s;
    }

    // A plain string goes through the translating hooks and UserText does not, although both carry
    // the same word. `seen` stays empty unless the label is plain text, so the format is checked
    // along with it.
    void userTextSkipsTheHooks() {
        QFETCH(bool, confirm);
        QFETCH(bool, user);
        QFETCH(QString, shown);
        // Runs once for each row, so installing the hooks again must do no harm.
        qt_i18n::install();
        QString seen;
        on_next_dialog([&seen](QDialog* d) {
            auto* label = d->findChild<QLabel*>(u"quarloDialogText"_s);
            if (label && label->textFormat() == Qt::PlainText)
                seen = label->text();
            d->reject();
        });
        const QString text = u"Personal"_s;
        // Four separate calls, because UserText is a type of its own and the overload is chosen
        // when compiling, not from the flag.
        if (confirm && user)
            dialogs::confirm(nullptr, u"Note"_s, dialogs::UserText{text});
        else if (confirm)
            dialogs::confirm(nullptr, u"Note"_s, text);
        else if (user)
            dialogs::message(nullptr, u"Note"_s, dialogs::UserText{text});
        else
            dialogs::message(nullptr, u"Note"_s, text);
        QCOMPARE(seen, shown);
    }
};

// The screens have to be set up before QApplication, whose platform plugin reads them as it
// starts, and they outlive it. That order is why this suite has its own main function. WIDE comes
// first and so is the primary screen.
int suite_main(int argc, char** argv) {
    test::OffscreenScreens screens({WIDE, NARROW_400, NARROW_300, LOW});
    QApplication app(argc, argv);
    TestKitDialogs test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_kit_dialogs

QUARLO_TEST_RUN(test_kit_dialogs::suite_main)

#include "test_kit_dialogs.moc"
