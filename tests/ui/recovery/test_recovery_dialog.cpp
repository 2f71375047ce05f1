// The recovery dialog offscreen: its texts and buttons with and without a backup, the choice
// of every way to close it, its size rules, and that every language's texts fit it at its
// first size and at its minimum size.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/offscreen_screens.h"
#include "support/shot_languages.h"
#include "ui/recovery/database_recovery_dialog.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_recovery_dialog {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

using Action = std::function<void(DatabaseRecoveryDialog*)>;

namespace {

// Drives DatabaseRecoveryDialog on a simulated 1280 x 800 screen that suite_main() sets up before
// the application exists. The tests reach widgets by object name through button() and findChild(),
// compare texts through shown_text(), and collect layout faults with clipped(). Where a call
// blocks in a modal loop, a zero timer queued beforehand does the clicking from inside that loop
// and makes sure the dialog ends even after a failed check. init() puts the language back to
// English before every test row, since the language tests change it.
const QString FOLDER =
    u"/home/someone/.local/share/Quarlo Clipboard/data/recovery/corrupt-20240501-120000-123456"_s;
const QString BACKUP = u"/media/backups/quarlo_clipboard_backup_20240430_120000.db"_s;

// Gives null when the dialog has no such button, which is how the tests tell that Restore is not
// offered.
QPushButton* button(QDialog* d, const QString& name) {
    return d->findChild<QPushButton*>(name);
}

// The label's text as shown: without markup and the invisible break and direction marks.
QString shown_text(const QLabel* label) {
    // A QTextDocument turns the label's markup into plain text, so the result can be compared with
    // a raw path.
    QTextDocument doc;
    doc.setHtml(label->text());
    QString text = doc.toPlainText();
    // These are the zero-width space and the two marks that open and close a left-to-right
    // isolate. Left in, they would split a path and make contains() miss it.
    static const QRegularExpression invisible(u"[\u200B\u2066\u2069]"_s);
    return text.remove(invisible);
}

// Everything that is cut off at the dialog's current size; with `whole`, also a body that
// can only be read by scrolling.
QStringList clipped(QDialog* d, bool whole) {
    QStringList faults;
    const auto* scroll = d->findChild<QScrollArea*>(u"quarloRecoveryBodyScroll"_s);
    // A scroll bar has a maximum above zero only when its content is taller than the viewport.
    if (whole && scroll->verticalScrollBar()->maximum() > 0)
        faults << u"the body needs scrolling"_s;
    for (QLabel* label : d->findChildren<QLabel*>()) {
        if (label->height() < label->heightForWidth(label->width()))
            faults << u"label cut off: "_s + label->objectName();
        // The label's rectangle is moved into dialog coordinates first, because its parent may be
        // a nested widget. The body label is exempt: it sits in the scroll area and may reach past
        // the visible part.
        if (!d->rect().contains(QRect(label->mapTo(d, QPoint()), label->size())) &&
            label->objectName() != u"quarloRecoveryBody"_s)
            faults << u"label outside: "_s + label->objectName();
    }
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
        // The width must hold the full preferred size, while the height may shrink to the minimum
        // hint, so a slightly flattened button is no fault.
        if (b->width() < b->sizeHint().width() || b->height() < b->minimumSizeHint().height())
            faults << u"button cut off: "_s + b->text();
        if (!d->rect().contains(QRect(b->mapTo(d, QPoint()), b->size())))
            faults << u"button outside: "_s + b->text();
    }
    return faults;
}

}  // namespace

class TestRecoveryDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { i18n::init(paths::locale_dir(), u"en"_s); }
    void showsItsTextsAndOffersRestoreOnlyWithABackup();
    void everyWayToCloseGivesItsChoice_data();
    void everyWayToCloseGivesItsChoice();
    void chooseRunsTheDialogModally();
    void sizeFollowsThePrimaryScreen();
    void everyLanguageFits_data();
    void everyLanguageFits();
    void aDeepFolderScrollsInsteadOfBeingCutOff();
};

void TestRecoveryDialog::showsItsTextsAndOffersRestoreOnlyWithABackup() {
    DatabaseRecoveryDialog without(FOLDER);
    QCOMPARE(without.windowTitle(), u"Database Recovery"_s);
    QCOMPARE(without.property("geometryKey").toString(), u"DatabaseRecoveryDialog"_s);
    // The choice is already "exit" before anything is pressed, so a dialog closed without a button
    // still gives an answer.
    QCOMPARE(without.choice(), u"exit"_s);
    QVERIFY(!button(&without, u"quarloRecoveryRestore"_s));
    QCOMPARE(button(&without, u"quarloRecoveryExit"_s)->text(), u"Exit"_s);
    QCOMPARE(button(&without, u"quarloRecoveryFresh"_s)->text(), u"Start Fresh"_s);
    QCOMPARE(without.findChild<QLabel*>(u"quarloRecoveryHeading"_s)->text(),
             u"The clipboard database is damaged"_s);
    const QString body = shown_text(without.findChild<QLabel*>(u"quarloRecoveryBody"_s));
    // The line break on both sides shows that the folder stands on a line of its own.
    QVERIFY2(body.contains(u"copied to:\n"_s + FOLDER + u"\n"_s), qPrintable(body));

    DatabaseRecoveryDialog with(FOLDER, BACKUP);
    QPushButton* restore = button(&with, u"quarloRecoveryRestore"_s);
    QVERIFY(restore);
    QCOMPARE(restore->text(), u"Restore Newest Backup"_s);
    // The positions compared below are final only after the shown dialog has been laid out.
    with.show();
    QVERIFY(QTest::qWaitForWindowExposed(&with));
    QVERIFY(restore->height() >= 36);
    // Restore above, then exit on the leading side and fresh on the trailing side.
    QPushButton* exit = button(&with, u"quarloRecoveryExit"_s);
    QPushButton* fresh = button(&with, u"quarloRecoveryFresh"_s);
    QVERIFY(restore->geometry().bottom() < exit->geometry().top());
    QVERIFY(exit->geometry().right() < fresh->geometry().left());
}

void TestRecoveryDialog::everyWayToCloseGivesItsChoice_data() {
    QTest::addColumn<Action>("act");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("result");
    // Builds an action that clicks the named button. The name is captured by value because the
    // action is stored in the table and runs after this function has returned.
    const auto click = [](const QString& name) {
        return Action([name](DatabaseRecoveryDialog* d) {
            QTest::mouseClick(button(d, name), Qt::LeftButton);
        });
    };
    QTest::newRow("restore") << click(u"quarloRecoveryRestore"_s) << u"restore"_s
                             << int(QDialog::Accepted);
    QTest::newRow("fresh") << click(u"quarloRecoveryFresh"_s) << u"fresh"_s
                           << int(QDialog::Accepted);
    QTest::newRow("exit") << click(u"quarloRecoveryExit"_s) << u"exit"_s << int(QDialog::Accepted);
    // Escape and the title-bar close end with Rejected where the Exit button ends with Accepted,
    // yet all three give "exit". A caller must therefore go by choice(), not by the result code.
    QTest::newRow("Escape") << Action([](DatabaseRecoveryDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
    }) << u"exit"_s << int(QDialog::Rejected);
    QTest::newRow("title-bar close") << Action([](DatabaseRecoveryDialog* d) { d->close(); })
                                     << u"exit"_s << int(QDialog::Rejected);
}

void TestRecoveryDialog::everyWayToCloseGivesItsChoice() {
    QFETCH(Action, act);
    QFETCH(QString, choice);
    QFETCH(int, result);
    DatabaseRecoveryDialog dialog(FOLDER, BACKUP);
    // exec() blocks, so the steps are queued first and run once its event loop turns. Capturing by
    // reference works because exec() returns before these locals go away.
    QTimer::singleShot(0, &dialog, [&] {
        // A failed check returns at once: the dialog ends all the same, or exec() would wait.
        const auto end = qScopeGuard([&] {
            // Does nothing after a successful action, since the dialog is hidden by then, and so
            // cannot change the result under test.
            if (dialog.isVisible())
                dialog.reject();
        });
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        act(&dialog);
        QVERIFY2(dialog.isHidden(), "the dialog is still open");
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.choice(), choice);
}

void TestRecoveryDialog::chooseRunsTheDialogModally() {
    // choose_database_recovery() creates the dialog itself, so the timer has to find it as the
    // active modal widget. A dialog that was not modal would fail the check here.
    QTimer::singleShot(0, [] {
        // A failed check returns at once: the modal dialog ends all the same, or the call would wait.
        const auto end = qScopeGuard([] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        });
        auto* dialog = qobject_cast<DatabaseRecoveryDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::mouseClick(button(dialog, u"quarloRecoveryFresh"_s), Qt::LeftButton);
    });
    QCOMPARE(choose_database_recovery(FOLDER), u"fresh"_s);
}

void TestRecoveryDialog::sizeFollowsThePrimaryScreen() {
    // The primary screen is 1280 x 800: 600 and 360 are the upper bounds.
    DatabaseRecoveryDialog dialog(FOLDER, BACKUP);
    QCOMPARE(dialog.size(), QSize(600, 360));
    QCOMPARE(dialog.minimumSize(), QSize(480, 300));
}

void TestRecoveryDialog::everyLanguageFits_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("whole");
    // The first size shows everything; a dialog shrunk to its minimum may scroll its body.
    for (const LanguageInfo& info : i18n::available_languages()) {
        // Each language gets two rows. The 600 x 340 size is 20 pixels lower than the one
        // sizeFollowsThePrimaryScreen() expects, and is the first size the shots on a real display
        // check for.
        QTest::addRow("%s at 600 x 340", qPrintable(info.code))
            << info.code << QSize(600, 340) << true;
        QTest::addRow("%s at 480 x 300", qPrintable(info.code))
            << info.code << QSize(480, 300) << false;
    }
}

void TestRecoveryDialog::everyLanguageFits() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(bool, whole);
    test::use_language(language);
    // Makes sure the language really took effect; otherwise the row could pass by measuring
    // another language's texts.
    QCOMPARE(i18n::current_language(), language);
    DatabaseRecoveryDialog dialog(FOLDER, BACKUP);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(size);
    // The new size may arrive only after events are handled, and measuring before that would judge
    // the old layout.
    QTRY_COMPARE(dialog.size(), size);
    const QStringList faults = clipped(&dialog, whole);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    // The layout direction belongs to the whole application, so a right-to-left row must not pass
    // it on to the next test.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestRecoveryDialog::aDeepFolderScrollsInsteadOfBeingCutOff() {
    // 26 characters repeated 30 times give a path of 780 characters, far more than the body can
    // show at the minimum size.
    const QString deep = (u"/a-rather-long-folder-name"_s).repeated(30);
    DatabaseRecoveryDialog dialog(deep, BACKUP);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(480, 300);
    QTRY_COMPARE(dialog.size(), QSize(480, 300));
    const auto* scroll = dialog.findChild<QScrollArea*>(u"quarloRecoveryBodyScroll"_s);
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    const auto* body = dialog.findChild<QLabel*>(u"quarloRecoveryBody"_s);
    // Full height means no line is lost, a width within the viewport means no sideways scrolling,
    // and the text check below means the path was not shortened.
    QVERIFY(body->height() >= body->heightForWidth(body->width()));
    QVERIFY(body->width() <= scroll->viewport()->width());
    QVERIFY(shown_text(body).contains(deep));
}

int suite_main(int argc, char** argv) {
    // Must stand before QApplication, which takes its platform and screens when it is constructed.
    // The sizes in sizeFollowsThePrimaryScreen() depend on this rectangle.
    quarlo::test::OffscreenScreens screens({QRect(0, 0, 1280, 800)});
    QApplication app(argc, argv);
    TestRecoveryDialog test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_recovery_dialog

QUARLO_TEST_RUN(test_recovery_dialog::suite_main)

#include "test_recovery_dialog.moc"
