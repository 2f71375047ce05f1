/*
 * Checks that only one copy of the program runs per lock file, and that the start-with-the-session
 * entry agrees with the stored setting. The first group builds several coordinators on the same
 * lock and socket paths, some in threads and some in child processes, and lets them compete. For
 * the children the test binary starts itself with a helper argument, which suite_main handles
 * before any test runs. The second group checks the planning function as a table of cases, then
 * applies plans to a fake autostart and a settings file in a temporary environment.
 */
#include "core/support/single_instance_coordinator.h"
#include "core/support/startup_sync.h"
#include "platform/fake/fake_autostart.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/runtime.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <vector>
#include <cstdio>
#include <thread>
#include <sys/file.h>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_process_services {

using namespace quarlo;

namespace {

// First arguments that switch this binary into a helper mode; the path to use follows as the
// second argument.
const char LISTEN_AS_NOBODY[] = "--listen-as-nobody";
const char HOLD_LOCK[] = "--hold-lock";
// Used as both user and group id. The same number is written out in the warning expected further
// down, so the two must change together.
constexpr uid_t NOBODY = 65534;

// The helper mode of this binary: another local user listens at the program's socket and
// keeps it until its input closes.
int listenAsNobody(const char* name) {
    // The group has to be changed first: once the user id is no longer root, the process may not
    // change its group any more.
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
        return 1;
    QLocalServer server;
    if (!server.listen(QString::fromUtf8(name)))
        return 1;
    std::puts("listening");
    // Standard output is a pipe here and therefore buffered. Without the flush the parent would
    // wait for the line until its timeout.
    std::fflush(stdout);
    char byte = 0;
    // Blocks until the parent closes the pipe, when read returns 0. No event loop runs, so
    // connections to the socket are never served.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

// Another helper mode: a copy that holds the lock and never listens, until it is killed.
int holdLock(const char* path) {
    // The socket name is left empty, so this copy occupies only the lock file given to it.
    SingleInstanceCoordinator copy(QString::fromUtf8(path), QString());
    if (!copy.acquire())
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    char byte = 0;
    // Keeps the process and with it the lock alive. The test ends it by a kill, so the
    // coordinator's destructor does not run and cannot tidy up.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

class TestProcessServices : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString lockFile() const { return dir_->filePath(QStringLiteral("instance.lock")); }
    QString socketFile() const { return dir_->filePath(QStringLiteral("instance")); }
    // Coordinators made here share both paths, so they compete within one process as separate
    // copies would. The optional callable tells the coordinator whether a quit has been asked for.
    std::unique_ptr<SingleInstanceCoordinator> copy(std::function<bool()> quitting = {}) const {
        return std::make_unique<SingleInstanceCoordinator>(lockFile(), socketFile(), nullptr,
                                                           std::move(quitting));
    }

    static void sendRaw(const QString& name, const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(1000));
        // For empty input the test only connects and disconnects. waitForBytesWritten returns
        // false when nothing is pending, so calling it then would fail the check.
        if (!bytes.isEmpty()) {
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(1000));
        }
        socket.disconnectFromServer();
    }

private Q_SLOTS:
    // A new folder for each test and data row, so no lock or socket left by one case can affect
    // the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() { dir_.reset(); }

    void secondCopyActivatesTheFirst() {
        auto first = copy();
        QVERIFY(first->acquire());
        QSignalSpy activated(first.get(), &SingleInstanceCoordinator::activation_requested);
        auto second = copy();
        QVERIFY(!second->acquire());
        // The spy's wait counts only signals emitted while it runs. The first copy therefore
        // handles the message in this event loop, after the second copy's acquire has already
        // returned.
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.count(), 1);
        // Destroying the holder frees the lock. The refused second copy still exists but holds
        // nothing, so the third can start.
        first.reset();
        auto third = copy();
        QVERIFY(third->acquire());
    }

    // A copy on its way out says so: a later start waits for it to end, then takes the lock,
    // rather than handing "activate" to a copy that is going.
    void aStartWaitsForAQuittingCopyToEnd_data() {
        QTest::addColumn<bool>("marked");
        QTest::newRow("shutdown has begun") << true;
        QTest::newRow("quit was asked") << false;
    }
    void aStartWaitsForAQuittingCopyToEnd() {
        QFETCH(bool, marked);
        std::atomic<bool> quit_asked{false};
        auto first = copy([&] { return quit_asked.load(); });
        QVERIFY(first->acquire());
        QSignalSpy first_activated(first.get(), &SingleInstanceCoordinator::activation_requested);
        if (marked)
            first->mark_quitting();
        else
            quit_asked = true;

        auto second = copy();
        QSignalSpy second_activated(second.get(), &SingleInstanceCoordinator::activation_requested);
        std::atomic<bool> done{false};
        bool acquired = false;
        // Runs on its own thread because acquire blocks until the first copy has ended, while the
        // first copy needs this thread's event loop to respond.
        std::thread later([&] {
            acquired = second->acquire();
            done = true;
        });
        QTest::qWait(500);
        const bool waited = !done;
        // The order matters: whether the start was still waiting is noted first, then the holder
        // goes, then the thread is joined. Joining before the reset would wait on a lock this
        // thread still holds.
        first.reset();
        later.join();
        // Checked only after the join, because a failing check returns at once and destroying a
        // thread that is still joinable ends the whole program. The join also makes the plain bool
        // "acquired" readable here.
        QVERIFY(waited);
        QVERIFY(acquired);
        QCOMPARE(first_activated.count(), 0);

        // The second copy took the lock on a thread that has since finished. It must still receive
        // messages on this thread, where the object lives.
        auto third = copy();
        QVERIFY(!third->acquire());
        QVERIFY(second_activated.wait(2000));
    }

    // A copy that holds the lock is never run beside, whether it answers or not: one that is
    // quitting and does not end, one that stopped answering, one whose socket is gone or was
    // taken by another user. The later start ends after the given wait.
    void aCopyHoldingTheLockIsNeverRunBeside_data() {
        QTest::addColumn<QString>("holder");
        QTest::newRow("quitting, does not end") << QStringLiteral("quitting");
        QTest::newRow("stopped answering") << QStringLiteral("closed");
        QTest::newRow("socket removed") << QStringLiteral("removed");
        QTest::newRow("socket taken by another user") << QStringLiteral("foreign");
    }
    void aCopyHoldingTheLockIsNeverRunBeside() {
        QFETCH(QString, holder);
        // The helper can change to another user only when started as root, so this one case is
        // skipped otherwise.
        if (holder == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("Listening as another user needs root.");
        auto first = copy();
        QVERIFY(first->acquire());
        QProcess foreign;
        if (holder == QLatin1String("quitting")) {
            first->mark_quitting();
        } else if (holder == QLatin1String("closed")) {
            // Closing stops the copy from answering but does not give up the lock; the refused
            // start below depends on that.
            first->close();
        } else {
            // Used for both remaining cases. The lock stays with the first copy, and in the
            // foreign case the name becomes free for the helper to listen on.
            QVERIFY(QFile::remove(socketFile()));
        }
        if (holder == QLatin1String("foreign")) {
            // The temporary folder is open to its owner alone, so the helper could not create a
            // socket in it. Qt's permission flags use one hex digit each for owner, user, group
            // and others, so 0x7777 grants everything to all.
            QVERIFY(QFile::setPermissions(dir_->path(), QFileDevice::Permissions(0x7777)));
            foreign.start(QCoreApplication::applicationFilePath(),
                          {QString::fromLatin1(LISTEN_AS_NOBODY), socketFile()});
            QVERIFY(foreign.waitForStarted());
            QVERIFY(foreign.waitForReadyRead(5000));
            // Waiting for this line makes sure the foreign socket exists before the second copy
            // looks for it.
            QCOMPARE(foreign.readLine().trimmed(), QByteArray("listening"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^Single-instance socket is held by another user \\(uid 65534\\)")));
        }
        // Must be registered before the call that logs it. It is a check as well: Qt Test fails
        // the test if the announced message never appears.
        QTest::ignoreMessage(QtWarningMsg,
                             "Another copy holds the single-instance lock and does not answer; this start ends.");
        auto second = copy();
        QElapsedTimer waited;
        waited.start();
        // The second argument is the wait in milliseconds. The start must use all 600 before
        // giving up, while the upper bound of five seconds shows that it does end.
        QVERIFY(!second->acquire(250, 600));
        QVERIFY(waited.elapsed() >= 600);
        QVERIFY(waited.elapsed() < 5000);
        if (holder == QLatin1String("foreign")) {
            // Ends the helper's read loop, so the process exits by itself before the folder is
            // removed.
            foreign.closeWriteChannel();
            QVERIFY(foreign.waitForFinished(5000));
        }
    }

    // The kernel drops the lock of a copy that was killed; what it left at the socket's name
    // is replaced by the next copy, which later starts then reach.
    void aKilledCopyLeavesNothingThatStopsTheNext() {
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(HOLD_LOCK), lockFile()});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        // A plain file at the socket's name stands for the remains of the killed copy, since the
        // helper was given no socket of its own.
        QFile left(socketFile());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QTest::ignoreMessage(QtWarningMsg,
                             "Another copy holds the single-instance lock and does not answer; this start ends.");
        // While the helper lives the start is refused, even though nothing usable answers at the
        // socket's name.
        QVERIFY(!copy()->acquire(250, 300));
        holder.kill();
        // The lock is gone only once the process has really ended, so the next copy must not try
        // before this returns.
        QVERIFY(holder.waitForFinished(5000));

        auto next = copy();
        QVERIFY(next->acquire());
        QSignalSpy activated(next.get(), &SingleInstanceCoordinator::activation_requested);
        // The refused copy is a temporary and is destroyed at the end of this statement. Its
        // message must still arrive, and its end must not disturb the running copy's socket.
        QVERIFY(!copy()->acquire());
        QVERIFY(activated.wait(2000));
    }

    // A lock file of another user (in a folder others can write to) holds nobody off.
    void aLockFileOfAnotherUserIsPassedOver() {
        if (::geteuid() != 0)
            QSKIP("A file of another user needs root.");
        QFile planted(lockFile());
        QVERIFY(planted.open(QIODevice::WriteOnly));
        QCOMPARE(::fchown(planted.handle(), NOBODY, NOBODY), 0);
        // The lock is truly held, through a descriptor that stays open until the test ends. The
        // start succeeds because of the file's owner and not because the lock was free.
        QCOMPARE(::flock(planted.handle(), LOCK_EX | LOCK_NB), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Single-instance lock .* belongs to another user; starting without it\\.$")));
        auto ours = copy();
        QVERIFY(ours->acquire(250, 600));
    }

    // Starts at the same moment: exactly one of them runs.
    void simultaneousStartsRunOneCopy() {
        // All six objects live until the count has been checked. If the winner were destroyed
        // earlier, its lock would be free and a second start could succeed.
        std::vector<std::unique_ptr<SingleInstanceCoordinator>> copies;
        for (int i = 0; i < 6; ++i)
            copies.push_back(copy());
        std::atomic<int> running{0};
        std::vector<std::thread> starts;
        for (auto& c : copies)
            starts.emplace_back([&running, &c] {
                if (c->acquire())
                    ++running;
            });
        for (std::thread& t : starts)
            t.join();
        QCOMPARE(running.load(), 1);
    }

    void onlyAnActivateMessageCounts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("activates");
        QTest::newRow("activate") << QByteArray("activate\n") << true;
        // The word is looked for anywhere in the received bytes, without need of a line end or an
        // exact match.
        QTest::newRow("inside other bytes") << QByteArray("please activate now") << true;
        QTest::newRow("other bytes") << QByteArray("hello\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void onlyAnActivateMessageCounts() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, activates);
        auto owner = copy();
        QVERIFY(owner->acquire());
        QSignalSpy activated(owner.get(), &SingleInstanceCoordinator::activation_requested);
        sendRaw(owner->server_name(), bytes);
        // The cases that expect no signal wait the full half second, since silence can only be
        // shown by letting the time pass.
        QCOMPARE(activated.wait(500), activates);
    }

    void startupPlan_data() {
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<bool>("persist");
        const QVariantMap none;
        // Builds a configuration with just the one setting, in whatever type the case needs. The
        // empty map stands for a setting never stored.
        const auto with = [](const QVariant& v) { return QVariantMap{{QStringLiteral("startup_enabled"), v}}; };
        // In an installed run a missing setting counts as on and is to be stored, whether or not
        // the entry needs writing.
        QTest::newRow("installed, fresh") << none << true << false << false << true << true << true;
        QTest::newRow("installed, current entry") << none << true << true << true << true << false << true;
        QTest::newRow("development run") << none << false << false << false << false << false << false;
        // A development run never writes or stores anything. It reports as enabled whatever entry
        // exists, even against the setting, as the "on" and "off" cases after this show.
        QTest::newRow("development run, entry") << none << false << true << false << true << false << false;
        QTest::newRow("development run, on") << with(true) << false << false << false << false << false << false;
        QTest::newRow("development run, off") << with(false) << false << true << true << true << false << false;
        QTest::newRow("on, stale entry") << with(true) << true << true << false << true << true << false;
        // Apply also covers removal: with the setting off, an entry that is still there has to go.
        // With no entry there is nothing to do, as in the next case.
        QTest::newRow("off, leftover entry") << with(false) << true << true << false << false << true << false;
        QTest::newRow("off, no entry") << with(false) << true << false << false << false << false << false;
        // Text is compared without outer spaces or case, so " YeS " means on. Text that is not
        // recognized, like "enabled" below, means off.
        QTest::newRow("text yes") << with(QStringLiteral(" YeS ")) << true << true << true << true << false << false;
        QTest::newRow("text other") << with(QStringLiteral("enabled")) << true << true << true << false << true << false;
        QTest::newRow("number") << with(0) << true << false << false << false << false << false;
    }
    void startupPlan() {
        QFETCH(QVariantMap, config);
        QFETCH(bool, packaged);
        QFETCH(bool, exists);
        QFETCH(bool, current);
        QFETCH(bool, enabled);
        QFETCH(bool, apply);
        QFETCH(bool, persist);
        const StartupSyncPlan plan = plan_startup_sync(config, packaged, exists, current);
        QCOMPARE(plan.enabled, enabled);
        QCOMPARE(plan.apply_shortcut, apply);
        QCOMPARE(plan.persist_default, persist);
    }

    void installedFirstRunWritesTheEntryAndStoresTheDefault() {
        test::TestEnvironment env;
        ConfigManager store(env.path(QStringLiteral("config.json")), env.path(QStringLiteral("none.json")));
        FakeAutostart autostart;
        StartupSync sync(autostart, store);
        QVERIFY(sync.apply_startup_preference(true));
        QCOMPARE(autostart.entry.value(), startup_shortcut_details());
        QCOMPARE(store.get(QStringLiteral("startup_enabled")).toBool(), true);
        QVERIFY(sync.apply_startup_preference(true));
        // Still one write after two calls: the second finds the entry current and leaves it alone.
        QCOMPARE(autostart.writes, 1);
    }

    void failedSettingsWriteLeavesNoEntryBehind() {
        test::TestEnvironment env;
        test::writeFile(env.path(QStringLiteral("blocked")), "a file where the folder should be");
        // The parent of the settings path is a plain file, so the settings file cannot be created
        // there.
        ConfigManager broken(env.path(QStringLiteral("blocked/config.json")), env.path(QStringLiteral("none.json")));
        FakeAutostart autostart;
        StartupSync sync(autostart, broken);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager write failed")));
        QVERIFY(!sync.set_startup_enabled(true));
        // The entry and the setting have to agree. If the setting cannot be stored, no entry may
        // remain that would start a program whose settings do not say so.
        QVERIFY(!autostart.exists());
    }

    void turningItOffRemovesTheEntry() {
        test::TestEnvironment env;
        ConfigManager store(env.path(QStringLiteral("config.json")), env.path(QStringLiteral("none.json")));
        FakeAutostart autostart;
        autostart.entry = startup_shortcut_details();
        StartupSync sync(autostart, store);
        QVERIFY(sync.set_startup_enabled(false));
        QVERIFY(!autostart.exists());
        QCOMPARE(store.get(QStringLiteral("startup_enabled")).toBool(), false);
        // Asked as an installed run, where the stored setting decides; with nothing stored the
        // answer would be on.
        QVERIFY(!sync.get_startup_enabled(true));
    }
};

int suite_main(int argc, char** argv) {
    // The helper modes come before the application object and Qt Test, which would take the flag
    // for an option of its own. The count is checked so that argv[2] exists.
    if (argc > 2 && qstrcmp(argv[1], LISTEN_AS_NOBODY) == 0)
        return listenAsNobody(argv[2]);
    if (argc > 2 && qstrcmp(argv[1], HOLD_LOCK) == 0)
        return holdLock(argv[2]);
    QCoreApplication app(argc, argv);
    TestProcessServices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_process_services

// The runner has to pass the arguments on unchanged, because the child processes depend on
// suite_main seeing the helper flag first.
QUARLO_TEST_RUN(test_process_services::suite_main)
#include "test_process_services.moc"
