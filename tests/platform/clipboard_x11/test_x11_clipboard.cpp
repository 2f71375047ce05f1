#include "platform/clipboard_access.h"
#include "platform/x11/x11_selection_reader.h"
#include "support/png_bytes.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QThread>
#include <QScopeGuard>
#include <QtTest>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include "support/test_suite.h"

namespace test_x11_clipboard {

using namespace quarlo;

namespace {

// Puts `bytes` on the clipboard from another process, as a user's copy would.
void xclipIn(const QByteArray& target, const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), QString::fromLatin1(target),
                                      QStringLiteral("-i")});
    QVERIFY(p.waitForStarted());
    p.write(bytes);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
}

// Reads the clipboard from another process while our event loop keeps serving it.
QByteArray xclipOut(const QByteArray& target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                      QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QString::fromLatin1(target)});
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return p.readAllStandardOutput();
}

// Everything a reader reports, taken off the interface thread as capture does.
struct ReadResult {
    QStringList formats;
    QHash<QString, QByteArray> data;
};

ReadResult readOffThread(ClipboardAccess& clipboard, const QStringList& formats, bool patient = false) {
    ReadResult result;
    std::unique_ptr<QThread> thread(QThread::create([&clipboard, &result, formats, patient] {
        std::unique_ptr<ClipboardReader> reader = patient ? clipboard.open_patient() : clipboard.open();
        if (!reader)
            return;
        result.formats = reader->formats();
        for (const QString& format : formats) {
            if (std::optional<QByteArray> bytes = reader->data(format, 64 * 1024 * 1024))
                result.data.insert(format, *bytes);
        }
    }));
    thread->start();
    while (!thread->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    return result;
}

// A clipboard owner of the tests' own that behaves as `mode` says, once it owns the clipboard.
std::unique_ptr<QProcess> startSlowOwner(const QString& mode, const QStringList& arguments = {}) {
    auto owner = std::make_unique<QProcess>();
    owner->start(QStringLiteral(QUARLO_SLOW_OWNER), QStringList{mode} + arguments);
    if (!owner->waitForStarted() || !owner->waitForReadyRead(5000) || owner->readLine().trimmed() != "owned")
        return nullptr;
    return owner;
}

// Lines the owner printed so far that read `line`, taking them from its output.
int takeLines(QProcess& owner, const QByteArray& line) {
    int n = 0;
    while (owner.canReadLine())
        n += owner.readLine().trimmed() == line ? 1 : 0;
    return n;
}

void endOwner(std::unique_ptr<QProcess>& owner) {
    if (owner) {
        owner->kill();
        owner->waitForFinished();
    }
    owner.reset();
}

using namespace std::chrono_literals;

}  // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ClipboardAccess> clipboard_;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clipboard_ = create_clipboard_access();
    }

    void foreignCopiesAreNoticedOnceAndReadOffThread_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("UTF8_STRING") << QStringLiteral("text/plain")
                              << QByteArray("héllo\nwörld");
        QTest::newRow("html") << QByteArray("text/html") << QStringLiteral("text/html")
                              << QByteArray("<b>bold</b>");
        QTest::newRow("rtf") << QByteArray("text/rtf") << QStringLiteral("text/rtf")
                             << QByteArray("{\\rtf1 hi}");
        QTest::newRow("file list") << QByteArray("text/uri-list") << QStringLiteral("text/uri-list")
                                   << QByteArray("file:///tmp/a%20b.txt\r\n");
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30, 255));
        QTest::newRow("image") << QByteArray("image/png") << QStringLiteral("image/png")
                               << test::pngOf(image);
        QTest::newRow("large text, incremental") << QByteArray("UTF8_STRING") << QStringLiteral("text/plain")
                                                 << QByteArray(3 * 1024 * 1024, 'x');
    }
    void foreignCopiesAreNoticedOnceAndReadOffThread() {
        QFETCH(QByteArray, target);
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        const quint64 before = clipboard_->sequence_number().value();
        xclipIn(target, bytes);
        QVERIFY(changed.wait(5000));
        QTest::qWait(100);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        const ReadResult read = readOffThread(*clipboard_, {format});
        QVERIFY2(read.formats.contains(format), qPrintable(read.formats.join(QLatin1Char(','))));
        QCOMPARE(read.data.value(format), bytes);
    }

    void ourWritesAreServedToOthersAndCounted() {
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        const quint64 before = clipboard_->sequence_number().value();
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("ours ✓"));
        data->setHtml(QStringLiteral("<i>ours</i>"));
        data->setData(QStringLiteral("text/rtf"), "{\\rtf1 ours}");
        QVERIFY(clipboard_->write(std::move(data)));
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(xclipOut("UTF8_STRING"), QByteArray("ours ✓"));
        QCOMPARE(xclipOut("text/html"), QByteArray("<i>ours</i>"));
        QCOMPARE(xclipOut("text/rtf"), QByteArray("{\\rtf1 ours}"));
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain"), QStringLiteral("text/html")});
        QCOMPARE(read.data.value(QStringLiteral("text/plain")), QByteArray("ours ✓"));
        QCOMPARE(read.data.value(QStringLiteral("text/html")), QByteArray("<i>ours</i>"));
        // The server's notice of our own ownership, handled later, is not a second change: a
        // hotkey paste would take it for a copy made during its delay.
        QTest::qWait(200);
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        QCOMPARE(changed.count(), 1);
    }

    // A copy from one of our own widgets goes through Qt, not through `write`: it is counted,
    // and a read gets that copy, not what we wrote before it.
    void aCopyFromOurOwnWidgetIsReadAsItIs() {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("written by us"));
        QVERIFY(clipboard_->write(std::move(data)));
        const quint64 before = clipboard_->sequence_number().value();
        QGuiApplication::clipboard()->setText(QStringLiteral("copied in a field"));
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain")});
        QCOMPARE(read.data.value(QStringLiteral("text/plain")), QByteArray("copied in a field"));
        QTest::qWait(200);
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
    }

    // An owner that keeps the clipboard and changes what it serves gets no notice from the
    // server: the change is still counted once, soon, and nothing is counted while the
    // content stays, nor once our own write has taken the clipboard over.
    void aKeptOwnersChangeIsCountedOnce() {
        std::unique_ptr<QProcess> owner = startSlowOwner(QStringLiteral("keep"), {QStringLiteral("100")});
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        QTest::qWait(700);
        const quint64 before = clipboard_->sequence_number().value();
        owner->write("next\n");
        int changed = 0;
        QTRY_VERIFY_WITH_TIMEOUT((changed += takeLines(*owner, "changed")) > 0, 5000);
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(clipboard_->sequence_number().value(), before + 1, 3000);
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed())));
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain")});
        QVERIFY2(read.data.value(QStringLiteral("text/plain")).startsWith("kept text 1 "),
                 read.data.value(QStringLiteral("text/plain")).constData());
        QTest::qWait(1500);
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);

        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("ours again"));
        QVERIFY(clipboard_->write(std::move(data)));
        QVERIFY(owner->waitForFinished(5000));
        QTest::qWait(1000);
        QCOMPARE(clipboard_->sequence_number().value(), before + 2);
    }

    // Asking costs the owner a conversion each time: a small text is asked for often, a large
    // one seldom, so keeping a big copy costs next to nothing.
    void aKeptOwnerIsAskedAsOftenAsItsSizeAllows_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("small text") << 100 << 5 << 100;
        QTest::newRow("1 MiB text") << 1024 * 1024 << 1 << 1;
    }
    void aKeptOwnerIsAskedAsOftenAsItsSizeAllows() {
        QFETCH(int, bytes);
        QFETCH(int, least);
        QFETCH(int, most);
        std::unique_ptr<QProcess> owner = startSlowOwner(QStringLiteral("keep"), {QString::number(bytes)});
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        // Asked once, so its copy has been counted.
        int asked = 0;
        QTRY_VERIFY_WITH_TIMEOUT((asked += takeLines(*owner, "asked")) > 0, 5000);
        const quint64 before = clipboard_->sequence_number().value();
        QTest::qWait(3000);
        asked += takeLines(*owner, "asked");
        QVERIFY2(asked >= least && asked <= most, qPrintable(QString::number(asked)));
        QCOMPARE(clipboard_->sequence_number().value(), before);
    }

    void secretHintIsReported() {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("hunter2"));
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QVERIFY(clipboard_->write(std::move(data)));
        bool secret = false;
        std::unique_ptr<QThread> thread(QThread::create([this, &secret] { secret = clipboard_->open()->is_secret(); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QVERIFY(secret);
        QCOMPARE(xclipOut("x-kde-passwordManagerHint"), QByteArray("secret"));
    }

    void ourImageIsOfferedAsPng() {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        auto data = std::make_unique<QMimeData>();
        data->setImageData(image);
        QVERIFY(clipboard_->write(std::move(data)));
        QVERIFY(clipboard_->has_image());
        const QImage back = QImage::fromData(xclipOut("image/png"), "PNG");
        QCOMPARE(back.size(), image.size());
        QCOMPARE(back.pixelColor(3, 3), QColor(Qt::red));
    }

    // However an owner misbehaves, a request ends by its deadline: each answer must come
    // within the answer time-out, and a transfer that goes on for ever is abandoned.
    void slowOwnersCostOneBoundedRequest_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("answers_targets");
        QTest::addColumn<int>("answer_ms");
        QTest::addColumn<int>("deadline_ms");
        QTest::addColumn<QString>("warning");
        // A byte every 900 ms always comes within the answer time-out: only the deadline ends it.
        QTest::newRow("trickles an incremental transfer")
            << QStringLiteral("trickle") << true << 1000 << 2500 << QStringLiteral("^Clipboard transfer abandoned after 2\\d{3} ms with [1-3] bytes received$");
        QTest::newRow("never answers") << QStringLiteral("silent") << false << 300 << 2500
                                       << QStringLiteral("^Clipboard owner did not answer within 3\\d\\d ms$");
        QTest::newRow("never delivers") << QStringLiteral("stall") << true << 300 << 2500
                                        << QStringLiteral("^Clipboard owner stopped sending after 0 bytes: nothing within 300 ms$");
    }
    void slowOwnersCostOneBoundedRequest() {
        QFETCH(QString, mode);
        QFETCH(bool, answers_targets);
        QFETCH(int, answer_ms);
        QFETCH(int, deadline_ms);
        QFETCH(QString, warning);
        const int max_ms = (mode == u"trickle" ? deadline_ms : answer_ms) + 400;
        std::unique_ptr<QProcess> owner = startSlowOwner(mode);
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        X11SelectionReader reader{std::chrono::milliseconds(answer_ms), std::chrono::milliseconds(deadline_ms)};
        QVERIFY(reader.is_connected());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        const std::atomic<bool> cancelled{false};
        QStringList targets;
        QElapsedTimer took;
        took.start();
        const SelectionReply listed = reader.targets(&targets, cancelled);
        QCOMPARE(listed.gave_up, !answers_targets);
        if (answers_targets) {
            QVERIFY2(targets.contains(QStringLiteral("UTF8_STRING")), qPrintable(targets.join(u',')));
            took.restart();
            const SelectionReply text = reader.read(QStringLiteral("UTF8_STRING"), 1024 * 1024, cancelled);
            QVERIFY(text.gave_up);
            QVERIFY(!text.bytes);
        }
        QVERIFY2(took.elapsed() <= max_ms, qPrintable(QString::number(took.elapsed())));
    }

    // A patient request waits for a silent owner its whole time unless the clipboard changes:
    // then the owner has the brief time, counted from the request, and no more.
    void aPatientRequestEndsOnceTheClipboardChanges_data() {
        QTest::addColumn<int>("change_ms");  // -1: nothing changes
        QTest::addColumn<int>("least_ms");
        QTest::addColumn<int>("most_ms");
        QTest::newRow("nothing changes") << -1 << 1500 << 1800;
        QTest::newRow("changed after the brief time") << 800 << 800 << 1000;
        QTest::newRow("changed within the brief time") << 100 << 300 << 500;
    }
    void aPatientRequestEndsOnceTheClipboardChanges() {
        QFETCH(int, change_ms);
        QFETCH(int, least_ms);
        QFETCH(int, most_ms);
        std::unique_ptr<QProcess> owner = startSlowOwner(QStringLiteral("silent"));
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        X11SelectionReader reader(300ms, 2500ms, 1500ms);
        QVERIFY(reader.is_connected());
        if (change_ms < 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Clipboard owner did not answer within 1[5-7]\\d\\d ms$")));
        const std::atomic<bool> cancelled{false};
        QElapsedTimer took;
        took.start();
        std::thread changer([&] {
            if (change_ms < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(change_ms));
            reader.clipboard_changed();
        });
        QStringList targets;
        const SelectionReply listed =
            reader.targets(&targets, cancelled, X11SelectionReader::GiveUps::Logged, X11SelectionReader::Patience::Patient);
        const qint64 ms = took.elapsed();
        changer.join();
        QVERIFY(listed.gave_up);
        QVERIFY2(ms >= least_ms && ms <= most_ms, qPrintable(QString::number(ms)));
    }

    // Another program's copy ends a patient read of a hung owner: the clipboard layer tells
    // its reader of every change.
    void aNewCopyEndsAPatientReadOfAHungOwner() {
        std::unique_ptr<QProcess> owner = startSlowOwner(QStringLiteral("silent"));
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        QTimer::singleShot(1200, [] { xclipIn("UTF8_STRING", "the next copy"); });
        QElapsedTimer took;
        took.start();
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain")}, true);
        QVERIFY(read.formats.isEmpty());
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QTRY_COMPARE(readOffThread(*clipboard_, {QStringLiteral("text/plain")}).data.value(QStringLiteral("text/plain")),
                     QByteArray("the next copy"));
    }

    // A request waiting on an owner that never answers ends as soon as it is cancelled.
    void cancelEndsAWaitingRequestAtOnce() {
        std::unique_ptr<QProcess> owner = startSlowOwner(QStringLiteral("silent"));
        QVERIFY(owner);
        const auto cleanup = qScopeGuard([&] { endOwner(owner); });
        X11SelectionReader reader(10000ms, 20000ms);
        std::atomic<bool> cancelled{false};
        std::atomic<qint64> ended_ms{-1};
        QElapsedTimer since;
        since.start();
        std::thread waiting([&] {
            QStringList targets;
            reader.targets(&targets, cancelled);
            ended_ms = since.elapsed();
        });
        QTest::qWait(300);
        const qint64 cancelled_at = since.elapsed();
        cancelled = true;
        reader.interrupt();
        waiting.join();
        QVERIFY2(ended_ms - cancelled_at < 100, qPrintable(QStringLiteral("%1 ms after the cancel").arg(ended_ms - cancelled_at)));
    }

    // A copy far above the limit is kept just past it and no further; the owner is not left
    // waiting (xclip then answers nobody else), and nothing of the transfer reaches the next
    // request.
    void largeCopiesAreCutJustPastTheLimit() {
        const QByteArray big = QByteArray(20 * 1024 * 1024, 'b') + "end";
        X11SelectionReader reader;
        const std::atomic<bool> cancelled{false};
        // xclip's parent may exit before its child owns the clipboard, and the owner of an
        // earlier test may still be leaving: wait until the copy is offered.
        xclipIn("UTF8_STRING", big);
        QTRY_COMPARE(reader.read(QStringLiteral("UTF8_STRING"), 3, cancelled).bytes.value_or(QByteArray()),
                     QByteArray("bbbb"));
        const qsizetype limit = 15 * 1024 * 1024;
        const SelectionReply cut = reader.read(QStringLiteral("UTF8_STRING"), limit, cancelled);
        QVERIFY(cut.bytes);
        QCOMPARE(cut.bytes->size(), limit + 1);
        QVERIFY(big.startsWith(*cut.bytes));
        QCOMPARE(reader.read(QStringLiteral("UTF8_STRING"), limit, cancelled).bytes.value_or(QByteArray()).size(), limit + 1);
        xclipIn("UTF8_STRING", "next copy");
        QTRY_COMPARE(reader.read(QStringLiteral("UTF8_STRING"), limit, cancelled).bytes.value_or(QByteArray()),
                     QByteArray("next copy"));
    }

    // An owner that takes the selection and never answers costs the reader one time-out and
    // never stalls the interface thread.
    void hungOwnerCostsOneTimeOutNotTheInterface() {
        xcb_connection_t* hung = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(hung));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(hung)).data;
        const xcb_window_t window = xcb_generate_id(hung);
        xcb_create_window(hung, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(hung, xcb_intern_atom(hung, 0, 9, "CLIPBOARD"), nullptr), &std::free);
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        xcb_set_selection_owner(hung, window, atom->atom, XCB_CURRENT_TIME);
        xcb_flush(hung);
        QVERIFY(changed.wait(5000));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain"), QStringLiteral("text/html")});
        const qint64 ms = elapsed.elapsed();
        QVERIFY(read.formats.isEmpty());
        QVERIFY(read.data.isEmpty());
        QVERIFY2(ms < 2500, qPrintable(QString::number(ms)));
        QVERIFY2(ticks > ms / 20 / 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(ms)));
        xcb_disconnect(hung);
    }
};

}  // namespace test_x11_clipboard

QUARLO_TEST_MAIN(test_x11_clipboard::TestX11Clipboard)
#include "test_x11_clipboard.moc"
