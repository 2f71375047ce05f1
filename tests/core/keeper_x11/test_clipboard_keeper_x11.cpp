#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_keeper.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/notes/note_clipboard.h"
#include "core/store/database.h"
#include "platform/clipboard_access.h"
#include "platform/clipboard_reader.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_foreground_window.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include <unistd.h>
#include "support/test_suite.h"

namespace test_clipboard_keeper_x11 {

using namespace quarlo;

namespace {

const char COPY_AND_EXIT_ARG[] = "--copy-and-exit";
const char COPY_THEN_CLEAR_ARG[] = "--copy-then-clear";
const QString NOTE = QStringLiteral("note text");

// The helper mode of this binary: a Qt program that copies a text and quits at once, so what
// it copied lives on only through the handover Qt makes to a clipboard manager at exit. With
// the hint it offers what KeePassXC 2.7.4 (itself a Qt program) offered when a password was
// copied, as recorded from it: TARGETS text/plain UTF8_STRING STRING TEXT
// x-kde-passwordManagerHint TARGETS MULTIPLE TIMESTAMP SAVE_TARGETS, the hint's bytes "secret".
int copyAndExit(int argc, char** argv) {
    if (argc < 3)
        return 2;
    QGuiApplication app(argc, argv);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(argv[2]));
    if (argc > 3)
        data->setData(QString::fromLatin1(SECRET_HINT_FORMAT), QByteArray(argv[3]));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 1;
    std::fputs("copied\n", stdout);
    std::fflush(stdout);
    return 0;
}

// The other helper mode: a Qt program that copies a text, clears the clipboard itself when a
// line comes on its standard input (Qt gives the selection up), and exits when that closes.
int copyThenClear(int argc, char** argv) {
    if (argc < 3)
        return 2;
    QGuiApplication app(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(argv[2]));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [clipboard] {
        char bytes[64];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
            QCoreApplication::quit();
            return;
        }
        clipboard->clear();
        std::fputs("cleared\n", stdout);
        std::fflush(stdout);
    });
    std::fputs("copied\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// Waits for a process while the event loop runs, as this program serves the clipboard.
bool finishWhileServing(QProcess& process, int timeout_ms = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return process.state() == QProcess::NotRunning;
}

// What another program pastes: the text (or `target`), or nothing when nobody offers it (a
// cleared clipboard of ours offers an empty text).
std::optional<QByteArray> paste(const QString& target = QStringLiteral("UTF8_STRING")) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    if (!xclip.waitForStarted() || !finishWhileServing(xclip))
        return std::nullopt;
    const QByteArray text = xclip.readAllStandardOutput();
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0 || text.isEmpty())
        return std::nullopt;
    return text;
}

QString managerTargets() {
    QProcess probe;
    probe.start(QStringLiteral("python3"), {QStringLiteral(QUARLO_MANAGER_PROBE), QStringLiteral("ask")});
    if (!probe.waitForStarted() || !finishWhileServing(probe))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

using Before = std::function<void(Database&, ConfigManager&)>;

}  // namespace

// Capture, the store and the keeper as the program assembles them, on the real X11 clipboard
// with real programs copying and exiting.
class TestClipboardKeeperX11 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<FakeForegroundWindow> windows_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<NoteClipboard> notes_;
    std::unique_ptr<ClipboardKeeper> keeper_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::mutex outcomes_mutex_;
    QList<CaptureOutcome> outcomes_;
    std::function<void(const CaptureOutcome&)> keep_;  // guarded by outcomes_mutex_

    int decided() {
        std::lock_guard lock(outcomes_mutex_);
        return int(outcomes_.size());
    }
    bool decidedOn(const QString& content_type) {
        std::lock_guard lock(outcomes_mutex_);
        return std::any_of(outcomes_.cbegin(), outcomes_.cend(),
                           [&](const CaptureOutcome& o) { return o.content_type == content_type; });
    }
    QStringList storedTexts() {
        QStringList texts;
        for (const Record& item : db_->get_all_items())
            texts.append(item.value(record::CONTENT_TEXT).toString());
        return texts;
    }

    void startKeeper() {
        keeper_ = std::make_unique<ClipboardKeeper>(*clipboard_, *db_, *writer_);
        std::lock_guard lock(outcomes_mutex_);
        keep_ = keeper_->capture_callback();
    }
    void endKeeper() {
        {
            std::lock_guard lock(outcomes_mutex_);
            keep_ = {};
        }
        keeper_.reset();
    }
    // A Tk program copying `text` and keeping it until it is ended.
    void startTk(QProcess& tk, const QString& text, const QString& hold = QStringLiteral("60")) {
        QSignalSpy noticed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        tk.start(QStringLiteral("python3"),
                 {QStringLiteral(QUARLO_TK_OWNER), QStringLiteral("--hold"), hold, text});
        QVERIFY(tk.waitForStarted());
        QVERIFY2(tk.waitForReadyRead(10000), tk.readAllStandardError().constData());
        QVERIFY(tk.readLine().startsWith("copied 0 "));
        // Qt sets the selection with the time of the last event it handled: a write of ours
        // must come after it has heard of Tk's.
        QVERIFY(!noticed.isEmpty() || noticed.wait(5000));
    }
    // The clipboard stays empty for longer than a served copy takes to come back.
    void verifyStaysEmpty() {
        QTest::qWait(700);
        QCOMPARE(paste(), std::nullopt);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clipboard_ = create_clipboard_access();
    }
    void cleanupTestCase() {
        clipboard_.reset();
    }
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                    env_->path(QStringLiteral("none.json")));
        db_ = std::make_unique<Database>(env_->path(QStringLiteral("data/data.db")), *settings_, system_clock());
        db_->init_db();
        // Named by a scripted window: what a copy is called is not what this suite is about.
        windows_ = std::make_unique<FakeForegroundWindow>();
        windows_->add_window(7, {QStringLiteral("notes.txt - Mousepad"), 70, {QStringLiteral("mousepad"), QStringLiteral("Mousepad")}});
        windows_->set_process_file_name(70, QStringLiteral("/usr/bin/mousepad"));
        windows_->set_active(7);
        detector_ = std::make_unique<SourceAppDetector>(*windows_);
        guard_ = std::make_unique<SelfCopyGuard>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(QStringLiteral("paths")));
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        notes_ = std::make_unique<NoteClipboard>(*clipboard_, *guard_);
        startKeeper();
        outcomes_.clear();
        monitor_ = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{*db_, *clipboard_, *guard_, *detector_, *settings_, system_clock()});
        monitor_->set_capture_callback([this](const CaptureOutcome& outcome) {
            std::lock_guard lock(outcomes_mutex_);
            if (keep_)
                keep_(outcome);
            outcomes_.append(outcome);
        });
        monitor_->set_native_events_active(true);
        monitor_->start();
    }
    void cleanup() {
        monitor_.reset();
        endKeeper();
        notes_.reset();
        writer_.reset();
        db_.reset();
        env_.reset();
        // The next case starts from an empty clipboard that nobody owns.
        QGuiApplication::clipboard()->clear();
    }

    // The program exits of itself, as a window closed; what it copied is pasted from here on,
    // and it is in the history once.
    void aTkCopyOutlivesItsWindow() {
        QProcess tk;
        startTk(tk, QStringLiteral("copied in Tk"), QStringLiteral("0.5"));
        QVERIFY(finishWhileServing(tk));
        QCOMPARE(tk.exitCode(), 0);
        QTest::qWait(2000);
        QCOMPARE(paste(), std::optional<QByteArray>("copied in Tk"));
        QCOMPARE(storedTexts(), QStringList{QStringLiteral("copied in Tk")});
    }

    // An image program ends: its image is pasted from here on, as the stored image.
    void anImageOutlivesItsOwner() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("shot.png"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(test::pngOf(QSize(40, 30), Qt::darkCyan));
        }
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
        QVERIFY(xclip.waitForStarted());
        QTRY_VERIFY(decidedOn(QStringLiteral("image")));
        QCOMPARE(db_->item_count(), 1);
        xclip.terminate();
        QVERIFY(finishWhileServing(xclip));
        QTRY_VERIFY(paste(QStringLiteral("image/png")).has_value());
        const QImage image = QImage::fromData(*paste(QStringLiteral("image/png")));
        QCOMPARE(image.size(), QSize(40, 30));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::darkCyan));
        QCOMPARE(db_->item_count(), 1);
    }

    void whatMustNotComeBackStaysGone_data() {
        QTest::addColumn<Before>("before");
        QTest::addColumn<Before>("after");
        const Before nothing = [](Database&, ConfigManager&) {};
        QTest::newRow("excluded program") << Before([](Database&, ConfigManager& settings) {
            settings.set(keys::PRIVACY_EXCLUDED_APPS, QStringList{QStringLiteral("mousepad")});
        }) << nothing;
        QTest::newRow("copied while paused")
            << Before([](Database&, ConfigManager& settings) { pause_clipboard(settings, system_clock()); }) << nothing;
        QTest::newRow("row deleted before the owner went") << nothing << Before([](Database& db, ConfigManager&) {
            db.delete_items({*record::id(db.get_all_items().first())});
        });
    }
    void whatMustNotComeBackStaysGone() {
        QFETCH(Before, before);
        QFETCH(Before, after);
        before(*db_, *settings_);
        QProcess tk;
        startTk(tk, QStringLiteral("must not come back"));
        QTRY_VERIFY(decidedOn(QStringLiteral("text")));
        after(*db_, *settings_);
        tk.kill();
        QVERIFY(finishWhileServing(tk));
        verifyStaysEmpty();
    }

    // The Locked Notes put a note over the Tk copy and clear it: the Tk program then exits
    // with nothing of its own on the clipboard, and its stored copy does not return.
    void aCopyTheLockedNotesClearedStaysGone() {
        QProcess tk;
        startTk(tk, QStringLiteral("copied before the note"));
        QTRY_COMPARE(db_->item_count(), 1);
        QVERIFY(notes_->copy_secret(NOTE));
        QCOMPARE(paste(), std::optional<QByteArray>(NOTE.toUtf8()));
        notes_->schedule_clear(NOTE, std::chrono::milliseconds(50));
        QTRY_COMPARE(paste(), std::nullopt);
        tk.kill();
        QVERIFY(finishWhileServing(tk));
        verifyStaysEmpty();
        QCOMPARE(db_->item_count(), 1);
    }

    // A Qt program that copies and quits at once would take its copy with it but for the
    // handover; a secret it hands over is refused and not served.
    void aQtProgramHandsItsCopyOverAsItQuits_data() {
        QTest::addColumn<QByteArray>("hint");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain copy") << QByteArray() << true;
        QTest::newRow("KeePassXC secret") << QByteArray("secret") << false;
    }
    void aQtProgramHandsItsCopyOverAsItQuits() {
        QFETCH(QByteArray, hint);
        QFETCH(bool, kept);
        QTRY_VERIFY(managerTargets().split(QLatin1Char(' ')).contains(QStringLiteral("SAVE_TARGETS")));
        QStringList arguments{QString::fromLatin1(COPY_AND_EXIT_ARG), QStringLiteral("handed over")};
        if (!hint.isEmpty())
            arguments.append(QString::fromLatin1(hint));
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(owner.waitForStarted());
        QVERIFY(finishWhileServing(owner));
        QCOMPARE(owner.exitCode(), 0);
        QCOMPARE(owner.readAllStandardOutput(), QByteArray("copied\n"));
        if (!kept) {
            QTRY_VERIFY(decided() >= 1);
            verifyStaysEmpty();
            QCOMPARE(db_->item_count(), 0);
            return;
        }
        QTRY_COMPARE(paste(), std::optional<QByteArray>("handed over"));
        QCOMPARE(storedTexts(), QStringList{QStringLiteral("handed over")});
    }

    // A program that gives the clipboard up itself has emptied it on purpose, and its
    // exit later changes nothing.
    void aProgramsOwnClearStays() {
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(COPY_THEN_CLEAR_ARG), QStringLiteral("cleared by its program")});
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine(), QByteArray("copied\n"));
        QTRY_COMPARE(storedTexts(), QStringList{QStringLiteral("cleared by its program")});
        owner.write("clear\n");
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine(), QByteArray("cleared\n"));
        verifyStaysEmpty();
        owner.closeWriteChannel();
        QVERIFY(finishWhileServing(owner));
        verifyStaysEmpty();
    }

    // Another manager keeps CLIPBOARD_MANAGER while it runs; it is taken once that one goes.
    void theHandoverIsTakenOnlyWhenNobodyElseManages() {
        endKeeper();
        QTRY_COMPARE(managerTargets(), QStringLiteral("none"));
        QProcess other;
        other.start(QStringLiteral("python3"), {QStringLiteral(QUARLO_MANAGER_PROBE), QStringLiteral("hold")});
        QVERIFY(other.waitForStarted());
        QVERIFY2(other.waitForReadyRead(10000), other.readAllStandardError().constData());
        QCOMPARE(other.readLine().trimmed(), QByteArray("held"));
        startKeeper();
        QTest::qWait(300);
        QVERIFY(!managerTargets().contains(QStringLiteral("SAVE_TARGETS")));
        other.closeWriteChannel();
        QVERIFY(finishWhileServing(other));
        QTRY_VERIFY(managerTargets().split(QLatin1Char(' ')).contains(QStringLiteral("SAVE_TARGETS")));
    }
};

int suite_main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], COPY_AND_EXIT_ARG) == 0)
        return copyAndExit(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], COPY_THEN_CLEAR_ARG) == 0)
        return copyThenClear(argc, argv);
    QApplication app(argc, argv);
    TestClipboardKeeperX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_clipboard_keeper_x11

QUARLO_TEST_RUN(test_clipboard_keeper_x11::suite_main)

#include "test_clipboard_keeper_x11.moc"
