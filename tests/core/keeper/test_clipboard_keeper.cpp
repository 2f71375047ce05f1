/*
 * Checks when the program puts a stored copy back on the clipboard after the copying program is
 * gone, and when it must leave the clipboard alone. A copy placed on the fake clipboard signals a
 * change, the monitor reads it and decides, and the outcome goes first to the keeper and then into
 * a list the cases wait on. The fake then plays the owner exiting or asking for its copy to be
 * kept, and the cases compare the write count, the clipboard's content and the rows in the store.
 * Holding the fake's reads lets a case place an event between a copy and the decision on it.
 */
#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_keeper.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/store/database.h"
#include "core/store/store_fixture.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include "support/test_suite.h"

namespace test_clipboard_keeper {

using namespace quarlo;
using Content = FakeClipboard::Content;

namespace {

const QString TEXT = QStringLiteral("text/plain");
const QString HTML = QStringLiteral("text/html");
const QString URI_LIST = QStringLiteral("text/uri-list");

// What may happen to a stored copy, or to the capture of one, before its owner exits.
using Setup = std::function<void(Database&, ConfigManager&, const Clock&)>;

}  // namespace

// Capture, the store and the keeper as the program assembles them, over the fake clipboard.
class TestClipboardKeeper : public QObject {
    Q_OBJECT

private:
    // Later members are built on references to earlier ones, so declaration order matters: the
    // monitor comes after the services it uses and, should cleanup() not have run, is destroyed
    // before them.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<FakeForegroundWindow> windows_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<ClipboardKeeper> keeper_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    // Guards outcomes_, which the capture callback fills while a case polls it.
    std::mutex outcomes_mutex_;
    QList<CaptureOutcome> outcomes_;

    int decided() {
        std::lock_guard lock(outcomes_mutex_);
        return int(outcomes_.size());
    }
    // Needs at least one outcome, as last() on an empty list is invalid; copyAndWait() calls it
    // after decided() has grown. It returns a copy, so the result stays usable once the lock is
    // released.
    CaptureOutcome lastOutcome() {
        std::lock_guard lock(outcomes_mutex_);
        return outcomes_.last();
    }
    // A copy in another program, returned once capture has decided on it.
    void copyAndWait(const Content& content) {
        // Counted before the copy is made: a decision that arrived before the count was taken
        // would be included in it, and the wait below would run out.
        const int before = decided();
        clipboard_->set_content(content);
        QTRY_VERIFY(decided() > before);
        // Ties the outcome to the content now on the clipboard, so a late decision about an
        // earlier copy cannot pass for this one.
        QCOMPARE(lastOutcome().sequence, *clipboard_->sequence_number());
    }
    qint64 rows() { return db_->item_count(); }
    // Gives the keeper the time it takes to serve, for a check that nothing was served.
    void settle() { QTest::qWait(300); }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                    env_->path(QStringLiteral("none.json")));
        clock_ = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        db_ = std::make_unique<Database>(env_->path(QStringLiteral("data/data.db")), *settings_, *clock_);
        db_->init_db();
        clipboard_ = std::make_unique<FakeClipboard>();
        windows_ = std::make_unique<FakeForegroundWindow>();
        // Window 7 belongs to process 70, whose file name is set next. As the active window it
        // makes mousepad the source of the copies, which the excluded-program row relies on.
        windows_->add_window(7, {QStringLiteral("notes.txt - Mousepad"), 70, {QStringLiteral("mousepad"), QStringLiteral("Mousepad")}});
        windows_->set_process_file_name(70, QStringLiteral("/usr/bin/mousepad"));
        windows_->set_active(7);
        detector_ = std::make_unique<SourceAppDetector>(*windows_);
        guard_ = std::make_unique<SelfCopyGuard>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(QStringLiteral("paths")));
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        keeper_ = std::make_unique<ClipboardKeeper>(*clipboard_, *db_, *writer_);
        outcomes_.clear();
        monitor_ = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{*db_, *clipboard_, *guard_, *detector_, *settings_, *clock_});
        // The keeper hears of an outcome before it is listed, so once decided() has grown the
        // keeper already knows the decision and a case may let the owner exit. The lock is taken
        // after keep() returns and so is not held while the keeper works.
        monitor_->set_capture_callback([this, keep = keeper_->capture_callback()](const CaptureOutcome& outcome) {
            keep(outcome);
            std::lock_guard lock(outcomes_mutex_);
            outcomes_.append(outcome);
        });
        monitor_->set_native_events_active(true);
        monitor_->start();
        // What is there at the start is only noted: the copies of a case come after it.
        QTRY_VERIFY(clipboard_->opens() >= 1);
        // Stands in for the native change events declared active above. The connection belongs to
        // this clipboard_ and goes with it when the next init() replaces it.
        connect(clipboard_.get(), &ClipboardAccess::changed, this, [this] { monitor_->notify_clipboard_changed(); });
    }
    void cleanup() {
        // A case that fails between hold_reads() and release_reads() leaves a read waiting; it is
        // let go before the monitor is torn down.
        if (clipboard_)
            clipboard_->release_reads();
        // Users go before what they use: the monitor calls the keeper, the keeper refers to the
        // writer and the database, and the database file lies under env_'s path.
        monitor_.reset();
        keeper_.reset();
        writer_.reset();
        db_.reset();
        env_.reset();
    }

    // All its formats come back, from the row and without a second row.
    void aStoredCopyIsServedAgainOnceItsOwnerExits_data() {
        // The kind is also compared with the stored row's content type, so these strings must
        // match the store's values exactly.
        QTest::addColumn<QString>("kind");
        QTest::newRow("text with its HTML") << QStringLiteral("text");
        QTest::newRow("image") << QStringLiteral("image");
        QTest::newRow("file list") << QStringLiteral("filepath");
    }
    void aStoredCopyIsServedAgainOnceItsOwnerExits() {
        QFETCH(QString, kind);
        const QString file = env_->path(QStringLiteral("copied/report.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            // The inner scope closes the file, so its bytes are written before its URL is copied.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("report");
        }
        const QByteArray file_url = QUrl::fromLocalFile(file).toEncoded();
        const QByteArray image = test::pngOf(QSize(6, 4), Qt::blue);
        const Content copied = kind == QStringLiteral("text")    ? Content{{TEXT, "kept text"}, {HTML, "<b>kept</b> text"}}
                               : kind == QStringLiteral("image") ? Content{{QStringLiteral("image/png"), image}}
                                                                 : Content{{URI_LIST, file_url + "\r\n"}};
        copyAndWait(copied);
        QCOMPARE(rows(), 1);
        QCOMPARE(db_->get_all_items().first().value(record::CONTENT_TYPE).toString(), kind);
        // Begins after the copy was decided on, so the message awaited below can come only from
        // what follows the owner's exit.
        const test::LogCapture capture_log("clipboard_monitor");
        clipboard_->owner_exits();
        // Placing the copy with set_content() does not count as a write; the one expected here is
        // the keeper's.
        QTRY_COMPARE(clipboard_->writes(), 1);
        const Content served = clipboard_->content();
        // The content is compared by meaning where its bytes may differ: the HTML by a fragment,
        // the image by its decoded size and colour, the file list by the URL it contains.
        if (kind == QStringLiteral("text")) {
            QCOMPARE(served.value(TEXT), QByteArray("kept text"));
            QVERIFY(served.value(HTML).contains("<b>kept</b>"));
        } else if (kind == QStringLiteral("image")) {
            const QImage back = QImage::fromData(served.value(QStringLiteral("image/png")));
            QCOMPARE(back.size(), QSize(6, 4));
            QCOMPARE(back.pixelColor(0, 0), QColor(Qt::blue));
        } else {
            QVERIFY(served.value(URI_LIST).contains(file_url));
        }
        // Capture skips the write it sees: the history still holds the copy once. Whether it
        // also saw the emptied clipboard first depends on how soon it read.
        QTRY_VERIFY(capture_log.contains(QStringLiteral("Clipboard item suppressed by internal guard.")));
        // A fresh copy decided on after the write-back flushes out a late extra row: the first
        // copy and the marker make 2, and a row for the write-back would make 3.
        copyAndWait({{TEXT, "marker"}});
        QCOMPARE(rows(), 2);
    }

    void nothingElseIsServed_data() {
        QTest::addColumn<Content>("content");
        // "before" runs ahead of the copy and shapes whether it is captured; "after" runs once
        // capture has decided, when a stored row exists to be changed.
        QTest::addColumn<Setup>("before");
        QTest::addColumn<Setup>("after");
        const Setup nothing = [](Database&, ConfigManager&, const Clock&) {};
        const Content plain{{TEXT, "a plain copy"}};
        QTest::newRow("the owner marked it secret")
            << Content{{TEXT, "hunter2"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}} << nothing << nothing;
        QTest::newRow("a sensitive-text rule refused it") << Content{{TEXT, "Tr0ub4dor&3"}}
            << Setup([](Database&, ConfigManager& settings, const Clock&) {
                   settings.set(keys::PRIVACY_ENABLED_PATTERNS, QVariantList{QStringLiteral("password_like")});
               })
            << nothing;
        QTest::newRow("its program is excluded") << plain
            << Setup([](Database&, ConfigManager& settings, const Clock&) {
                   settings.set(keys::PRIVACY_EXCLUDED_APPS, QStringList{QStringLiteral("mousepad")});
               })
            << nothing;
        QTest::newRow("copied while paused") << plain
            << Setup([](Database&, ConfigManager& settings, const Clock& clock) { pause_clipboard(settings, clock); })
            << nothing;
        // One byte over the limit, the smallest text that is too large.
        QTest::newRow("too large") << Content{{TEXT, QByteArray(MAX_ITEM_SIZE + 1, 'x')}} << nothing << nothing;
        QTest::newRow("its row was deleted") << plain << nothing
            << Setup([](Database& db, ConfigManager&, const Clock&) {
                   db.delete_items({*record::id(db.get_all_items().first())});
               });
        QTest::newRow("the history was cleared") << plain << nothing
            << Setup([](Database& db, ConfigManager&, const Clock&) { db.clear_unpinned_detailed(); });
        // Here the row survives, but its text is no longer what the owner had copied.
        QTest::newRow("its row was edited") << plain << nothing
            << Setup([](Database& db, ConfigManager&, const Clock&) {
                   db.update_text(*record::id(db.get_all_items().first()), QStringLiteral("an edited copy"));
               });
    }
    void nothingElseIsServed() {
        QFETCH(Content, content);
        QFETCH(Setup, before);
        QFETCH(Setup, after);
        before(*db_, *settings_, *clock_);
        // Refused copies report an outcome too, so this wait ends for every row of the table,
        // stored or not.
        copyAndWait(content);
        after(*db_, *settings_, *clock_);
        clipboard_->owner_exits();
        settle();
        QCOMPARE(clipboard_->writes(), 0);
        QVERIFY(clipboard_->content().isEmpty());
    }

    // A duplicate of an earlier copy promotes its row, which holds the same bytes; a copy
    // paused meanwhile never counts as that row's, though its text is the same.
    void onlyTheVeryCopyCapturedCounts() {
        copyAndWait({{TEXT, "same words"}});
        copyAndWait({{TEXT, "other words"}});
        copyAndWait({{TEXT, "same words"}});
        // Three copies but two rows: the third matched the first's text and reused its row.
        QCOMPARE(rows(), 2);
        clipboard_->owner_exits();
        QTRY_COMPARE(clipboard_->content().value(TEXT), QByteArray("same words"));

        pause_clipboard(*settings_, *clock_);
        // The second row still holds these words, so a match by text alone would serve them.
        copyAndWait({{TEXT, "other words"}});
        clipboard_->owner_exits();
        settle();
        // Still the single write from the first half of the case.
        QCOMPARE(clipboard_->writes(), 1);
        QVERIFY(clipboard_->content().isEmpty());
    }

    // A clear on purpose leaves the clipboard empty with no owner leaving.
    void aClearIsNoExit() {
        copyAndWait({{TEXT, "cleared on purpose"}});
        // The copy is stored and could be served; what differs from the other cases is that no
        // owner exit is signalled.
        clipboard_->set_content({});
        settle();
        QCOMPARE(clipboard_->writes(), 0);
        QVERIFY(clipboard_->content().isEmpty());
    }

    // An owner that copies and exits at once is gone before its copy is stored.
    void anOwnerGoneBeforeItsCopyWasStoredIsServedOnceItIs() {
        clipboard_->hold_reads();
        const int before = decided();
        clipboard_->set_content({{TEXT, "quick copy"}});
        // A waiting read shows that capture has begun on this copy but has no content yet, so the
        // exit below falls before the decision.
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        clipboard_->owner_exits();
        // Delivers whatever the exit queued while the read is still held, which fixes the order:
        // exit first, decision second.
        QCoreApplication::processEvents();
        clipboard_->release_reads();
        QTRY_VERIFY(decided() > before);
        QTRY_COMPARE(clipboard_->content().value(TEXT), QByteArray("quick copy"));
        QCOMPARE(rows(), 1);
    }

    // A copy that comes after the owner left, before its copy was decided on, is what stays.
    void aNewerCopyWinsOverAnOwnerThatLeft() {
        clipboard_->hold_reads();
        clipboard_->set_content({{TEXT, "left behind"}});
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        clipboard_->owner_exits();
        QCoreApplication::processEvents();
        clipboard_->set_content({{TEXT, "newer copy"}});
        clipboard_->release_reads();
        // Both texts become rows, the first although its owner was gone and its content replaced
        // before the read was released.
        QTRY_COMPARE(rows(), 2);
        settle();
        // Zero writes shows that the newer text is the second program's own copy and was not put
        // there by the keeper.
        QCOMPARE(clipboard_->writes(), 0);
        QCOMPARE(clipboard_->content().value(TEXT), QByteArray("newer copy"));
    }

    // The program asking waits for capture's decision, and only a stored copy is promised.
    void aHandoverIsAnsweredByWhatCaptureDecided() {
        copyAndWait({{TEXT, "stored copy"}});
        QVERIFY(clipboard_->owner_asks_to_keep());
        copyAndWait({{TEXT, "hunter2"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
        QVERIFY(!clipboard_->owner_asks_to_keep());

        clipboard_->hold_reads();
        clipboard_->set_content({{TEXT, "not read yet"}});
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        // Asked from another thread because the call blocks until capture decides, and this thread
        // has to stay free to release the read.
        std::future<bool> answer = std::async(std::launch::async, [this] { return clipboard_->owner_asks_to_keep(); });
        // A timeout is the wanted result: after 200 ms there is still no answer, as the read is
        // held.
        QCOMPARE(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        clipboard_->release_reads();
        QVERIFY(answer.get());
    }

    // At shutdown a waiting handover is answered at once, and nothing is served.
    void stopAnswersAWaitingHandoverAndServesNothing() {
        clipboard_->hold_reads();
        clipboard_->set_content({{TEXT, "at shutdown"}});
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        std::future<bool> answer = std::async(std::launch::async, [this] { return clipboard_->owner_asks_to_keep(); });
        // Gives the other thread time to be waiting inside the call, so that stop() meets a
        // pending request.
        QTest::qWait(50);
        QElapsedTimer stopping;
        stopping.start();
        keeper_->stop();
        // The read is still held, so the refusal comes from stop() and not from a decision by
        // capture.
        QVERIFY(!answer.get());
        QVERIFY(stopping.elapsed() < 1000);
        clipboard_->release_reads();
        // Capture outlives the stopped keeper and still stores the copy. The exit that follows
        // therefore concerns a stored copy, which would be served if the keeper were running.
        QTRY_COMPARE(rows(), 1);
        clipboard_->owner_exits();
        settle();
        QCOMPARE(clipboard_->writes(), 0);
    }
};

}  // namespace test_clipboard_keeper

QUARLO_TEST_GUILESS_MAIN(test_clipboard_keeper::TestClipboardKeeper)
#include "test_clipboard_keeper.moc"
