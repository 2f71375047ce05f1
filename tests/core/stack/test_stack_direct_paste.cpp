// The Clipboard Stack handing out its entries: the Next button's copy, and the hotkey paste
// with its delay on the event loop, the clipboard check, the wait for the hotkey's keys,
// one paste at a time from a queue of presses, commands deferred behind it, and cancelling.

#include "../store/store_fixture.h"
#include "core/capture/file_snapshot.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/stack/stack_paste_delay.h"
#include "support/stack_parts.h"
#include "utils/settings_keys.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_direct_paste {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

using KeyList = QList<Qt::Key>;

namespace {

// init() registers these three ids as windows and puts EDITOR in front. A test that must prove the
// Stack brings its target forward therefore aims at MAIL or NOTES, and an id outside the three
// stands for a window that does not exist.
constexpr WindowId EDITOR = 0x400001;
constexpr WindowId MAIL = 0x500001;
constexpr WindowId NOTES = 0x600001;
// Passed along with a request as the keys to wait for. The fake keyboard reports a key as down
// only after a test calls hold(), so most tests using this list paste without that wait.
const KeyList STACK_HOTKEY = {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Space};

// The blob is left out only when it is null. An empty but non-null QByteArray would still be
// stored, so callers pass QByteArray() to mean no blob.
Record entry(const QString& type, const QString& text, const QByteArray& blob = {}) {
    Record item{{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}};
    if (!blob.isNull())
        item.insert(record::CONTENT_BLOB, blob);
    return item;
}

// Real PNG data, so that an image entry made from it can be decoded and written. The bytes are
// declared before the buffer because the buffer writes into them and must be destroyed first.
QByteArray png_bytes() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A load option is how these tests give the Stack a profile delay; entries added with add() or
// add_many() carry no such option.
StackLoadOptions delayed(qint64 ms) {
    StackLoadOptions options;
    options.paste_delay_ms = ms;
    return options;
}

// One Ctrl+V as the fake keyboard saw it, with what the clipboard and the desktop held then.
struct Press {
    QString clipboard_text;
    // Zero when no window was active at that moment.
    WindowId window = 0;
    // Counted from the start of clock_ in init(), so it can be compared directly with other
    // readings of clock_ in the same test.
    qint64 at_ms = 0;
    // Null when the fake clipboard held no primary selection. QString compares null and empty as
    // equal, so tests can check against QString().
    QString primary_text;
};

// Drops the releases and keeps the order of the presses, so two Ctrl+V strokes read as Control, V,
// Control, V.
KeyList pressed_keys(const QList<InputSynth::Stroke>& strokes) {
    KeyList keys;
    for (const InputSynth::Stroke& stroke : strokes) {
        if (stroke.press)
            keys.append(stroke.key);
    }
    return keys;
}

}  // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the rows for the test of
// the same name, and init() and cleanup() run around each row. All of them share one object, so
// whatever a test leaves in the members must be reset there.
class TestStackDirectPaste : public QObject {
    Q_OBJECT

private:
    // Declared in order of dependence: the parts are built on a path from the environment and the
    // Stack on the services of the parts. Default destruction runs backwards and so keeps the same
    // order as cleanup().
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<test::StackParts> parts_;
    std::unique_ptr<ClipboardStack> stack_;
    // Filled by the callback set in init(), one item for each batch of strokes sent, so its size
    // is the number of pastes that reached the keyboard.
    QList<Press> presses_;
    QElapsedTimer clock_;

    // Gives an empty string when the clipboard holds no text/plain, for example after an image was
    // written.
    QString clipboard_text() const {
        return QString::fromUtf8(parts_->clipboard.content().value(u"text/plain"_s));
    }
    // A copy made in another program.
    void copy_elsewhere(const QString& text) {
        // Sets the fake's content without going through the Stack, so the Stack can notice it only
        // as a change it did not make.
        parts_->clipboard.set_content({{u"text/plain"_s, text.toUtf8()}});
    }
    void add_texts(const QStringList& texts) {
        QList<Record> items;
        for (const QString& text : texts)
            items.append(entry(u"text"_s, text));
        QVERIFY(stack_->add_many(items, stack::ENTITY_MANUAL));
    }
    // The states come in list order, so comparing the whole list also checks the number of entries
    // and which one is active.
    QStringList states() const {
        QStringList out;
        for (const Record& e : stack_->entries())
            out.append(e.value(record::STACK_STATE).toString());
        return out;
    }
    // Requests reach the Stack as posted events: deliver them before waiting for the end.
    void wait_idle() {
        // Straight after a request the Stack may not be busy yet. Without this delivery the wait
        // below could succeed before the paste had even begun.
        QCoreApplication::sendPostedEvents(stack_.get());
        QTRY_VERIFY_WITH_TIMEOUT(!stack_->direct_paste_busy(), 5000);
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        parts_ = std::make_unique<test::StackParts>(env_->path(u"paths"_s));
        // These windows get no window class, so they are pasted into with plain Ctrl+V. Tests that
        // need a terminal add EDITOR again with a class.
        for (const WindowId id : {EDITOR, MAIL, NOTES})
            parts_->windows.add_window(id, {u"window %1"_s.arg(id), 100});
        parts_->windows.set_active(EDITOR);
        // The test object lives on between tests, so presses recorded by an earlier one would
        // otherwise be counted here.
        presses_.clear();
        clock_.start();
        // The strokes of one batch form one Ctrl+V.
        parts_->input.after_send([this] {
            // Read at the moment of sending, because a later paste may already have replaced the
            // content by the time the test looks.
            const auto primary = parts_->clipboard.primary();
            // The window is whichever is active now, not the one named in the request, so a match
            // proves that the Stack brought its target to the front first.
            presses_.append({clipboard_text(), parts_->windows.active_window().value_or(0), clock_.elapsed(),
                             primary ? QString::fromUtf8(primary->value(u"text/plain"_s)) : QString()});
        });
        stack_ = std::make_unique<ClipboardStack>(nullptr, parts_->services());
    }
    void cleanup() {
        // The Stack goes first because it uses the services of the parts, and the parts go before
        // the environment whose path they were given.
        stack_.reset();
        parts_.reset();
        env_.reset();
    }

    void nextButtonCopiesGuardedAndAdvances() {
        add_texts({u"one"_s, u"two"_s});
        // The result reads as written, advanced, finished and reason. After "one" there is still
        // "two", so finished is false; the second call hands out the last entry and turns it true;
        // the third has nothing left and fails as empty.
        QCOMPARE(stack_->prepare_next(), (StackResult{true, true, false, QString()}));
        QCOMPARE(clipboard_text(), u"one"_s);
        // Capture sees the write as the program's own and skips it.
        QVERIFY(parts_->guard.should_suppress_clipboard(parts_->clipboard.sequence_number(),
                                                        SelfCopyGuard::payload_identity(QByteArray("one"))));
        QCOMPARE(stack_->prepare_next(), (StackResult{true, true, true, QString()}));
        QCOMPARE(stack_->prepare_next(), (StackResult{false, false, true, stack::REASON_EMPTY}));
        // Two writes for three calls: the call on the finished Stack left the clipboard alone.
        QCOMPARE(parts_->clipboard.writes(), 2);
        QVERIFY(parts_->input.sent().isEmpty());
    }

    // The write runs pending events: an entry the drawer removed meanwhile is not reported
    // as advanced, and the entry that took its place stays to be handed out.
    void nextButtonDoesNotAdvanceAnEntryRemovedDuringItsWrite() {
        add_texts({u"one"_s, u"two"_s});
        // Nothing runs the event loop between here and prepare_next(), so this timer can fire only
        // inside the write, while "one" is being handed out.
        QTimer::singleShot(0, this, [this] { QVERIFY(stack_->remove(0)); });
        // The write itself succeeded, hence true first, but the entry it belonged to is gone, so
        // nothing was advanced.
        QCOMPARE(stack_->prepare_next(), (StackResult{true, false, false, QString()}));
        QCOMPARE(clipboard_text(), u"one"_s);
        // One state is left, that of "two", which moved up to index 0. Advancing by index after
        // the write would have marked it completed without handing it out.
        QCOMPARE(states(), QStringList{stack::STATE_ACTIVE});
        QCOMPARE(stack_->entries().first().value(record::CONTENT_TEXT).toString(), u"two"_s);
    }

    void failedWriteKeepsTheEntry_data() {
        QTest::addColumn<bool>("direct");
        QTest::newRow("next button") << false;
        QTest::newRow("hotkey") << true;
    }
    void failedWriteKeepsTheEntry() {
        QFETCH(bool, direct);
        // These bytes cannot be decoded as an image, which makes the write fail. The text entry
        // behind it could be written, so its staying pending shows that a failure does not move on
        // to the next entry.
        QVERIFY(stack_->add(entry(u"image"_s, QString(), "not an image"), stack::ENTITY_MANUAL));
        QVERIFY(stack_->add(entry(u"text"_s, u"after"_s), stack::ENTITY_MANUAL));
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        if (direct) {
            stack_->request_direct_paste(EDITOR);
            stack_->request_direct_paste(EDITOR);
            QTRY_COMPARE(failed.size(), 2);  // the second press tries the same entry again
            wait_idle();
        } else {
            // The Next button works within the call, so the signal has already been emitted when
            // it returns and needs no waiting, unlike the hotkey path above.
            QCOMPARE(stack_->prepare_next(), (StackResult{false, false, false, stack::REASON_CLIPBOARD}));
            QCOMPARE(failed.size(), 1);
        }
        QCOMPARE(failed.first().first().toString(), stack::REASON_CLIPBOARD);
        QCOMPARE(states(), (QStringList{stack::STATE_ACTIVE, stack::STATE_PENDING}));
        QVERIFY(parts_->input.sent().isEmpty());
    }

    // Presses made quickly are served one after another, each written just before its own
    // Ctrl+V and into the window that was in front when it was pressed.
    void pressesPasteInOrderIntoTheirWindows() {
        add_texts({u"first"_s, u"second"_s, u"third"_s});
        // Must exist before the requests are made, as it is asked later for the line logged by the
        // first of them.
        test::LogCapture log("clipboard_stack");
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        // One time for each clipboard change. Write i belongs to press i, so the gap checked below
        // runs from press i - 1 to write i.
        QList<qint64> written_at;
        connect(&parts_->clipboard, &ClipboardAccess::changed, this, [&] { written_at.append(clock_.elapsed()); });
        // Three presses with three targets are made before any is served, while EDITOR is still in
        // front. Each request has to keep its own target until its turn comes.
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        stack_->request_direct_paste(MAIL, STACK_HOTKEY);
        stack_->request_direct_paste(NOTES, STACK_HOTKEY);
        // Presses that find the Stack finished write nothing, press nothing, show nothing,
        // and go together.
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        QCoreApplication::sendPostedEvents(stack_.get());
        // The requests have been delivered but not finished: busy covers the whole queue, not just
        // a single paste.
        QVERIFY(stack_->direct_paste_busy());
        QTRY_COMPARE(presses_.size(), 3);
        wait_idle();
        QCOMPARE(presses_.at(0).clipboard_text, u"first"_s);
        QCOMPARE(presses_.at(0).window, EDITOR);
        QCOMPARE(presses_.at(1).clipboard_text, u"second"_s);
        QCOMPARE(presses_.at(1).window, MAIL);
        QCOMPARE(presses_.at(2).clipboard_text, u"third"_s);
        QCOMPARE(presses_.at(2).window, NOTES);
        QVERIFY(stack_->completed());
        QCOMPARE(parts_->clipboard.writes(), 3);
        // The target fetches the content after its Ctrl+V: the next entry is written only
        // once it has had the time to.
        for (int i = 1; i < 3; ++i)
            QVERIFY2(written_at.at(i) - presses_.at(i - 1).at_ms >= ClipboardStack::PASTE_SETTLE_MS,
                     qPrintable(u"written %1 ms after the press before"_s.arg(written_at.at(i) - presses_.at(i - 1).at_ms)));
        // Belongs to the first press: no entry is done yet, so three remain, and it is the only
        // one queued so far. The id is printed in decimal, so 0x400001 appears as 4194305.
        QVERIFY(log.contains(u"Clipboard Stack hotkey request: remaining=3 target_hwnd=%1 queued=1"_s.arg(EDITOR)));
        QVERIFY(log.contains(u"Clipboard Stack paste attempt: type=text target_hwnd=%1 sent=true clipboard_unchanged=true"_s.arg(NOTES)));
        // Leaves time for a stray paste or failure to show up before the counts are checked again.
        QTest::qWait(50);
        QCOMPARE(presses_.size(), 3);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(clipboard_text(), u"third"_s);
        // Five presses met three entries. The two left over were answered in one go, hence a
        // single line.
        QCOMPARE(log.lines().filter(u"Clipboard Stack hotkey request rejected: empty"_s).size(), 1);
    }

    // A terminal gets its own paste keys; one whose keys paste the primary selection finds the
    // entry there too when they arrive. Other windows keep Ctrl+V and leave the selection be.
    void terminalsGetTheirPasteKeys_data() {
        // The columns are the class strings of the window, the user's own table of paste keys, the
        // keys expected for one paste, and whether the primary selection must hold the entry as
        // well.
        QTest::addColumn<QStringList>("windowClass");
        QTest::addColumn<QVariantMap>("userTable");
        QTest::addColumn<KeyList>("keys");
        QTest::addColumn<bool>("primary");
        QTest::newRow("editor") << QStringList{u"gedit"_s, u"Gedit"_s} << QVariantMap() << KeyList{Qt::Key_Control, Qt::Key_V}
                                << false;
        QTest::newRow("lxterminal") << QStringList{u"lxterminal"_s, u"Lxterminal"_s} << QVariantMap()
                                    << KeyList{Qt::Key_Control, Qt::Key_Shift, Qt::Key_V} << false;
        QTest::newRow("xterm") << QStringList{u"xterm"_s, u"XTerm"_s} << QVariantMap()
                               << KeyList{Qt::Key_Shift, Qt::Key_Insert} << true;
        // Class MyTerm gets its keys from the user's table alone. The part before the colon asks
        // for the primary selection to be filled, and the rest names the keys, as the expected
        // columns show.
        QTest::newRow("the user's terminal")
            << QStringList{u"myterm"_s, u"MyTerm"_s} << QVariantMap{{u"MyTerm"_s, u"primary:ctrl+shift+insert"_s}}
            << KeyList{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Insert} << true;
    }
    void terminalsGetTheirPasteKeys() {
        QFETCH(QStringList, windowClass);
        QFETCH(QVariantMap, userTable);
        QFETCH(KeyList, keys);
        QFETCH(bool, primary);
        // Reuses the id from init(), so the requests below reach a window that now has a class.
        parts_->windows.add_window(EDITOR, {u"terminal"_s, 100, windowClass});
        // Rows without a table leave the setting untouched and so exercise the keys the program
        // brings itself.
        if (!userTable.isEmpty())
            QVERIFY(parts_->settings.set(keys::STACK_PASTE_KEYS, userTable));
        add_texts({u"echo one"_s, u"echo two"_s});
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        QTRY_COMPARE(presses_.size(), 2);
        wait_idle();
        QCOMPARE(failed.size(), 0);
        QVERIFY(stack_->completed());
        // Two entries are pasted, so the key list appears twice: for xterm Shift, Insert, Shift,
        // Insert.
        QCOMPARE(pressed_keys(parts_->input.sent()), keys + keys);
        QCOMPARE(presses_.at(0).clipboard_text, u"echo one"_s);
        QCOMPARE(presses_.at(1).clipboard_text, u"echo two"_s);
        // For rows without the selection this also proves that it was never written, since the
        // recorded text stays null.
        QCOMPARE(presses_.at(0).primary_text, primary ? u"echo one"_s : QString());
        QCOMPARE(presses_.at(1).primary_text, primary ? u"echo two"_s : QString());
        // The primary selection is no clipboard change: written twice, counted twice.
        QCOMPARE(parts_->clipboard.writes(), 2);
    }

    // Without the selection written, the keys would paste whatever the user selected last.
    void primaryThatCannotBeWrittenFailsAsClipboard_data() {
        // In the first row the text is fine but there is no selection to write to; in the second
        // the selection works but the entry has no text for it. The image is a valid PNG, so the
        // failure comes from the selection and not from decoding.
        QTest::addColumn<bool>("selectionAvailable");
        QTest::addColumn<Record>("item");
        QTest::newRow("no primary selection") << false << entry(u"text"_s, u"echo one"_s);
        QTest::newRow("an image has no text") << true << entry(u"image"_s, QString(), png_bytes());
    }
    void primaryThatCannotBeWrittenFailsAsClipboard() {
        QFETCH(bool, selectionAvailable);
        QFETCH(Record, item);
        // The xterm class matters: its keys paste the primary selection, so a clipboard write
        // alone is not enough. With plain Ctrl+V both rows would have no reason to fail.
        parts_->windows.add_window(EDITOR, {u"xterm"_s, 100, {u"xterm"_s, u"XTerm"_s}});
        parts_->clipboard.set_primary_available(selectionAvailable);
        QVERIFY(stack_->add(item, stack::ENTITY_MANUAL));
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        QTRY_COMPARE(failed.size(), 1);
        wait_idle();
        QCOMPARE(failed.first().first().toString(), stack::REASON_CLIPBOARD);
        // The failure is found before any key goes out, and the entry stays active for another
        // try.
        QVERIFY(parts_->input.sent().isEmpty());
        QCOMPARE(states(), QStringList{stack::STATE_ACTIVE});
    }

    void requestsFromAnotherThreadRunHere() {
        add_texts({u"from a thread"_s});
        QThread* thread = QThread::create([this] { stack_->request_direct_paste(EDITOR); });
        thread->start();
        // wait() runs no events in this thread, so the request has to return without being served.
        // The paste happens later, when QTRY_COMPARE runs the event loop here.
        QVERIFY(thread->wait(5000));
        delete thread;
        QTRY_COMPARE(presses_.size(), 1);
        QVERIFY(stack_->completed());
    }

    // A press with nothing to paste is reported once, so the user hears of it; a Stack whose
    // entries are all done is not empty and says nothing.
    void pressOnAnEmptyStackIsReported_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("reports");
        // Two presses are made on the empty Stack and both are reported, hence 2.
        QTest::newRow("no entries") << QStringList{} << 2;
        QTest::newRow("every entry done") << QStringList{u"one"_s} << 0;
    }
    void pressOnAnEmptyStackIsReported() {
        QFETCH(QStringList, texts);
        QFETCH(int, reports);
        if (!texts.isEmpty()) {
            add_texts(texts);
            // This press only uses up the entry. The spy is created after it, so the count covers
            // just the two presses that follow.
            stack_->request_direct_paste(EDITOR);
            wait_idle();
            QVERIFY(stack_->completed());
        }
        QSignalSpy empty(stack_.get(), &ClipboardStack::hotkey_found_empty);
        stack_->request_direct_paste(EDITOR);
        // Serves the first press before the second is made, so that the two cannot be answered
        // together as one.
        wait_idle();
        stack_->request_direct_paste(MAIL);
        wait_idle();
        QCOMPARE(empty.size(), reports);
        // Only the press that used up the entry, if there was one, may have reached the keyboard.
        QCOMPARE(presses_.size(), texts.size());
    }

    void pasteDelayByType_data() {
        QTest::addColumn<QString>("type");
        // Qt Test requires a row's value to have exactly the type of its column, which is why the
        // rows write qint64(0) and not a plain 0.
        QTest::addColumn<qint64>("profile_delay");
        QTest::addColumn<int>("delay");
        // The result is the larger of the type's own delay and the profile's. An image has 70 of
        // its own, so a profile delay of 10 still gives 70 while 200 gives 200.
        QTest::newRow("image") << "image" << qint64(0) << 70;
        QTest::newRow("files") << "filepath" << qint64(0) << 55;
        QTest::newRow("text") << "text" << qint64(0) << 30;
        QTest::newRow("link") << "link" << qint64(0) << 30;
        // An empty name makes the test leave the content type out of the record altogether, which
        // falls back to the same delay as text.
        QTest::newRow("no type") << "" << qint64(0) << 30;
        QTest::newRow("longer profile delay, image") << "image" << qint64(200) << 200;
        QTest::newRow("longer profile delay, text") << "text" << qint64(200) << 200;
        QTest::newRow("shorter profile delay") << "image" << qint64(10) << 70;
        QTest::newRow("profile limit") << "filepath" << qint64(5000) << 5000;
    }
    void pasteDelayByType() {
        QFETCH(QString, type);
        QFETCH(qint64, profile_delay);
        QFETCH(int, delay);
        Record item;
        if (!type.isEmpty())
            item.insert(record::CONTENT_TYPE, type);
        QCOMPARE(direct_paste_delay_ms(item, profile_delay), delay);
    }

    // The delay runs on the event loop: other work goes on, and the key is pressed only
    // once the delay has passed since the write.
    void theDelayKeepsTheEventLoopRunning_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("profile_delay");
        QTest::addColumn<int>("delay");
        QTest::newRow("image") << "image" << qint64(0) << 70;
        QTest::newRow("profile delay") << "text" << qint64(300) << 300;
    }
    void theDelayKeepsTheEventLoopRunning() {
        QFETCH(QString, type);
        QFETCH(qint64, profile_delay);
        QFETCH(int, delay);
        const bool image = type == u"image";
        // An image row needs decodable bytes, or the write would fail and no press would ever
        // come.
        QVERIFY(stack_->load_entries({entry(type, image ? QString() : u"t"_s, image ? png_bytes() : QByteArray())},
                                     delayed(profile_delay)));
        // The starting value of -1 means "has not happened", which the checks below tell apart
        // from a real time.
        qint64 written_at = -1;
        connect(&parts_->clipboard, &ClipboardAccess::changed, this, [&] { written_at = clock_.elapsed(); });
        qint64 ticked_at = -1;
        // Due after a third of the delay, 100 ms for the 300 ms row. If the Stack blocked the
        // thread while waiting, this timer could run only after the press, and the last check
        // would fail.
        QTimer::singleShot(delay / 3, this, [&] { ticked_at = clock_.elapsed(); });
        stack_->request_direct_paste(EDITOR);
        QTRY_COMPARE(presses_.size(), 1);
        QVERIFY(written_at >= 0);
        QVERIFY2(presses_.first().at_ms - written_at >= delay,
                 qPrintable(u"pressed %1 ms after the write"_s.arg(presses_.first().at_ms - written_at)));
        QVERIFY(ticked_at >= 0 && ticked_at < presses_.first().at_ms);
    }

    // The clipboard must still hold the entry: a copy elsewhere during the delay stops the
    // press, unless the counter cannot be read at all.
    void copyDuringTheDelay_data() {
        QTest::addColumn<bool>("counter");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("counter known") << true << false;
        QTest::newRow("counter unavailable") << false << true;
    }
    void copyDuringTheDelay() {
        QFETCH(bool, counter);
        QFETCH(bool, pressed);
        // With false the clipboard's counter cannot be read, so the Stack has nothing to compare
        // and goes ahead with the press.
        parts_->clipboard.set_sequence_available(counter);
        QVERIFY(stack_->load_entries({entry(u"text"_s, u"queued"_s)}, delayed(300)));
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        // 100 ms falls well inside the 300 ms delay: after the entry was written and before its
        // keys are due.
        QTimer::singleShot(100, this, [this] { copy_elsewhere(u"copied meanwhile"_s); });
        stack_->request_direct_paste(EDITOR);
        wait_idle();
        QCOMPARE(presses_.size(), pressed ? 1 : 0);
        QCOMPARE(failed.size(), pressed ? 0 : 1);
        // In this row the entry has been pasted and is done, so there is nothing left to retry.
        if (pressed)
            return;
        QCOMPARE(failed.first().first().toString(), stack::REASON_CLIPBOARD_CHANGED);
        QCOMPARE(states(), QStringList{stack::STATE_ACTIVE});
        // The next press writes the entry again and pastes it.
        stack_->request_direct_paste(EDITOR);
        QTRY_COMPARE(presses_.size(), 1);
        // The recorded text is the entry and not "copied meanwhile", so the retry wrote it again
        // instead of relying on the earlier write.
        QCOMPARE(presses_.first().clipboard_text, u"queued"_s);
        QCOMPARE(states(), QStringList{stack::STATE_COMPLETED});
    }

    void copyBetweenPressesChangesNothing() {
        add_texts({u"a"_s, u"b"_s});
        stack_->request_direct_paste(EDITOR);
        QTRY_COMPARE(presses_.size(), 1);
        wait_idle();
        // Made while the Stack is idle. The clipboard check covers only the time between a write
        // and its own keys, and the next paste starts with a write of "b" that replaces this copy.
        copy_elsewhere(u"something else"_s);
        stack_->request_direct_paste(EDITOR);
        QTRY_COMPARE(presses_.size(), 2);
        QCOMPARE(presses_.last().clipboard_text, u"b"_s);
        QVERIFY(stack_->completed());
    }

    void undeliveredPressKeepsTheEntry_data() {
        QTest::addColumn<WindowId>("target");
        QTest::addColumn<bool>("activation");
        // The id was never registered by init(), so there is no window to activate even though
        // activation works.
        QTest::newRow("window gone") << WindowId(0x700001) << true;
        // MAIL exists, but the fake refuses to bring it forward. Sending the keys anyway would
        // paste into EDITOR, which is still in front.
        QTest::newRow("window never comes to the front") << MAIL << false;
    }
    void undeliveredPressKeepsTheEntry() {
        QFETCH(WindowId, target);
        QFETCH(bool, activation);
        parts_->windows.set_activation(activation);
        add_texts({u"only"_s});
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        stack_->request_direct_paste(target);
        QTRY_COMPARE(failed.size(), 1);
        // Both rows end with the same reason: the write was not the problem, the keys could not be
        // delivered.
        QCOMPARE(failed.first().first().toString(), stack::REASON_SEND_INPUT);
        QCOMPARE(states(), QStringList{stack::STATE_ACTIVE});
        QVERIFY(presses_.isEmpty());
    }

    // The hotkey's keys still down would turn Ctrl+V into another shortcut or send it to
    // this program's grab: the press waits, on the event loop, until they are up.
    void heldHotkeyWaitsForTheRelease() {
        add_texts({u"held"_s, u"next"_s});
        const KeyList hotkey = {Qt::Key_Control, Qt::Key_Alt, Qt::Key_B};
        for (const Qt::Key key : hotkey)
            parts_->input.hold(key);
        // The keys are released from a timer, so the wait must let the event loop run or they
        // would stay down until it gave up.
        QTimer::singleShot(300, this, [this, hotkey] {
            for (const Qt::Key key : hotkey)
                parts_->input.hold(key, false);
        });
        stack_->request_direct_paste(EDITOR, hotkey);
        QTRY_COMPARE(presses_.size(), 1);
        wait_idle();
        // clock_ was started in init(), before this timer was set, so a press that waited for the
        // release cannot read less than 300.
        QVERIFY(presses_.first().at_ms >= 300);
        // The complete list of strokes. It shows that the Stack does not release the user's held
        // keys itself but only sends its own Ctrl+V after they are up.
        QCOMPARE(parts_->input.sent(),
                 (QList<InputSynth::Stroke>{{Qt::Key_Control, true}, {Qt::Key_V, true}, {Qt::Key_V, false}, {Qt::Key_Control, false}}));
        QCOMPARE(states(), (QStringList{stack::STATE_COMPLETED, stack::STATE_ACTIVE}));
    }

    void hotkeyHeldTooLongFailsAsSendInput() {
        add_texts({u"held"_s});
        // One key of the hotkey still down is enough to hold the paste back.
        parts_->input.hold(Qt::Key_Space);
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        test::LogCapture log("clipboard_stack");
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        // Stops 300 ms short of the limit, where the Stack must still be waiting and must not have
        // reported anything.
        QTest::qWait(ClipboardStack::KEY_RELEASE_WAIT_MS - 300);
        QVERIFY(failed.isEmpty());
        QVERIFY(stack_->direct_paste_busy());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        QCOMPARE(failed.first().first().toString(), stack::REASON_SEND_INPUT);
        QVERIFY(presses_.isEmpty());
        QCOMPARE(states(), QStringList{stack::STATE_ACTIVE});
        QVERIFY(log.contains(u"WARNING Clipboard Stack paste gave up"_s));
        // Once the key is up the next press pastes.
        parts_->input.hold(Qt::Key_Space, false);
        stack_->request_direct_paste(EDITOR, STACK_HOTKEY);
        QTRY_COMPARE(presses_.size(), 1);
    }

    // Commands and drawer operations during a paste wait for it, then run in order; the Next
    // button answers "pending".
    void commandsWaitForThePaste() {
        // The long delay leaves room for all the calls below to arrive while the first paste is
        // still waiting.
        QVERIFY(stack_->load_entries({entry(u"text"_s, u"e0"_s), entry(u"text"_s, u"e1"_s), entry(u"text"_s, u"e2"_s), entry(u"text"_s, u"e3"_s)},
                                     delayed(500)));
        stack_->request_direct_paste(EDITOR);
        // Once "e0" is on the clipboard the paste has been written and is in its delay, so what
        // follows really meets a busy Stack.
        QTRY_VERIFY(clipboard_text() == u"e0");
        stack_->request_command(stack::COMMAND_SKIP);
        // Must have no effect and must not hold up the operations queued after it.
        stack_->request_command(u"unknown"_s);
        // Delivers the two posted commands while the paste is still in its delay. Otherwise they
        // might reach the Stack only after it and never be deferred.
        QTest::qWait(20);
        QCOMPARE(stack_->prepare_next(), (StackResult{false, false, false, stack::REASON_PENDING}));
        // For a deferred operation true means accepted, not done: the size check below still
        // counts this entry.
        QVERIFY(stack_->remove(3));   // deferred
        QVERIFY(stack_->move(0, 1));  // deferred
        QVERIFY(stack_->add(entry(u"text"_s, u"added at once"_s), stack::ENTITY_MANUAL));
        // Four loaded entries plus the one just added. Adding does not wait, because it goes to
        // the end and leaves the indexes of the others alone.
        QCOMPARE(stack_->entries().size(), 5);
        QCOMPARE(states().first(), stack::STATE_ACTIVE);
        wait_idle();
        QTRY_COMPARE(stack_->entries().size(), 4);
        // The paste completes e0 and makes e1 active; skip marks e1 and makes e2 active; remove(3)
        // takes out e3; move(0, 1) puts e0 behind e1. That leaves e1 skipped, e0 completed, e2
        // active and the added entry pending. Another order of the deferred steps could give
        // another list.
        QTRY_COMPARE(states(), (QStringList{stack::STATE_SKIPPED, stack::STATE_COMPLETED, stack::STATE_ACTIVE, stack::STATE_PENDING}));
        QCOMPARE(presses_.size(), 1);
        QCOMPARE(presses_.first().clipboard_text, u"e0"_s);
        QStringList texts;
        for (const Record& e : stack_->entries())
            texts.append(e.value(record::CONTENT_TEXT).toString());
        QCOMPARE(texts, (QStringList{u"e1"_s, u"e0"_s, u"e2"_s, u"added at once"_s}));
    }

    void cancelDuringTheDelay_data() {
        QTest::addColumn<bool>("shutdown");
        QTest::newRow("clear") << false;
        QTest::newRow("shutdown") << true;
    }
    void cancelDuringTheDelay() {
        QFETCH(bool, shutdown);
        QVERIFY(stack_->load_entries({entry(u"text"_s, u"a"_s), entry(u"text"_s, u"b"_s)}, delayed(200)));
        QSignalSpy failed(stack_.get(), &ClipboardStack::paste_failed);
        // The first press will be in its delay when the cancel comes and the second still in the
        // queue, so both kinds have to be dropped.
        stack_->request_direct_paste(EDITOR);
        stack_->request_direct_paste(EDITOR);
        QTRY_VERIFY(clipboard_text() == u"a");
        QVERIFY(stack_->restart());  // deferred, then dropped
        if (shutdown)
            stack_->shutdown();
        else
            QVERIFY(stack_->clear());
        // Checked without waiting: cancelling takes effect within the call.
        QVERIFY(!stack_->direct_paste_busy());
        // Twice the delay of 200 ms, so a paste that survived the cancel would have shown itself
        // by now.
        QTest::qWait(400);
        QVERIFY(presses_.isEmpty());
        // Cancelling is not a failure, so the user is told nothing.
        QCOMPARE(failed.size(), 0);
        // Only "a" was written; the queued press never got as far as writing "b".
        QCOMPARE(parts_->clipboard.writes(), 1);
        QVERIFY(!stack_->can_undo());
    }

    // Files restored from a snapshot land in a folder of their entry's own: the files of an
    // entry removed before it are never pasted for it.
    void restoredFilesBelongToTheirEntry() {
        // Takes a snapshot of a folder holding one file and then deletes the original, so the
        // entry can be pasted only by restoring the snapshot. Both folders are called "docs":
        // restored into a shared place, they would merge.
        const auto snapshot_of = [&](const QString& name) {
            const QString folder = env_->path(u"originals/%1/docs"_s.arg(name));
            test::writeFile(folder + u"/"_s + name + u".txt"_s, name.toUtf8());
            const FileSnapshot snapshot = create_file_snapshot({folder}, 1 << 20);
            QDir(env_->path(u"originals/%1"_s.arg(name))).removeRecursively();
            return entry(u"filepath"_s, folder, snapshot.bytes);
        };
        QVERIFY(stack_->add_many({snapshot_of(u"old"_s), snapshot_of(u"new"_s)}, stack::ENTITY_MANUAL));
        QVERIFY(stack_->prepare_next().ok);
        // "new" moves to index 0, the place "old" had when it was restored. A restore folder
        // chosen by index would now be the same for both.
        QVERIFY(stack_->remove(0));
        QVERIFY(stack_->prepare_next().ok);

        // Lines in text/uri-list end with CR and LF, so splitting at LF leaves a CR that trimmed()
        // removes before the URL is parsed.
        const QList<QByteArray> lines = parts_->clipboard.content().value(u"text/uri-list"_s).split('\n');
        const QString docs = QUrl::fromEncoded(lines.first().trimmed()).toLocalFile();
        // The added slash keeps a neighbouring folder whose name merely begins like temp_root()
        // from passing.
        QVERIFY2(docs.startsWith(stack_->temp_root() + u"/"_s), qPrintable(docs));
        // An old.txt left from the first restore would appear here as a second name.
        QCOMPARE(QDir(docs).entryList(QDir::Files), QStringList{u"new.txt"_s});
    }
};

}  // namespace test_stack_direct_paste

QUARLO_TEST_GUILESS_MAIN(test_stack_direct_paste::TestStackDirectPaste)
#include "test_stack_direct_paste.moc"
