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
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_process_services {

using namespace quarlo;

namespace {

const char LISTEN_AS_NOBODY[] = "--listen-as-nobody";
constexpr uid_t NOBODY = 65534;

// The helper mode of this binary: another local user takes the program's name first and
// keeps it until its input closes.
int listenAsNobody(const char* name) {
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
        return 1;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server.listen(QString::fromUtf8(name)))
        return 1;
    std::puts("listening");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

class TestProcessServices : public QObject {
    Q_OBJECT

private:
    static QString uniqueName() { return QStringLiteral("QuarloTest") + QUuid::createUuid().toString(QUuid::Id128); }

    static void sendRaw(const QString& name, const QByteArray& bytes) {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(1000));
        if (!bytes.isEmpty()) {
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(1000));
        }
        socket.disconnectFromServer();
    }

private Q_SLOTS:
    void secondCopyActivatesTheFirst() {
        const QString name = uniqueName();
        SingleInstanceCoordinator first(name);
        QVERIFY(first.acquire());
        QSignalSpy activated(&first, &SingleInstanceCoordinator::activation_requested);
        SingleInstanceCoordinator second(name);
        QVERIFY(!second.acquire());
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.count(), 1);
        first.close();
        first.close();
        SingleInstanceCoordinator third(name);
        QVERIFY(third.acquire());
    }

    // A copy on its way out says so: a later start waits for it to end, then takes the name,
    // rather than handing "activate" to a copy that is going.
    void aStartWaitsForAQuittingCopyToEnd_data() {
        QTest::addColumn<bool>("marked");
        QTest::newRow("shutdown has begun") << true;
        QTest::newRow("quit was asked") << false;
    }
    void aStartWaitsForAQuittingCopyToEnd() {
        QFETCH(bool, marked);
        const QString name = uniqueName();
        std::atomic<bool> quit_asked{false};
        auto first = std::make_unique<SingleInstanceCoordinator>(name, nullptr, [&] { return quit_asked.load(); });
        QVERIFY(first->acquire());
        QSignalSpy first_activated(first.get(), &SingleInstanceCoordinator::activation_requested);
        if (marked)
            first->mark_quitting();
        else
            quit_asked = true;

        SingleInstanceCoordinator second(name);
        QSignalSpy second_activated(&second, &SingleInstanceCoordinator::activation_requested);
        std::atomic<bool> done{false};
        bool acquired = false;
        std::thread later([&] {
            acquired = second.acquire();
            done = true;
        });
        QTest::qWait(500);
        const bool waited = !done;
        first.reset();
        later.join();
        QVERIFY(waited);
        QVERIFY(acquired);
        QCOMPARE(first_activated.count(), 0);

        SingleInstanceCoordinator third(name);
        QVERIFY(!third.acquire());
        QVERIFY(second_activated.wait(2000));
    }

    // A copy that does not end in time is not waited for without end.
    void aQuittingCopyIsWaitedForAtMostTheGivenTime() {
        const QString name = uniqueName();
        SingleInstanceCoordinator first(name);
        QVERIFY(first.acquire());
        first.mark_quitting();
        SingleInstanceCoordinator second(name);
        QTest::ignoreMessage(QtWarningMsg, "The quitting copy did not end in time, starting without the single-instance name.");
        QElapsedTimer waited;
        waited.start();
        QVERIFY(second.acquire(250, 600));
        QVERIFY(waited.elapsed() >= 600);
        QVERIFY(waited.elapsed() < 5000);
    }

    void onlyAnActivateMessageCounts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("activates");
        QTest::newRow("activate") << QByteArray("activate\n") << true;
        QTest::newRow("inside other bytes") << QByteArray("please activate now") << true;
        QTest::newRow("other bytes") << QByteArray("hello\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void onlyAnActivateMessageCounts() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, activates);
        const QString name = uniqueName();
        SingleInstanceCoordinator owner(name);
        QVERIFY(owner.acquire());
        QSignalSpy activated(&owner, &SingleInstanceCoordinator::activation_requested);
        sendRaw(owner.server_name(), bytes);
        QCOMPARE(activated.wait(500), activates);
    }

    // Anyone may listen on an abstract name: another user who takes it first must not keep
    // this user's program from starting. Its listener is logged and ignored.
    void aListenerOfAnotherUserDoesNotCountAsARunningCopy() {
        if (::geteuid() != 0)
            QSKIP("Listening as another user needs root.");
        SingleInstanceCoordinator ours(uniqueName());
        QProcess foreign;
        foreign.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(LISTEN_AS_NOBODY), ours.server_name()});
        QVERIFY(foreign.waitForStarted());
        QVERIFY(foreign.waitForReadyRead(5000));
        QCOMPARE(foreign.readLine().trimmed(), QByteArray("listening"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Single-instance name is held by another user \\(uid 65534\\)")));
        QVERIFY(ours.acquire());
        foreign.closeWriteChannel();
        QVERIFY(foreign.waitForFinished(5000));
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
        const auto with = [](const QVariant& v) { return QVariantMap{{QStringLiteral("startup_enabled"), v}}; };
        QTest::newRow("installed, fresh") << none << true << false << false << true << true << true;
        QTest::newRow("installed, current entry") << none << true << true << true << true << false << true;
        QTest::newRow("development run") << none << false << false << false << false << false << false;
        QTest::newRow("development run, entry") << none << false << true << false << true << false << false;
        QTest::newRow("development run, on") << with(true) << false << false << false << false << false << false;
        QTest::newRow("development run, off") << with(false) << false << true << true << true << false << false;
        QTest::newRow("on, stale entry") << with(true) << true << true << false << true << true << false;
        QTest::newRow("off, leftover entry") << with(false) << true << true << false << false << true << false;
        QTest::newRow("off, no entry") << with(false) << true << false << false << false << false << false;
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
        QCOMPARE(autostart.writes, 1);
    }

    void failedSettingsWriteLeavesNoEntryBehind() {
        test::TestEnvironment env;
        test::writeFile(env.path(QStringLiteral("blocked")), "a file where the folder should be");
        ConfigManager broken(env.path(QStringLiteral("blocked/config.json")), env.path(QStringLiteral("none.json")));
        FakeAutostart autostart;
        StartupSync sync(autostart, broken);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager write failed")));
        QVERIFY(!sync.set_startup_enabled(true));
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
        QVERIFY(!sync.get_startup_enabled(true));
    }
};

int suite_main(int argc, char** argv) {
    if (argc > 2 && qstrcmp(argv[1], LISTEN_AS_NOBODY) == 0)
        return listenAsNobody(argv[2]);
    QCoreApplication app(argc, argv);
    TestProcessServices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_process_services

QUARLO_TEST_RUN(test_process_services::suite_main)
#include "test_process_services.moc"
