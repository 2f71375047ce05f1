// Showing a file in the desktop's file manager over a private session bus: the FileManager1
// call carries the file URI as an argument, a folder is asked for as a folder, a file manager
// started by the bus on demand is asked too, and an error answer opens the folder instead.
// Run with "--file-manager RECORD" the binary is itself the file manager the bus starts.

#include "platform/x11/desktop_services_opener.h"
#include "support/test_environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include "support/test_suite.h"

namespace test_file_manager_dbus {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Also written as Name= into the service file. The started process must register this same name,
// or the bus does not see the start as completed.
const QString SERVICE = u"org.freedesktop.FileManager1"_s;
const QString PATH = u"/org/freedesktop/FileManager1"_s;

// The file manager's side of the interface; records each call as "method uri".
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList calls;
    bool refuse = false;
    // Runs inside the D-Bus call, so before the normal reply has been sent.
    std::function<void()> after_call;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup_id) { record(u"ShowItems"_s, uris, startup_id); }
    void ShowFolders(const QStringList& uris, const QString& startup_id) { record(u"ShowFolders"_s, uris, startup_id); }

private:
    void record(const QString& method, const QStringList& uris, const QString& startup_id) {
        // A startup id that is not empty adds " id" to the entry. The cases compare entries
        // exactly, so they also check that the id is empty.
        calls.append(method + u' ' + uris.join(u',') + (startup_id.isEmpty() ? QString() : u" id"_s));
        // The call has been recorded by now, so a refused one still counts in calls. An error
        // reply sent from within the call takes the place of the normal one.
        if (refuse)
            sendErrorReply(QDBusError::Failed, u"cannot show it"_s);
        if (after_call)
            after_call();
    }
};

// Stands in for the desktop's handler of file URLs.
class FileUrlRecorder : public QObject {
    Q_OBJECT

public:
    // Qt finds the handler by its name, so open() must stay a slot that takes a QUrl. From here
    // on, file URLs opened through QDesktopServices in this process end up in the list and not on
    // the desktop.
    FileUrlRecorder() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    ~FileUrlRecorder() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// The bus-started file manager: serves one call, writes it to `record`, then ends.
int serve_as_file_manager(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString record = QString::fromLocal8Bit(argv[2]);
    // The bus daemon sets this variable for the services it starts, so the process joins the bus
    // that started it.
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_STARTER_ADDRESS"), u"starter"_s);
    FakeFileManager manager;
    manager.after_call = [&] {
        QFile out(record);
        if (out.open(QIODevice::WriteOnly))
            out.write(manager.calls.join(u'\n').toUtf8());
        // Quitting at once could end the process before the reply to this call is sent; the delay
        // leaves the event loop time for it.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    };
    // The object goes first: as soon as the name is registered the bus delivers the call it was
    // holding, and the object must be there to take it.
    if (!bus.registerObject(PATH, &manager, QDBusConnection::ExportAllSlots) || !bus.registerService(SERVICE))
        return 1;
    // Ends the process after ten seconds if no call arrives, so that it does not linger after a
    // failed case.
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
}

// A session bus of the test's own, whose service folder may start this binary as the file
// manager. Stopped with the object.
class PrivateBus {
public:
    // Each way of failing leaves address_ empty: no daemon found, config not writable, or no
    // address within five seconds. initTestCase() skips the cases on that sign.
    explicit PrivateBus(const QString& folder) : folder_(folder) {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        QDir().mkpath(services());
        const QString config = folder + u"/bus.conf"_s;
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The socket is placed in the test's own folder, and the services subfolder is the only
        // service folder named. The policy lets any client own any name, so the cases can register
        // the file manager's name.
        file.write(u"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   u"\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   u"<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                   u"<servicedir>%2</servicedir><policy context=\"default\">"
                   u"<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   u"<allow own=\"*\"/></policy></busconfig>\n"_s.arg(folder, services())
                       .toUtf8());
        file.close();
        // With --nofork the daemon stays the direct child of process_, so the destructor's kill
        // reaches it. It prints its address to standard output, which is read below as one line.
        process_.start(daemon, {u"--config-file="_s + config, u"--print-address=1"_s, u"--nofork"_s});
        if (process_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    const QString& address() const { return address_; }
    QString services() const { return folder_ + u"/services"_s; }

private:
    QString folder_;
    QProcess process_;
    QString address_;
};

}  // namespace

class TestFileManagerDbus : public QObject {
    Q_OBJECT

private:
    // Declared before bus_ and so destroyed after it: the folder holds the daemon's socket, config
    // and service files.
    QTemporaryDir bus_folder_;
    std::unique_ptr<PrivateBus> bus_;
    test::TestEnvironment env_;

    // Creates missing parent folders too, so a file under docs also provides the docs folder
    // itself. An existing file is overwritten.
    QString make_file(const QString& relative) {
        const QString path = env_.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        bus_ = std::make_unique<PrivateBus>(bus_folder_.path());
        if (bus_->address().isEmpty())
            QSKIP("no dbus-daemon on this machine");
        // Before the first use of the session bus, which reads the address once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 qPrintable(QDBusConnection::sessionBus().lastError().message()));
    }

    void cleanupTestCase() {
        bus_.reset();
    }

    void runningFileManagerIsAsked_data() {
        QTest::addColumn<QString>("shown");  // under the test folder
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("uri");  // after the test folder's URI
        QTest::newRow("file") << u"docs/report #1.txt"_s << u"ShowItems"_s << u"/docs/report%20%231.txt"_s;
        QTest::newRow("folder") << u"docs"_s << u"ShowFolders"_s << u"/docs"_s;
    }
    void runningFileManagerIsAsked() {
        QFETCH(QString, shown);
        QFETCH(QString, method);
        QFETCH(QString, uri);
        // Needed by the "folder" row as well, since it creates docs.
        make_file(u"docs/report #1.txt"_s);
        // A connection of its own makes the fake a separate peer, so the call really crosses the
        // bus. The fake lives in this thread, and its slot runs only while the event loop turns,
        // as it does in the QTRY macros.
        QDBusConnection manager_bus = QDBusConnection::connectToBus(bus_->address(), u"manager"_s);
        FakeFileManager manager;
        QVERIFY(manager_bus.registerObject(PATH, &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(manager_bus.registerService(SERVICE));
        FileUrlRecorder desktop;
        DesktopServicesOpener opener;
        QVERIFY(opener.show_in_folder(env_.path(shown)));
        QTRY_COMPARE(manager.calls, QStringList{method + u' ' + QUrl::fromLocalFile(env_.root()).toString() + uri});
        // Opening the folder as a fallback could only follow the answer, so some time passes
        // before the list is checked to be empty.
        QTest::qWait(50);
        QVERIFY(desktop.opened.isEmpty());
        // Frees the name for the cases that follow; fileManagerStartedByTheBus() requires that
        // nobody owns it.
        manager_bus.unregisterService(SERVICE);
        QDBusConnection::disconnectFromBus(u"manager"_s);
    }

    void refusalOpensTheFolder() {
        const QString file = make_file(u"docs/a.txt"_s);
        QDBusConnection manager_bus = QDBusConnection::connectToBus(bus_->address(), u"refusing"_s);
        FakeFileManager manager;
        manager.refuse = true;
        QVERIFY(manager_bus.registerObject(PATH, &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(manager_bus.registerService(SERVICE));
        FileUrlRecorder desktop;
        DesktopServicesOpener opener;
        // True even though the refusal comes later: the result does not tell what the file manager
        // answered.
        QVERIFY(opener.show_in_folder(file));
        // The fallback opens the folder that contains the file, not the file itself, which could
        // start some other program.
        QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(env_.path(u"docs"_s))});
        // One call only: after the refusal the file manager is not asked again, for instance
        // through ShowFolders.
        QCOMPARE(manager.calls.size(), 1);
        manager_bus.unregisterService(SERVICE);
        QDBusConnection::disconnectFromBus(u"refusing"_s);
    }

    // Last: from here on the bus can start this binary as the file manager.
    void fileManagerStartedByTheBus() {
        // With an owner still registered the bus would pass the call to it and start nothing.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(SERVICE).value());
        const QString record = env_.path(u"started.txt"_s);
        QFile service(bus_->services() + u"/org.freedesktop.FileManager1.service"_s);
        QVERIFY(service.open(QIODevice::WriteOnly));
        // Exec gives the binary exactly the two arguments that suite_main() looks for, the second
        // being the path of the record.
        service.write(u"[D-BUS Service]\nName=%1\nExec=%2 --file-manager %3\n"_s
                          .arg(SERVICE, QCoreApplication::applicationFilePath(), record)
                          .toUtf8());
        service.close();
        // The service file was added while the daemon was already running, so the daemon is told
        // to read its service folder again.
        QDBusConnection::sessionBus().interface()->call(u"ReloadConfig"_s);
        const QString file = make_file(u"docs/b.txt"_s);
        FileUrlRecorder desktop;
        DesktopServicesOpener opener;
        QVERIFY(opener.show_in_folder(file));
        // Opening the record creates it empty before the text is written, so its existence alone
        // is not enough. The longer limit allows for starting a whole process.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && QFileInfo(record).size() > 0, 10000);
        QFile in(record);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readAll()), u"ShowItems "_s + QUrl::fromLocalFile(file).toString());
        QVERIFY(desktop.opened.isEmpty());
    }
};

// The mode is chosen before any test object exists, so the process started by the bus never runs
// the cases and does not start a bus of its own. With the program name, the two arguments make
// argc 3.
int suite_main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--file-manager") == 0)
        return serve_as_file_manager(argc, argv);
    QCoreApplication app(argc, argv);
    TestFileManagerDbus test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_file_manager_dbus

QUARLO_TEST_RUN(test_file_manager_dbus::suite_main)

#include "test_file_manager_dbus.moc"
