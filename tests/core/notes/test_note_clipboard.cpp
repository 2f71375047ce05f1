// Copies of notes and their delayed clearing on a scripted clipboard: a copy is marked
// secret and skipped once by capture; a clear empties the clipboard only while it still
// holds the note, also after the asking window is gone, and pending clears run at quit.

#include "core/capture/self_copy_guard.h"
#include "core/notes/note_clipboard.h"
#include "platform/fake/fake_clipboard.h"

#include <QtTest>

#include <memory>
#include "support/test_suite.h"

namespace test_note_clipboard {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests drive a NoteClipboard and judge it by what it leaves in the fake clipboard: its
// content, its sequence number and its count of writes. Delays of milliseconds let a clear come
// due while the test waits in the event loop; one-hour delays keep it pending until
// clear_pending_now() is called directly.
const QString TEXT = u"text/plain"_s;

FakeClipboard::Content text_content(const QByteArray& text) {
    return {{TEXT, text}};
}

}  // namespace

// Qt Test runs init() and cleanup() around every data row too, so no pending clear or suppression
// carries over from one row to the next.
class TestNoteClipboard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<NoteClipboard> notes_;

    // Gives an empty array both for empty text and for a missing text format, so a test that means
    // "nothing left" must check content() as well.
    QByteArray clipboardText() const { return clipboard_->content().value(TEXT); }

private Q_SLOTS:
    void init() {
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        notes_ = std::make_unique<NoteClipboard>(*clipboard_, *guard_);
    }
    void cleanup() {
        // notes_ was built from the other two objects, so it goes first; they must outlive
        // anything it still does with them.
        notes_.reset();
        guard_.reset();
        clipboard_.reset();
    }

    void copyIsMarkedSecretAndSkippedOnceByCapture() {
        QVERIFY(notes_->copy_secret(u"pässwörd"_s));
        const FakeClipboard::Content content = clipboard_->content();
        QCOMPARE(content.value(TEXT), u"pässwörd"_s.toUtf8());
        QCOMPARE(content.value(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
        const QString hash = SelfCopyGuard::payload_identity(u"pässwörd"_s.toUtf8());
        // The first call uses up the suppression, which is why the same question gets the opposite
        // answer on the next line. Swapping or repeating these calls changes the result.
        QVERIFY(guard_->should_suppress_clipboard(clipboard_->sequence_number(), hash));
        QVERIFY(!guard_->should_suppress_clipboard(clipboard_->sequence_number(), hash));
    }

    void clearTakesOnlyTheNote_data() {
        QTest::addColumn<QByteArray>("copied_meanwhile");  // empty: nothing
        QTest::addColumn<bool>("cleared");
        QTest::newRow("nothing copied since") << QByteArray() << true;
        QTest::newRow("another text copied") << QByteArray("the user's own copy") << false;
        // A clear compares text, not who copied it, so an equal copy from elsewhere is emptied
        // too.
        QTest::newRow("the same text copied again elsewhere") << QByteArray("token-123") << true;
    }
    void clearTakesOnlyTheNote() {
        QFETCH(QByteArray, copied_meanwhile);
        QFETCH(bool, cleared);
        QVERIFY(notes_->copy_secret(u"token-123"_s));
        notes_->schedule_clear(u"token-123"_s, 50ms);
        if (!copied_meanwhile.isEmpty())
            clipboard_->set_content(text_content(copied_meanwhile));
        QCOMPARE(notes_->pending_clears(), 1);
        QTRY_COMPARE(notes_->pending_clears(), 0);
        const QByteArray expected = cleared ? QByteArray() : copied_meanwhile;
        // The count can reach zero before the clipboard changes, hence the retry. In the "another
        // text copied" row this already holds at the start, so only the wait and second compare
        // would catch a wrong clear landing late.
        QTRY_COMPARE(clipboardText(), expected);
        QTest::qWait(100);  // a check read off the thread has landed
        QCOMPARE(clipboardText(), expected);
        if (cleared)
            QVERIFY(clipboard_->content().isEmpty());
    }

    void pendingClearsRunAtQuit() {
        QVERIFY(notes_->copy_secret(u"first"_s));
        notes_->schedule_clear(u"first"_s, 1h);
        QVERIFY(notes_->copy_secret(u"second"_s));
        notes_->schedule_clear(u"second"_s, 1h);
        // Read after both copies, so the difference counts only what clear_pending_now() writes.
        const int writes = clipboard_->writes();
        notes_->clear_pending_now();
        // Plain compares, without a retry: the clears must be finished when the call returns.
        QCOMPARE(notes_->pending_clears(), 0);
        QVERIFY(clipboard_->content().isEmpty());
        QCOMPARE(clipboard_->writes(), writes + 1);  // only "second" was still there
    }

    void pendingClearAtQuitSparesTheUsersCopy() {
        QVERIFY(notes_->copy_secret(u"note"_s));
        notes_->schedule_clear(u"note"_s, 1h);
        clipboard_->set_content(text_content("mine"));
        notes_->clear_pending_now();
        QCOMPARE(clipboardText(), QByteArray("mine"));
    }

    void readTextReachesOnlyALivingContext() {
        clipboard_->set_content(text_content("from the clipboard"));
        std::optional<QString> got;
        bool called = false;
        QObject context;
        notes_->read_text(&context, [&](std::optional<QString> text) {
            called = true;
            got = text;
        });
        QTRY_VERIFY(called);
        QCOMPARE(got, std::optional<QString>(u"from the clipboard"_s));

        // An empty clipboard must still produce a call, with no value. got holds the earlier text
        // until then, so finding it empty proves the callback set it.
        clipboard_->set_content({});
        called = false;
        notes_->read_text(&context, [&](std::optional<QString> text) {
            called = true;
            got = text;
        });
        QTRY_VERIFY(called);
        QVERIFY(!got);

        called = false;
        auto gone = std::make_unique<QObject>();
        notes_->read_text(gone.get(), [&](std::optional<QString>) { called = true; });
        // The context dies before the event loop can deliver the answer; the wait below gives a
        // late call time to show itself.
        gone.reset();
        QTest::qWait(100);
        QVERIFY(!called);
    }
};

}  // namespace test_note_clipboard

QUARLO_TEST_GUILESS_MAIN(test_note_clipboard::TestNoteClipboard)
#include "test_note_clipboard.moc"
