// The Stack drawer and its dialogs on a real X display in English, German (long texts) and
// right-to-left Arabic: the Stack page with image, file, completed, skipped, active and waiting
// rows and once every entry is done, the Profiles page, the storage notice, the profile
// editor, the load dialog and the locked message. Rows mirror in Arabic (the marker at the
// right); every text fits its label. With QUARLO_SHOT_DIR set, each view is saved there as a
// PNG (scripts/stack-shots).

#include "../../core/store/store_fixture.h"
#include "../stack/dialog_script.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "support/stack_parts.h"
#include "ui/kit/qt_i18n.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_preview_cache.h"
#include "ui/stack/stack_profiles_page.h"
#include "ui/stack/stack_row.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_drawer_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using test::DialogScript;

namespace {

// Drives one drawer through its views once per language, checking that texts fit and grabbing a
// picture at each stop. A fresh store, a five-entry stack and two saved profiles feed the drawer,
// and the test then changes that same stack to reach the next view. Dialogs are answered by a
// DialogScript set up before the call that opens them; shoot() wraps each answer so that the
// dialog is checked and grabbed before it is closed. Language and layout direction must be set
// before the widgets are built.
QByteArray picture_png() {
    QImage image(640, 420, QImage::Format_ARGB32);
    image.fill(QColor(40, 140, 200));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 18));
    painter.drawEllipse(QRect(220, 110, 200, 200));
    // Ends painting before the image is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Uses the real clock in UTC, so the rows show a relative age close to the given number: 42
// becomes an offset of -2520 seconds.
QString minutes_ago(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

// A failing QVERIFY normally returns from this helper only; the failure is recorded, but the
// caller goes on. Without the environment variable the null check still runs. QPixmap::save
// creates no folder, so the target folder must already exist.
void save_shot(const QPixmap& shot, const QString& name) {
    QVERIFY(!shot.isNull());
    const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QDir(dir).filePath(name + u".png"_s)));
}

// Every one-line label and every button shows its whole text (elided row texts aside).
void check_labels_fit(QWidget* root) {
    // The size hint covers the text plus the style's padding; two pixels of slack are allowed. As
    // in save_shot, the first failure ends this helper.
    for (const QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            QVERIFY2(button->width() >= button->sizeHint().width() - 2,
                     qPrintable(button->objectName() + u": "_s + button->text()));
    }
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Skips labels whose width says nothing about cut text: hidden, wrapping or empty ones,
        // those showing a picture, and those with an Ignored policy, which the layout may shrink
        // below their text.
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() ||
            label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored || !label->pixmap().isNull())
            continue;
        // Compares the width with the text's advance in the label's own font, less one pixel: an
        // 80-pixel text passes at 79 and fails at 78.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()) - 1,
                 qPrintable(label->objectName() + u": "_s + label->text()));
    }
}

// The step runs later, when its dialog is open, so name and follow-up action are captured by
// value. The wait keeps the event loop turning, letting the dialog lay out and paint. The action
// comes last because it may close the dialog.
DialogScript::Step shoot(const QString& name, DialogScript::Step then) {
    return [name, then](QDialog* d) {
        QTest::qWait(150);
        check_labels_fit(d);
        save_shot(d->grab(), name);
        then(d);
    };
}

}  // namespace

class TestStackDrawerShots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stops the run on another platform plugin such as offscreen: when initTestCase fails, QtTest
    // does not run the test functions.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void drawerAndDialogs_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void drawerAndDialogs() {
        QFETCH(QString, language);
        i18n::init(paths::locale_dir(), language);
        const bool rtl = i18n::is_rtl();
        // The direction applies to the whole application, so each row sets its own before it
        // creates a widget.
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        test::StoreFixture store;
        store.db().init_db();
        test::StackParts parts(store.env.path(u"paths"_s));
        // The stack uses the store and the parts declared above it. Locals are destroyed in
        // reverse order, so the drawer goes first, then the stack, then what they rely on.
        ClipboardStack stack(&store.db(), parts.services());

        // The entries vary in type, age and source. The image is the only one with a blob, and the
        // last has no source app, so its meta line is shorter.
        const QList<Record> entries{
            {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"Dear team, the launch moves to Friday."_s},
             {record::SOURCE_APP, u"Mail"_s}, {record::CREATED_AT, minutes_ago(42)}},
            {{record::CONTENT_TYPE, u"link"_s}, {record::CONTENT_TEXT, u"https://example.org/release-notes"_s},
             {record::SOURCE_APP, u"Firefox"_s}, {record::CREATED_AT, minutes_ago(30)}},
            {{record::ID, 9}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, picture_png()},
             {record::SOURCE_APP, u"Screenshot"_s}, {record::CREATED_AT, minutes_ago(12)}},
            {{record::CONTENT_TYPE, u"filepath"_s},
             {record::CONTENT_TEXT, u"/home/ana/Documents/report.pdf\n/home/ana/Documents/budget.ods\n"
                                    "/home/ana/Pictures/team.jpg"_s},
             {record::SOURCE_APP, u"Files"_s}, {record::CREATED_AT, minutes_ago(5)}},
            {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"مرحبًا بالجميع، الاجتماع غدًا"_s},
             {record::CREATED_AT, minutes_ago(1)}},
        };
        QVERIFY(stack.add_many(entries, stack::ENTITY_MANUAL));
        QVERIFY(stack.prepare_next().ok);
        QVERIFY(stack.skip_current());
        stack.set_active_profile(1, u"Weekly report"_s);

        StackProfileOptions options;
        options.description = u"Monday morning status mail with the charts and the notes."_s;
        options.load_mode = u"ask"_s;
        const qint64 weekly = store.db().create_stack_profile(u"Weekly report"_s, entries, options);
        store.db().mark_stack_profile_used(weekly);
        // The options object is reused: the second profile gets a colour and no description but
        // keeps load mode "ask", while the first was stored with the description and the default
        // colour.
        options.color = u"#35C98D"_s;
        options.description.clear();
        store.db().create_stack_profile(
            u"Release files"_s,
            {Record{{record::CONTENT_TYPE, u"filepath"_s}, {record::CONTENT_TEXT, u"/gone/notes.txt"_s}}},
            options);

        StackDrawer drawer(stack, store.settings);
        // Set before show(), because changing window flags hides a widget that is already visible.
        drawer.setWindowFlag(Qt::Window);
        drawer.resize(StackDrawer::WIDTH, 760);
        drawer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drawer));
        // Polls until the preview of the single image entry is in the cache; a grab made earlier
        // could miss the picture.
        QTRY_COMPARE(drawer.preview_cache().size(), 1);
        QTest::qWait(300);
        check_labels_fit(&drawer);
        const QList<StackRow*> rows = drawer.findChildren<StackRow*>(u"stackRow"_s);
        QCOMPARE(rows.size(), 5);
        // Both sides are booleans, so one line covers both directions. Left to right, the marker
        // is not to the right of the preview: false equals false. In Arabic both are true. The
        // next line does the same for the remove area on the opposite side.
        QCOMPARE(rows.first()->marker_rect().x() > rows.first()->preview_rect().x(), rtl);
        QCOMPARE(rows.first()->remove_rect().x() < rows.first()->preview_rect().x(), rtl);
        save_shot(drawer.grab(), u"stack-page-"_s + language);

        // Every entry handed out (one that cannot be written is skipped): the badge says so.
        while (stack.remaining() > 0) {
            // Skipping an entry that could not be prepared keeps the loop moving. If the skip
            // fails too, QVERIFY leaves the test, so the loop cannot spin for ever.
            if (!stack.prepare_next().ok)
                QVERIFY(stack.skip_current());
        }
        QTest::qWait(200);
        check_labels_fit(&drawer);
        save_shot(drawer.grab(), u"stack-done-"_s + language);

        drawer.show_profiles_page();
        QTest::qWait(200);
        check_labels_fit(&drawer);
        save_shot(drawer.grab(), u"profiles-page-"_s + language);

        // Storage notice, editor, "saved" message, then the load dialog and the locked message.
        StackProfilesPage* page = drawer.findChild<StackProfilesPage*>();
        {
            // The steps answer the dialogs in the order they open: confirm the notice, fill in and
            // save the editor, accept the message. Store and settings are new for each language,
            // so three dialogs are expected every time.
            DialogScript script({shoot(u"storage-notice-"_s + language,
                                       DialogScript::press(u"quarloConfirmButton"_s)),
                                 shoot(u"profile-editor-"_s + language,
                                       [](QDialog* d) {
                                           // Both widgets are looked up by object name. findChild
                                           // returns null for an unknown name, so renaming them in
                                           // the editor means changing this step too.
                                           d->findChild<QLineEdit*>(u"profileName"_s)->setText(u"Launch day"_s);
                                           d->findChild<QPushButton*>(u"profileSave"_s)->click();
                                       }),
                                 shoot(u"profile-saved-"_s + language, DialogScript::accept())});
            page->save_stack_as_profile();
            QCOMPARE(script.seen().size(), 3);
        }
        {
            // The previous script ended with its block, so this dialog meets only its own single
            // step.
            DialogScript script({shoot(u"load-dialog-"_s + language, DialogScript::press(u"loadProfileCancel"_s))});
            page->load_profile(weekly);
            QCOMPARE(script.seen().size(), 1);
        }
        // Locked only now, after the steps that hand out entries and save the stack as a profile.
        stack.set_locked(true);
        DialogScript script({shoot(u"locked-message-"_s + language, DialogScript::accept())});
        stack.remove(0);
        // Polls, unlike the checks above, so the message may also open after remove() has
        // returned.
        QTRY_COMPARE(script.seen().size(), 1);
        // Restores the application-wide direction after the Arabic row. A failed check returns
        // before this point, but a following row sets the direction itself.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

}  // namespace test_stack_drawer_shots

QUARLO_TEST_MAIN(test_stack_drawer_shots::TestStackDrawerShots)
#include "test_stack_drawer_shots.moc"
