// The Stack drawer on a real X display over a real Stack, store, clipboard and keyboard:
// entries saved as a profile, cleared, loaded again and pasted by the real paste hotkey into
// a text window; a profile with a file snapshot exported, its files and the profile deleted,
// imported, loaded and handed out by Next as real files, also after a reorder and an Update;
// and rows reordered by real mouse drags (xdotool), one of them while the page is rebuilt.

#include "../../core/store/store_fixture.h"
#include "../stack/dialog_script.h"
#include "core/capture/file_snapshot.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/input/hotkey_manager.h"
#include "core/input/paste_simulation.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "platform/foreground_window.h"
#include "platform/hotkey_backend.h"
#include "platform/input_synth.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_profile_card.h"
#include "ui/stack/stack_profiles_page.h"
#include "ui/stack/stack_row.h"
#include "utils/hotkey_text.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_drawer_x11 {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using test::DialogScript;

namespace {

// The paste test types this combination again as a literal for xdotool. Both must name the same
// keys, or the hotkey never fires and completed_count stays at 0.
const QString PASTE_HOTKEY = u"ctrl+alt+space"_s;

// Runs a program while this one keeps serving its events (and its clipboard).
QByteArray run_async(const QString& program, const QStringList& arguments, int timeout_ms = 15000) {
    // The loop polls the process state instead of blocking in waitForFinished. When xclip asks for
    // the clipboard, this process owns the selection and must answer through its own event loop,
    // and a window being dragged needs that loop too.
    QProcess p;
    p.start(program, arguments);
    // The text returned here is no file URL: pasted_paths turns it into one empty path, so a check
    // for two files fails instead of passing by chance.
    if (!p.waitForStarted())
        return "did not start";
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && waited.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // After a timeout this returns whatever was printed so far, and the QProcess destructor then
    // kills the program. The exit code is not looked at.
    return p.readAllStandardOutput();
}

// Reading from a separate process makes the data pass through the X selection, which a read of
// this process's own clipboard object would not prove. The target is a MIME type such as
// text/uri-list.
QByteArray xclip_out(const QString& target) {
    return run_async(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target});
}

// A URI list may end its lines in CR LF and hold comment lines that start with '#'. Splitting at
// '\n' leaves the '\r', which trimming removes, and the empty piece after the last line is
// dropped.
QStringList pasted_paths(const QByteArray& uri_list) {
    QStringList paths;
    for (const QByteArray& line : uri_list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            paths.append(QUrl::fromEncoded(trimmed).toLocalFile());
    }
    return paths;
}

// Returns a step to be run once the dialog is open, so name and embed are captured by value. The
// checkbox is set either way, which keeps the result independent of its initial state.
DialogScript::Step save_editor(const QString& name, bool embed = false) {
    return [name, embed](QDialog* d) {
        d->findChild<QLineEdit*>(u"profileName"_s)->setText(name);
        d->findChild<QCheckBox*>(u"profileEmbedFiles"_s)->setChecked(embed);
        d->findChild<QPushButton*>(u"profileSave"_s)->click();
    };
}

// The same step serves export and import: the path is selected first, because accept() closes the
// dialog with the selection it has at that moment.
DialogScript::Step choose_file(const QString& path) {
    return [path](QDialog* d) {
        qobject_cast<QFileDialog*>(d)->selectFile(path);
        d->accept();
    };
}

// Shared by the notice about saving, and by the questions before clearing the Stack, deleting a
// profile and updating one.
const DialogScript::Step CONFIRM = DialogScript::press(u"quarloConfirmButton"_s);

}  // namespace

class TestStackDrawerX11 : public QObject {
    Q_OBJECT

private:
    // The members are declared in the order in which init() builds them. Later ones are
    // constructed with references to earlier ones, so the reverse order of destruction is the one
    // that keeps those references valid.
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<ForegroundWindow> windows_;
    std::unique_ptr<InputSynth> input_;
    std::unique_ptr<ClipboardStack> stack_;
    std::unique_ptr<StackDrawer> drawer_;

    StackProfilesPage& page() { return *drawer_->findChild<StackProfilesPage*>(); }
    // Searched anew at each call, so no test keeps row pointers across a rebuild. The index in
    // this list is used as the row's shown position.
    QList<StackRow*> rows() const { return drawer_->findChildren<StackRow*>(u"stackRow"_s); }
    // Reads the Stack itself and not the widgets, so a comparison proves that the order really
    // changed and not only its display.
    QStringList stack_texts() const {
        QStringList out;
        for (const Record& e : stack_->entries())
            out.append(e.value(record::CONTENT_TEXT).toString());
        return out;
    }
    void settle(int ms = 50) { QTest::qWait(ms); }
    void show_drawer() {
        // The window flag comes before show(), because changing it on a visible widget hides that
        // widget.
        drawer_->setWindowFlag(Qt::Window);
        drawer_->resize(StackDrawer::WIDTH, 780);
        drawer_->move(200, 60);
        drawer_->show();
        // xdotool works in screen coordinates, which mean something only once the window is mapped
        // and placed.
        QVERIFY(QTest::qWaitForWindowExposed(drawer_.get()));
        settle(300);
    }
    // Aims 40 pixels left of the row's middle and dy below its centre. In a row of 300 by 60
    // pixels, dy = -10 gives the local point (110, 20). The result holds only until the layout
    // changes.
    QPoint global_row_point(int shown_row, int dy) const {
        const StackRow* row = rows().at(shown_row);
        return row->mapToGlobal(QPoint(row->width() / 2 - 40, row->height() / 2 + dy));
    }
    // A real drag with the mouse: press on one row, move in steps, release on another.
    void mouse_drag(QPoint from, QPoint to) {
        // The whole drag is one xdotool command chain, so its pauses keep their timing whatever
        // this process is doing. They add up to 0.1 + 6 * 0.06 + 0.15 = 0.61 seconds.
        QStringList args{u"mousemove"_s, QString::number(from.x()), QString::number(from.y()),
                         u"sleep"_s, u"0.1"_s, u"mousedown"_s, u"1"_s};
        for (int step = 1; step <= 6; ++step) {
            // Multiplying before dividing makes the sixth step land exactly on the target: a
            // distance of 90 pixels is covered in stops at 15, 30, 45, 60, 75 and 90.
            const QPoint at = from + (to - from) * step / 6;
            args << u"sleep"_s << u"0.06"_s << u"mousemove"_s << QString::number(at.x())
                 << QString::number(at.y());
        }
        // The pause before the release leaves time for the last move to be handled while the
        // button is still down.
        args << u"sleep"_s << u"0.15"_s << u"mouseup"_s << u"1"_s;
        run_async(u"xdotool"_s, args);
        settle(100);
    }

private Q_SLOTS:
    void initTestCase() {
        // xdotool and xclip reach this program only through an X server. A failure here keeps the
        // tests from running on another platform plugin.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // Several tests compare dialog titles and messages with literal English text.
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    // Builds everything anew for each test, from the store upwards. The database is initialised
    // before anything that reads it exists.
    void init() {
        store_ = std::make_unique<test::StoreFixture>();
        store_->db().init_db();
        clipboard_ = create_clipboard_access();
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, self_copy_guard(), app_paths());
        windows_ = create_foreground_window();
        input_ = create_input_synth();
        stack_ = std::make_unique<ClipboardStack>(
            &store_->db(), ClipboardStack::Services{*writer_, *clipboard_, *windows_, *input_, app_paths(), store_->settings});
        drawer_ = std::make_unique<StackDrawer>(*stack_, store_->settings);
    }
    // Takes down the users before what they use: the drawer refers to the Stack, the Stack to the
    // writer and the platform services, and the writer to the clipboard.
    void cleanup() {
        drawer_.reset();
        stack_.reset();
        input_.reset();
        windows_.reset();
        writer_.reset();
        clipboard_.reset();
        store_.reset();
    }

    void savedProfilePastesInOrderWithTheHotkey() {
        QList<Record> items;
        for (const QString& text : {u"first line"_s, u"second line"_s, u"third line"_s}) {
            AddItemOptions options;
            options.content_text = text;
            const qint64 id = store_->db().add_item(u"text"_s, text.size(), options).value();
            // The record is read back from the store, so the Stack gets a history item with its id
            // and not one put together by hand.
            items.append(store_->db().get_item(id).value());
        }
        QVERIFY(stack_->add_many(items));
        show_drawer();
        {
            // The script must exist before the click, because the dialogs open from within it.
            // Three come in turn: the notice about saving, which this fresh store has not yet
            // marked as seen, then the editor and the closing message.
            DialogScript script({CONFIRM, save_editor(u"Morning"_s), DialogScript::accept()});
            drawer_->findChild<QPushButton*>(u"stackSaveProfile"_s)->click();
            QCOMPARE(script.seen().size(), 3);
            QCOMPARE(script.seen().first().title, u"Saving profiles"_s);
        }
        {
            DialogScript script({CONFIRM});
            drawer_->findChild<QPushButton*>(u"stackClear"_s)->click();
        }
        settle();
        // With the Stack empty, the texts compared further down can only come from the profile.
        QVERIFY(stack_->entries().isEmpty());
        drawer_->show_profiles_page();
        // No dialog is scripted: an empty Stack has nothing to replace, so loading asks no
        // question.
        page().cards().first()->findChild<QPushButton*>(u"stackProfileLoad"_s)->click();
        settle();
        QCOMPARE(stack_texts(), (QStringList{u"first line"_s, u"second line"_s, u"third line"_s}));
        QVERIFY(!drawer_->showing_profiles());

        // Declared before the manager that refers to it, so it is destroyed after it.
        const std::unique_ptr<HotkeyBackend> backend = create_hotkey_backend();
        HotkeyManager hotkey(*backend, STACK_PASTE_NEXT_HOTKEY_ID);
        const QList<Qt::Key> keys = hotkey_keys(*parse_hotkey(PASTE_HOTKEY).hotkey);
        // The foreground window is read when the hotkey fires, so the paste goes to whichever
        // window is active then. The callback refers to the local keys, which must outlive the
        // registration.
        QVERIFY(hotkey.register_hotkey(PASTE_HOTKEY, [&] {
            stack_->request_direct_paste(get_foreground_window(*windows_), keys);
        }));
        QPlainTextEdit target;
        target.setWindowTitle(u"paste target"_s);
        target.resize(500, 300);
        target.move(700, 100);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        // Run without blocking, since this process has to handle the focus change that --sync
        // waits for.
        run_async(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, QString::number(target.winId())});
        QTRY_VERIFY_WITH_TIMEOUT(target.hasFocus() || QApplication::activeWindow() == &target, 3000);
        // Each line ends the paste with a newline typed by hand, so the entries stay apart.
        for (int i = 0; i < 3; ++i) {
            run_async(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+alt+space"_s});
            // The entry must be counted and the paste must be over before Return is typed. A
            // Return sent earlier could land in the middle of the paste and mix up the lines.
            QTRY_COMPARE_WITH_TIMEOUT(stack_->completed_count(), i + 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!stack_->direct_paste_busy(), 5000);
            QTest::qWait(400);
            run_async(u"xdotool"_s, {u"key"_s, u"Return"_s});
            QTest::qWait(100);
        }
        // The third Return leaves a newline after the last entry, which trimmed() takes off.
        QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText().trimmed(),
                                  u"first line\nsecond line\nthird line"_s, 5000);
        // Pasted entries stay in the list with a check mark, so three rows are still expected.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 3, 2000);
        for (StackRow* row : rows())
            QCOMPARE(row->marker(), u"\u2713"_s);
        hotkey.unregister();
    }

    void embeddedSnapshotSurvivesExportImportAndUpdate() {
        // The space and the ü make the name pass through percent encoding on its way over the
        // clipboard.
        const QString report = store_->env.path(u"orig/report ü.txt"_s);
        const QString notes = store_->env.path(u"orig/notes.txt"_s);
        test::writeFile(report, "quarterly figures");
        test::writeFile(notes, "meeting notes");
        const FileSnapshot snapshot = create_file_snapshot({report, notes}, 1 << 20);
        QVERIFY(snapshot.captured);
        // The text lists one path per line, in the same order as the files went into the snapshot,
        // and the blob carries their contents.
        stack_->add(Record{{record::CONTENT_TYPE, u"filepath"_s},
                           {record::CONTENT_TEXT, QString(report + u'\n' + notes)},
                           {record::CONTENT_BLOB, snapshot.bytes}},
                    stack::ENTITY_MANUAL);
        stack_->add(Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"a text"_s}},
                    stack::ENTITY_MANUAL);
        // With the notice marked as seen, saving opens two dialogs and not three.
        store_->settings.set(keys::STACK_PROFILE_NOTICE_SEEN, true);
        show_drawer();
        {
            // Embedding is switched on because the originals are deleted later, and the exported
            // file has to bring the contents along.
            DialogScript script({save_editor(u"Files"_s, true), DialogScript::accept()});
            page().save_stack_as_profile();
            QCOMPARE(script.seen().size(), 2);
        }
        drawer_->show_profiles_page();
        const QString exported = store_->env.path(u"export/profiles.json"_s);
        QDir().mkpath(store_->env.path(u"export"_s));
        {
            DialogScript script({choose_file(exported), DialogScript::accept()});
            drawer_->findChild<QPushButton*>(u"stackExportProfiles"_s)->click();
            // The closing message may appear only after the click has returned, hence the retrying
            // comparison.
            QTRY_COMPARE(script.seen().size(), 2);
            QVERIFY(script.seen().at(1).texts.contains(u"1 profile exported."_s));
        }
        // From here on the contents can only come from the snapshot, not from the original paths.
        QVERIFY(QDir(store_->env.path(u"orig"_s)).removeRecursively());
        {
            DialogScript script({CONFIRM});
            page().delete_profile(page().cards().first()->profile_id());
        }
        // With no profile left, the import cannot meet an existing one, and its message must count
        // one imported and none skipped.
        QVERIFY(store_->db().list_stack_profiles().isEmpty());
        {
            DialogScript script({choose_file(exported), DialogScript::accept()});
            drawer_->findChild<QPushButton*>(u"stackImportProfiles"_s)->click();
            QTRY_COMPARE(script.seen().size(), 2);
            QVERIFY(script.seen().at(1).texts.contains(u"1 profile imported, 0 skipped."_s));
        }
        QCOMPARE(page().cards().size(), 1);
        // The snapshot's files are not missing: nothing to announce.
        QVERIFY(!page().cards().first()->findChild<QLabel*>(u"stackProfileUsage"_s));
        const qint64 id = page().cards().first()->profile_id();

        // Only file names and contents are compared, since the restored files lie at other paths
        // than the deleted originals. The order must be that of the snapshot: report first, then
        // notes.
        const auto next_gives_the_files = [&] {
            drawer_->findChild<QPushButton*>(u"stackNext"_s)->click();
            const QStringList pasted = pasted_paths(xclip_out(u"text/uri-list"_s));
            QCOMPARE(pasted.size(), 2);
            QCOMPARE(QFileInfo(pasted.at(0)).fileName(), u"report ü.txt"_s);
            QCOMPARE(test::readFile(pasted.at(0)), QByteArray("quarterly figures"));
            QCOMPARE(test::readFile(pasted.at(1)), QByteArray("meeting notes"));
        };
        {
            // The Stack still holds the two original entries, so loading asks what to do with
            // them, and this answer replaces them.
            DialogScript script({DialogScript::press(u"loadProfile_replace"_s)});
            page().load_profile(id);
        }
        settle();
        QCOMPARE(stack_->active_profile_id(), std::optional<qint64>(id));
        next_gives_the_files();

        // Reorder, then Update the profile from the Stack: the files stay restorable.
        QVERIFY(stack_->move(0, 1));
        QVERIFY(stack_->restart());
        {
            DialogScript script({CONFIRM});
            page().update_profile_from_stack(id);
            QCOMPARE(script.seen().size(), 1);
        }
        // Emptying the Stack directly asks nothing, and it also spares the next load its question
        // about replacing.
        QVERIFY(stack_->clear());
        page().load_profile(id);
        settle();
        // The files now come second, which shows that the update stored the new order.
        QCOMPARE(stack_->entries().at(1).value(record::CONTENT_TYPE).toString(), u"filepath"_s);
        // Steps over the text entry, so that Next hands out the files.
        QVERIFY(stack_->skip_current());
        next_gives_the_files();
    }

    // The drags alternate. Row 0 dropped at row 2 turns a b c d e into b c a d e, and row 2
    // dropped at row 0 restores it, so each even drag ends in the first order and each odd one in
    // the second.
    void rowsReorderByRealDrags() {
        const QStringList letters{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        for (const QString& text : letters)
            stack_->add(Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}},
                        stack::ENTITY_MANUAL);
        show_drawer();
        for (int drag = 0; drag < 20; ++drag) {
            const bool forth = drag % 2 == 0;
            // One drag runs while the page is asked to rebuild and the Stack changes under it.
            if (drag == 7) {
                // The chain moves the mouse from about 0.1 to 0.46 seconds after it starts, so 250
                // ms falls between press and release. The drawer is the timer's context object, so
                // the call is dropped if the drawer is gone.
                QTimer::singleShot(250, drawer_.get(), [this] {
                    drawer_->refresh();
                    stack_->set_active_profile(std::nullopt, u"during the drag"_s);
                });
            }
            // Read before the drag, so the wait below needs a rebuild that came after this point.
            const int rebuilds = drawer_->rebuild_count();
            mouse_drag(global_row_point(forth ? 0 : 2, 0), global_row_point(forth ? 2 : 0, -10));
            QTRY_VERIFY_WITH_TIMEOUT(drawer_->rebuild_count() > rebuilds, 3000);
            settle();
            const QStringList expected =
                forth ? QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s, u"e"_s} : letters;
            QCOMPARE(stack_texts(), expected);
        }
        // The name set during drag 7 must still be there after the twelve drags that follow.
        QCOMPARE(stack_->active_profile_name(), u"during the drag"_s);
        QCOMPARE(drawer_->shown_positions(), (QList<qsizetype>{0, 1, 2, 3, 4}));
    }
};

}  // namespace test_stack_drawer_x11

// The moc output is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
QUARLO_TEST_MAIN(test_stack_drawer_x11::TestStackDrawerX11)
#include "test_stack_drawer_x11.moc"
