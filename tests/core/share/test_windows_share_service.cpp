/*
 * Puts WindowsShareService through every ending these tests can stage, without a real share window
 * or real waiting: a refusal before or at showing, a failed data request, a package event, a
 * time-out and the service's own destruction. Most tests create a fake sheet, hand-fired timers
 * and then the service, call share(), take the session number from sheet.shown() and play the
 * sheet's part with request_data() or raise(). Outcomes are read from what the fake recorded, from
 * whether the session's timer is still alive and from what is left on disk. The event loop timer
 * and the platform's own sheet get a test each at the end.
 */
#include "core/share/share_expiry_timer.h"
#include "core/share/share_prepare_error.h"
#include "core/share/windows_share_service.h"
#include "platform/fake/fake_share_sheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include "support/test_suite.h"

namespace test_windows_share_service {

using namespace quarlo;
using Event = ShareSheet::PackageEvent;

namespace {

// Any non-zero value will do as a window handle; zero is kept for the "no window" row.
constexpr quintptr WINDOW = 0x2a;

// Timers the test fires by hand; each remembers its time-out and whether it was cancelled.
class ManualTimers {
public:
    // Shared between the started list and the Timer the service owns, so a test can still read the
    // time-out and the cancelled flag after the service has dropped its timer.
    struct State {
        std::chrono::milliseconds timeout{};
        std::function<void()> expired;
        // Atomic because aSessionEndsOnce ends sessions on several threads while the main thread
        // reads this flag in fire().
        std::atomic<bool> alive{true};
    };

    // The returned factory keeps a pointer to this object, so the timers must outlive the service.
    // Tests therefore declare ManualTimers before WindowsShareService, which makes the service go
    // first. Appending to the list takes no lock: start shares from one thread only.
    ShareTimerFactory factory() {
        return [this](std::chrono::milliseconds timeout, std::function<void()> expired) {
            auto state = std::make_shared<State>();
            state->timeout = timeout;
            state->expired = std::move(expired);
            started.append(state);
            return std::make_unique<Timer>(state);
        };
    }

    // Acts like a timer that runs out by itself: a cancelled one stays silent. The check and the
    // call are not one step, so a session may end on another thread in between; the callback then
    // arrives late, just as with fireLate().
    void fire(qsizetype index) {
        const std::shared_ptr<State> state = started.at(index);
        if (state->alive)
            state->expired();
    }
    /// A time-out already under way when its session ended elsewhere.
    void fireLate(qsizetype index) { started.at(index)->expired(); }

    // In order of creation, so index 0 belongs to the first share that got as far as starting a
    // timer.
    QList<std::shared_ptr<State>> started;

private:
    // Destroying this object is the cancellation. It only clears the flag and leaves the callback
    // in the state, which is what lets fireLate() call it afterwards.
    struct Timer : ShareExpiryTimer {
        explicit Timer(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Timer() override { state->alive = false; }
        std::shared_ptr<State> state;
    };
};

// A temporary share folder as the item cards make it, with one file inside.
QString makeShareFolder(const QTemporaryDir& dir, const QString& name) {
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    // With a file inside, the folder can't be removed by a plain rmdir, so a test that expects it
    // gone also proves that its contents were deleted.
    QFile file(folder + QStringLiteral("/Quarlo Clipboard Image.png"));
    file.open(QIODevice::WriteOnly);
    file.write("png");
    return folder;
}

// A payload that prepares without trouble, for tests about sessions and folders rather than
// content. The two empty fields are the web link and the file path.
WindowsSharePayload textPayload(const QString& text) {
    return {QStringLiteral("text"), QStringLiteral("Note"), text, {}, {}};
}

}  // namespace

// Qt Test runs a slot once per row of the _data function that shares its name. Rows and tests
// share no state: each builds its own sheet, timers and service, and its own temporary directory
// where it needs files.
class TestWindowsShareService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty error means success, except for the "file" kind. Its failures carry the full path
    // as their message, so prepare() compares with that path, and the error column only has to be
    // non-empty to rule out success.
    void prepare_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");  // empty: prepared
        QTest::addColumn<QString>("kindAfter");
        // Kinds are matched without regard to case, yet a text payload gets its kind back as
        // spelled: "Text" stays "Text". Compare the image row, where "IMAGE" comes back as
        // "image".
        QTest::newRow("text") << "Text"
                              << "hi"
                              << ""
                              << ""
                              << ""
                              << "Text";
        QTest::newRow("link with a url only") << "link"
                                              << ""
                                              << "https://a.example"
                                              << ""
                                              << ""
                                              << "link";
        QTest::newRow("text without text or url") << "text"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "empty_payload"
                                                  << "";
        // The capitals show that the check for an empty payload ignores case too; otherwise this
        // row would end as an unsupported kind.
        QTest::newRow("link without text or url") << "LINK"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "empty_payload"
                                                  << "";
        QTest::newRow("unknown kind") << "video"
                                      << "hi"
                                      << ""
                                      << ""
                                      << "unsupported_payload"
                                      << "";
        // link.png is a symbolic link to real.png, and the prepared path must be that of real.png.
        // The target is an empty file, so preparing an image can't depend on its content.
        QTest::newRow("image through a link") << "IMAGE"
                                              << ""
                                              << ""
                                              << "link.png"
                                              << ""
                                              << "image";
        QTest::newRow("missing file") << "file"
                                      << ""
                                      << ""
                                      << "gone.txt"
                                      << "gone.txt"
                                      << "";
        // The folder does exist, so a check for mere existence would wrongly let this row through.
        QTest::newRow("folder is not a file") << "file"
                                              << ""
                                              << ""
                                              << "folder"
                                              << "folder"
                                              << "";
        // The message expected here is the path itself, which is empty, so the error column can't
        // tell this failure from a success. The extra condition in prepare() does that.
        QTest::newRow("file without a path") << "file"
                                             << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "";
    }
    void prepare() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(QString, kindAfter);
        QTemporaryDir dir;
        QFile real(dir.filePath(QStringLiteral("real.png")));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.close();
        QVERIFY(QFile::link(real.fileName(), dir.filePath(QStringLiteral("link.png"))));
        QDir().mkpath(dir.filePath(QStringLiteral("folder")));
        // An empty name must stay an empty path: joined to the directory it would give the
        // directory itself, and "file without a path" would test something else.
        const QString path = file.isEmpty() ? QString() : dir.filePath(file);
        const WindowsSharePayload payload{kind, QStringLiteral("t"), text, link, path};
        const bool fileKind = kind.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
        try {
            const PreparedSharePayload prepared = WindowsShareService::prepare(payload);
            // Getting here means nothing was thrown, so the row must expect success. The second
            // half catches "file without a path", whose error column is empty although it has to
            // fail.
            QVERIFY(error.isEmpty() && !(fileKind && path.isEmpty()));
            QCOMPARE(prepared.payload.kind, kindAfter);
            QCOMPARE(prepared.payload.text, text);
            QCOMPARE(prepared.payload.web_link, link);
            QCOMPARE(prepared.payload.file_path,
                     path.isEmpty() ? QString() : QFileInfo(real).canonicalFilePath());
        } catch (const SharePrepareError& e) {
            // In this table only the "file" rows fail over the file itself. For "gone.txt" the
            // message is the full path inside the temporary directory, while the other kinds give
            // a code such as "empty_payload".
            QCOMPARE(e.file_not_found(), fileKind);
            QCOMPARE(QString::fromUtf8(e.what()), fileKind ? path : error);
        }
    }

    // The shown column tells how far the share got: 0 when it was refused before the sheet
    // recorded anything, 1 when the sheet was asked and said no.
    void failuresLeaveNoSessionAndDeleteNothing_data() {
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<quintptr>("window");
        QTest::addColumn<QString>("showError");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("shown");
        // Identity is checked before the payload: its missing file is never looked at.
        QTest::newRow("no package identity") << false << "file"
                                             << "gone.png" << WINDOW << ""
                                             << "package_identity_required" << 0;
        // The exception from prepare() holds a path, but the caller of share() gets a plain code
        // instead. Likewise "unsupported_payload" turns into "share_prepare_failed" in the next
        // row.
        QTest::newRow("missing file") << true << "image"
                                      << "gone.png" << WINDOW << ""
                                      << "file_not_found" << 0;
        QTest::newRow("unsupported kind") << true << "video"
                                          << "" << WINDOW << ""
                                          << "share_prepare_failed" << 0;
        QTest::newRow("no window") << true << "text"
                                   << "" << quintptr(0) << ""
                                   << "share_unavailable" << 0;
        // An error of the sheet's own reaches the caller unchanged.
        QTest::newRow("sheet refuses") << true << "text"
                                       << "" << WINDOW << "hresult_0x80070005"
                                       << "hresult_0x80070005" << 1;
    }
    void failuresLeaveNoSessionAndDeleteNothing() {
        QFETCH(bool, identity);
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(quintptr, window);
        QFETCH(QString, showError);
        QFETCH(QString, error);
        QFETCH(int, shown);
        QTemporaryDir dir;
        // This name has the temporary prefix, so an ended session would delete the folder. That it
        // survives shows that a refused share leaves the folder to its caller.
        const QString folder = makeShareFolder(dir, QStringLiteral("quarlo_clipboard_share_f1"));
        FakeShareSheet sheet;
        sheet.set_package_identity(identity);
        if (!showError.isEmpty())
            sheet.set_show_result(ShareResult::failed(showError));
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        const WindowsSharePayload payload{
            kind, {}, QStringLiteral("hi"), {}, file.isEmpty() ? QString() : dir.filePath(file)};

        const ShareResult result = service.share(window, payload, folder);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        QVERIFY(result.method.isEmpty());
        QCOMPARE(sheet.shown().size(), shown);
        QVERIFY(QFileInfo::exists(folder));
        // The list may be empty, as an early refusal needs no timer. One that was started must
        // have been dropped by the time share() returns.
        for (const auto& timer : timers.started)
            QVERIFY(!timer->alive);
        // Once the sheet has seen a session number, that session has to be released even though
        // showing failed, and exactly once.
        if (shown == 1)
            QCOMPARE(sheet.released(), QList<quint64>{sheet.shown().first().session});
    }

    void dataRequestsOfferThePayload_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("fileTypes");
        QTest::newRow("text") << "text"
                              << "Note"
                              << "hello"
                              << "" << false << "";
        QTest::newRow("link with text") << "link"
                                        << "Site"
                                        << "see https://a.example"
                                        << "https://a.example" << false << "";
        // Has no title either, so it also covers the fallback title.
        QTest::newRow("link with a url only") << "link"
                                              << ""
                                              << ""
                                              << "https://a.example" << false << "";
        // The file on disk is called Shot.PNG, so the expected ".png" shows that the offered type
        // is in lower case.
        QTest::newRow("image") << "image"
                               << "Shot"
                               << ""
                               << "" << true << ".png";
    }
    void dataRequestsOfferThePayload() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(bool, withFile);
        QFETCH(QString, fileTypes);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("Shot.PNG"));
        // The unnamed QFile creates the file and closes it again at the end of the statement.
        QFile(image).open(QIODevice::WriteOnly);
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        const ShareResult result = service.share(
            WINDOW, WindowsSharePayload{kind, title, text, link, withFile ? image : QString()});
        QVERIFY(result.ok);
        QCOMPARE(result.method, QStringLiteral("data_transfer_manager"));
        QCOMPARE(sheet.shown().first().window, WINDOW);
        QCOMPARE(timers.started.size(), 1);
        // 600000 ms is ten minutes, the longest an unanswered share keeps its session.
        QCOMPARE(timers.started.first()->timeout, std::chrono::milliseconds(600000));

        // Stands in for the system asking for the content. Up to here the sheet has only been
        // shown; the package is filled during this call.
        const FakeShareSheet::Request request = sheet.request_data(sheet.shown().first().session);
        QVERIFY(!request.failed);
        QCOMPARE(request.title, title.isEmpty() ? QStringLiteral("Quarlo Clipboard") : title);
        QCOMPARE(request.text, text);
        QCOMPARE(request.web_link, link);
        QCOMPARE(request.storage_file, withFile ? QFileInfo(image).canonicalFilePath() : QString());
        QCOMPARE(request.file_types.join(QLatin1Char(' ')), fileTypes);
        // The comparison includes the order in which the events are watched, so reordering them in
        // the service fails here.
        QCOMPARE(request.watched,
                 (QList<Event>{Event::ShareCompleted, Event::ShareCanceled, Event::Destroyed}));
    }

    // The extras of a package may fail without failing the share; its content may not.
    void fillingFailures_data() {
        QTest::addColumn<QString>("failingCall");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failed");
        QTest::newRow("file type refused") << "add_file_type"
                                           << "image"
                                           << "" << false;
        QTest::newRow("events refused") << "watch"
                                        << "text"
                                        << "hi" << false;
        // The text can still be shared without the link, so the refusal is tolerated. The next row
        // refuses the same call with no text to fall back on, and the request fails.
        QTest::newRow("web link refused beside text") << "set_web_link"
                                                      << "link"
                                                      << "hi" << false;
        QTest::newRow("web link refused, nothing else") << "set_web_link"
                                                        << "link"
                                                        << "" << true;
        QTest::newRow("text refused") << "set_text"
                                      << "text"
                                      << "hi" << true;
        QTest::newRow("title refused") << "set_title"
                                       << "text"
                                       << "hi" << true;
        QTest::newRow("file refused") << "set_storage_file"
                                      << "image"
                                      << "" << true;
    }
    void fillingFailures() {
        QFETCH(QString, failingCall);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, failed);
        QTemporaryDir dir;
        // The shared image lies inside the folder to be cleaned up, so deleting the folder too
        // early would take the file from whoever is receiving it.
        const QString folder = makeShareFolder(dir, QStringLiteral("quarlo_clipboard_share_f2"));
        const QString image = folder + QStringLiteral("/Quarlo Clipboard Image.png");
        FakeShareSheet sheet;
        sheet.fail_call(failingCall);
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        const bool file = kind == QLatin1String("image");
        // Succeeds in every row, including those that fail later: the refused calls are only made
        // once the data is requested.
        QVERIFY(service
                    .share(WINDOW,
                           WindowsSharePayload{kind,
                                               {},
                                               text,
                                               QStringLiteral("https://a.example"),
                                               file ? image : QString()},
                           folder)
                    .ok);
        const quint64 session = sheet.shown().first().session;

        const FakeShareSheet::Request request = sheet.request_data(session);
        QCOMPARE(request.failed, failed);
        // A filled request isn't the end of the share. The folder, the timer and the registration
        // must all stay until an ending arrives, whereas a failed request ends all three at once.
        QCOMPARE(QFileInfo::exists(folder), !failed);
        QCOMPARE(!timers.started.first()->alive, failed);
        QCOMPARE(sheet.registered(session), !failed);
        if (failed) {
            QCOMPARE(request.failure_text, QStringLiteral("item_card.messages.share_failed"));
            // The ended session answers nothing more.
            QVERIFY(!sheet.request_data(session).failed);
            // Checked after the second request, so a repeated release would show as a second
            // entry.
            QCOMPARE(sheet.released(), QList<quint64>{session});
        }
    }

    // However many of its endings arrive, from whichever threads, a session ends once.
    void aSessionEndsOnce() {
        QTemporaryDir dir;
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        QList<QString> folders;
        // Twenty sessions give the threads many chances to collide. Each has already served its
        // data, so it is open and waiting for an ending.
        for (int i = 0; i < 20; ++i) {
            folders.append(
                makeShareFolder(dir, QStringLiteral("quarlo_clipboard_share_%1").arg(i)));
            QVERIFY(service.share(WINDOW, textPayload(QStringLiteral("hi")), folders.last()).ok);
            sheet.request_data(sheet.shown().last().session);
        }
        // Holds the threads back until all three exist, so that they start on the same sessions at
        // nearly the same time.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (const Event event : {Event::ShareCompleted, Event::ShareCanceled, Event::Destroyed}) {
            // The event is copied because the loop variable changes with each pass. The rest is
            // captured by reference, which holds because the threads are joined before those
            // locals go away.
            threads.emplace_back([&, event] {
                while (!go) {
                }
                for (const FakeShareSheet::Shown& shown : sheet.shown())
                    sheet.raise(shown.session, event);
            });
        }
        go = true;
        // The main thread competes as a fourth source of endings, going through the sessions in
        // the same order as the others.
        for (qsizetype i = 0; i < timers.started.size(); ++i)
            timers.fire(i);
        for (std::thread& t : threads)
            t.join();
        // By now every session is over, and each callback still runs once more. None may release
        // or delete anything again.
        for (qsizetype i = 0; i < timers.started.size(); ++i)
            timers.fireLate(i);

        // The order of release depends on the threads, hence the sorting; the expected list is in
        // the order shown, with rising numbers. A session released twice makes the list too long,
        // one never released too short.
        QList<quint64> released = sheet.released();
        std::sort(released.begin(), released.end());
        QList<quint64> expected;
        for (const FakeShareSheet::Shown& shown : sheet.shown())
            expected.append(shown.session);
        QCOMPARE(released, expected);
        for (const QString& folder : folders)
            QVERIFY(!QFileInfo::exists(folder));
    }

    void anOpenShareExpiresWithItsFolder() {
        QTemporaryDir dir;
        const QString folder =
            makeShareFolder(dir, QStringLiteral("quarlo_clipboard_editor_share_a"));
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        QVERIFY(service.share(WINDOW, textPayload(QStringLiteral("hi")), folder).ok);
        const quint64 session = sheet.shown().first().session;
        // Serving the data must not count as an ending, which the folder's presence on the next
        // line confirms.
        sheet.request_data(session);
        QVERIFY(QFileInfo::exists(folder));

        timers.fire(0);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(sheet.released(), QList<quint64>{session});
        // False means that nobody handled the event: the session stopped listening when it
        // expired.
        QVERIFY(!sheet.raise(session, Event::ShareCompleted));
        QCOMPARE(sheet.released().size(), 1);
    }

    // Every path lies in a temporary directory, so the location can't be what decides; only the
    // name differs from row to row.
    void cleanUpOnlyTakesTemporaryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("share folder") << "quarlo_clipboard_share_1" << true << true;
        // Single files are cleaned up as well as folders.
        QTest::newRow("temporary image") << "quarlo_clipboard_open_7.png" << false << true;
        QTest::newRow("folder of the user") << "Pictures" << true << false;
        QTest::newRow("file of the user") << "report.pdf" << false << false;
        // The prefix must be followed by something more before a name counts as temporary.
        QTest::newRow("prefix alone") << "quarlo_clipboard_" << true << false;
    }
    void cleanUpOnlyTakesTemporaryNames() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString path = folder ? makeShareFolder(dir, name) : dir.filePath(name);
        if (!folder)
            QFile(path).open(QIODevice::WriteOnly);
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        // The share succeeds whatever the name is. A path that doesn't qualify is simply left in
        // place when the session ends.
        QVERIFY(service.share(WINDOW, textPayload(QStringLiteral("hi")), path).ok);
        timers.fire(0);
        QCOMPARE(QFileInfo::exists(path), !deleted);
    }

    // The link has a temporary name and its target doesn't. Cleaning up has to remove the link
    // itself, since deleting through it would empty a folder that was never temporary.
    void aLinkedFolderGoesAsALink() {
        QTemporaryDir dir;
        const QString target = makeShareFolder(dir, QStringLiteral("kept"));
        const QString link = dir.filePath(QStringLiteral("quarlo_clipboard_share_link"));
        QVERIFY(QFile::link(target, link));
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        QVERIFY(service.share(WINDOW, textPayload(QStringLiteral("hi")), link).ok);
        timers.fire(0);
        // QFileInfo::exists() would follow the link and answer for the target, so the test asks
        // about the link itself.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/Quarlo Clipboard Image.png")));
    }

    void closingTheServiceEndsOpenSessions() {
        QTemporaryDir dir;
        const QString folder = makeShareFolder(dir, QStringLiteral("quarlo_clipboard_share_z"));
        FakeShareSheet sheet;
        ManualTimers timers;
        {
            // The inner block destroys the service while the sheet and the timers live on, so that
            // both can be examined afterwards.
            WindowsShareService service(sheet, timers.factory());
            QVERIFY(service.share(WINDOW, textPayload(QStringLiteral("hi")), folder).ok);
        }
        QVERIFY(!sheet.registered(sheet.shown().first().session));
        QVERIFY(!timers.started.first()->alive);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void sessionNumbersAreNotReused() {
        FakeShareSheet sheet;
        ManualTimers timers;
        WindowsShareService service(sheet, timers.factory());
        // The refused share uses up number 1, so the next one gets 2. An event arriving late for
        // the first can't be mistaken for one of the second.
        sheet.set_show_result(ShareResult::failed(QStringLiteral("share_unavailable")));
        service.share(WINDOW, textPayload(QStringLiteral("a")));
        sheet.set_show_result(ShareResult::shown(QStringLiteral("native_share_bridge")));
        // The method is passed on from the sheet's result and isn't a constant of the service.
        QCOMPARE(service.share(WINDOW, textPayload(QStringLiteral("b"))).method,
                 QStringLiteral("native_share_bridge"));
        QCOMPARE(sheet.shown().at(0).session, quint64(1));
        QCOMPARE(sheet.shown().at(1).session, quint64(2));
    }

    void theEventLoopTimerFiresOnceUnlessDropped() {
        int fired = 0;
        auto kept = start_event_loop_timer(std::chrono::milliseconds(10), [&] { ++fired; });
        // Adding 100 instead of 1 tells the two faults apart: a dropped timer that fires anyway
        // gives 101, a kept one that repeats gives 2.
        auto dropped = start_event_loop_timer(std::chrono::milliseconds(10), [&] { fired += 100; });
        dropped.reset();
        QTRY_COMPARE(fired, 1);
        // Five times the time-out, long enough for a repeat or a stray call to show up.
        QTest::qWait(50);
        QCOMPARE(fired, 1);

        // Dropped from inside its own call, as an expiring session does.
        std::unique_ptr<ShareExpiryTimer> self;
        // The callback refers to self before it is assigned, which works because the timer fires
        // from the event loop, and that only runs in QTRY_COMPARE below. The reset comes last: it
        // may destroy the running callback along with the timer, so nothing captured may be used
        // after it.
        self = start_event_loop_timer(std::chrono::milliseconds(1), [&] {
            ++fired;
            self.reset();
        });
        QTRY_COMPARE(fired, 2);
    }

    void linuxCannotShare() {
        ManualTimers timers;
        // Takes the platform's own sheet instead of the fake. Without a package identity the share
        // stops at its first check, before a timer is started.
        WindowsShareService service(share_sheet(), timers.factory());
        QCOMPARE(service.share(WINDOW, textPayload(QStringLiteral("hi"))).error,
                 QStringLiteral("package_identity_required"));
        QVERIFY(timers.started.isEmpty());
    }
};

}  // namespace test_windows_share_service

// The guiless main is enough, as nothing here opens a window. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QUARLO_TEST_GUILESS_MAIN(test_windows_share_service::TestWindowsShareService)
#include "test_windows_share_service.moc"
