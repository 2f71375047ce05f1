/*
 * Exercises the Linux side of the desktop integration: Exec quoting and the autostart entry, the
 * private temp and cache folders, starting the program again, showing a file in its folder, and
 * swapping the desktop opener. Most cases build a test environment first and compute their paths
 * from it, then check what lands on disk, down to the permission bits. Where a real desktop or
 * process would be touched, a recorder or a fake takes the request and keeps it for comparison.
 * Environment variables are changed in mid-test to push the code onto its fallback paths.
 */
#include "platform/fake/fake_desktop_opener.h"
#include "platform/fake/fake_process_launcher.h"
#include "platform/x11/desktop_services_opener.h"
#include "platform/x11/desktop_autostart.h"
#include "platform/x11/desktop_entry.h"
#include "platform/x11/xdg_app_paths.h"
#include "support/test_environment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include "support/test_suite.h"

namespace test_linux_services {

using namespace quarlo;

// Stands in for the desktop's handler of file URLs.
class FileUrlRecorder : public QObject {
    Q_OBJECT

public:
    // Qt finds the handler's method by its name, so `open` has to remain a slot taking one QUrl.
    // The registration is global to the process; the destructor takes it back so that Qt holds no
    // pointer to a dead object.
    FileUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // In order of arrival, repeats included.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class TestLinuxServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a command with its exact Exec text, and is checked in both directions.
    void execValueRoundTrips_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringList{QStringLiteral("/usr/bin/quarlo-clipboard"), QStringLiteral("--startup")}
                               << QStringLiteral("/usr/bin/quarlo-clipboard --startup");
        QTest::newRow("spaces") << QStringList{QStringLiteral("/opt/My Apps/quarlo"), QStringLiteral("--startup")}
                                << QStringLiteral("\"/opt/My Apps/quarlo\" --startup");
        // Two layers of escaping add up here. Quoting puts a backslash before `$`, a backtick or a
        // double quote, and the entry's string escaping then doubles that backslash, so `$HOME` is
        // stored with two backslashes before it. The semicolon needs the quotes but no backslash.
        QTest::newRow("shell characters") << QStringList{QStringLiteral("/a/$HOME`x`\"q\""), QStringLiteral("a;b")}
                                          << QStringLiteral("\"/a/\\\\$HOME\\\\`x\\\\`\\\\\"q\\\\\"\" \"a;b\"");
        // One backslash becomes two by quoting and four by string escaping; the C++ literal
        // doubles them again to eight.
        QTest::newRow("backslash") << QStringList{QStringLiteral("/a\\b")}
                                   << QStringLiteral("\"/a\\\\\\\\b\"");
        // A percent sign starts a field code in an Exec line, so a literal one is written twice.
        // It does not call for quotes.
        QTest::newRow("percent") << QStringList{QStringLiteral("/a/100%")} << QStringLiteral("/a/100%%");
        // The empty pair of quotes keeps the argument in place; a bare gap would lose it on the
        // way back. A null and an empty QString compare equal, so the round trip holds.
        QTest::newRow("empty argument") << QStringList{QStringLiteral("/a"), QString()} << QStringLiteral("/a \"\"");
    }
    void execValueRoundTrips() {
        QFETCH(QStringList, command);
        QFETCH(QString, value);
        QCOMPARE(desktop_entry::exec_value(command), value);
        QCOMPARE(desktop_entry::parse_exec_value(value).value(), command);
    }

    // A quote that is opened and not closed gives a result that tests false, not a best guess at
    // the command.
    void malformedExecValueIsRejected() {
        QVERIFY(!desktop_entry::parse_exec_value(QStringLiteral("\"/unclosed --startup")));
    }

    void autostartEntryIsWrittenReadAndCompared() {
        test::TestEnvironment env;
        DesktopAutostart autostart(env.path(QStringLiteral("home/.config/autostart")));
        // The spaces in the path make the entry depend on the Exec quoting as well.
        const StartupShortcut shortcut{QStringLiteral("/opt/Quarlo Clipboard/quarlo-clipboard"),
                                       {QStringLiteral("--startup")},
                                       QStringLiteral("/opt/Quarlo Clipboard")};
        QVERIFY(!autostart.exists());
        QVERIFY(!autostart.is_current(shortcut));
        QVERIFY(autostart.write(shortcut));
        QCOMPARE(autostart.entry_path(), env.path(QStringLiteral("home/.config/autostart/Quarlo Clipboard.desktop")));
        QFile written(autostart.entry_path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Reads the raw file, since `read()` could agree with `write()` about a wrong format. The
        // list compares whole lines, so TryExec must hold the path without quotes, although it
        // contains a space.
        const QList<QByteArray> lines = written.readAll().split('\n');
        QVERIFY(lines.contains("Icon=app.quarlo.clipboard"));
        // Once the program is gone a desktop skips the entry; docks match its windows to it.
        QVERIFY(lines.contains("TryExec=/opt/Quarlo Clipboard/quarlo-clipboard"));
        QVERIFY(lines.contains("StartupWMClass=Quarlo Clipboard"));
        QCOMPARE(autostart.read().value(), shortcut);
        QVERIFY(autostart.is_current(shortcut));
        // A different target alone is enough to make the entry out of date; arguments and folder
        // stay the same.
        StartupShortcut moved = shortcut;
        moved.target = QStringLiteral("/usr/bin/quarlo-clipboard");
        QVERIFY(!autostart.is_current(moved));
        QVERIFY(autostart.remove());
        QVERIFY(!autostart.exists());
        // Removing an entry that is already gone counts as success.
        QVERIFY(autostart.remove());
        // The program's own entry is the one the desktop reads at login.
        QCOMPARE(create_autostart()->entry_path(), autostart.entry_path());
    }

    void privateTempRootIsClosedToOthers() {
        test::TestEnvironment env;
        const QString root = XdgAppPaths().private_temp_root();
        QVERIFY(root.startsWith(env.path(QStringLiteral("runtime"))));
        struct stat st {};
        // `lstat` looks at the entry itself, not at what a link points to. The mask drops the file
        // type bits and keeps the permissions, which must be read, write and search for the owner
        // alone.
        QCOMPARE(::lstat(QFile::encodeName(root).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // Someone else's link in a shared folder must not become our private root.
    void privateTempRootRefusesALinkInItsPlace() {
        test::TestEnvironment env;
        // With no runtime folder the root falls back to the shared temp folder, under a name
        // ending in the user's id: user 1000 gets `quarlo-clipboard-1000`. The link has to sit at
        // exactly that path for the refusal to be tested.
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = QStringLiteral("quarlo-clipboard-") + QString::number(::getuid());
        const QString elsewhere = env.path(QStringLiteral("elsewhere"));
        // The target is a real folder, so the refusal cannot be put down to a dangling link.
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, QDir(QDir::tempPath()).filePath(name)));
        QCOMPARE(XdgAppPaths().private_temp_root(), QString());
    }

    // Restored snapshots can be large: their folder lies on disk under the cache home.
    void privateCacheRootIsOnDiskAndClosedToOthers() {
        test::TestEnvironment env;
        const QString root = XdgAppPaths().private_cache_root();
        QCOMPARE(root, env.path(QStringLiteral("home/.cache/quarlo-clipboard")));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(root).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        // Without XDG_CACHE_HOME: ~/.cache, created when missing.
        qunsetenv("XDG_CACHE_HOME");
        // Nothing has been made under this home yet, so the call has to create `.cache` as well as
        // the program's folder in it.
        qputenv("HOME", QFile::encodeName(env.path(QStringLiteral("other-home"))));
        QCOMPARE(XdgAppPaths().private_cache_root(), env.path(QStringLiteral("other-home/.cache/quarlo-clipboard")));

        // A link in the folder's place is refused, not followed.
        const QString elsewhere = env.path(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        // Only the parent is created; the last part of the path is left free for the link.
        QDir().mkpath(env.path(QStringLiteral("third/.cache")));
        QVERIFY(QFile::link(elsewhere, env.path(QStringLiteral("third/.cache/quarlo-clipboard"))));
        qputenv("HOME", QFile::encodeName(env.path(QStringLiteral("third"))));
        QCOMPARE(XdgAppPaths().private_cache_root(), QString());
    }

    void launchWindowedStartsTheRelaunchCommand() {
        FakeProcessLauncher launcher;
        launch_windowed(launcher, QStringList{QStringLiteral("--show-window")});
        QCOMPARE(launcher.started.size(), 1);
        // The first element is the program to run, which depends on how the test was started, so
        // the comparison begins after it.
        QCOMPARE(launcher.started.first().mid(1), QStringList{QStringLiteral("--show-window")});
        // A launch that fails must surface as an exception, not pass silently.
        launcher.succeed = false;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, launch_windowed(launcher));
    }

    // A file opens the folder that holds it, a folder opens itself, and a missing path opens
    // nothing.
    void withoutAFileManagerServiceTheFolderIsOpened_data() {
        QTest::addColumn<QString>("shown");   // under the test folder
        QTest::addColumn<QString>("opened");  // null: nothing opened
        QTest::newRow("file") << QStringLiteral("docs/report.txt") << QStringLiteral("docs");
        QTest::newRow("folder") << QStringLiteral("docs") << QStringLiteral("docs");
        // The null string matters: the test asks `isNull()`, and an empty but non-null string
        // would mean that the test folder itself is expected.
        QTest::newRow("missing") << QStringLiteral("docs/gone.txt") << QString();
    }
    void withoutAFileManagerServiceTheFolderIsOpened() {
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        // No session bus, so no file manager can be asked.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarlo-test-bus");
        test::TestEnvironment env;
        QDir().mkpath(env.path(QStringLiteral("docs")));
        QFile file(env.path(QStringLiteral("docs/report.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Has to exist before the opener is used, so that the file URL ends up here and no real
        // application starts.
        FileUrlRecorder desktop;
        DesktopServicesOpener opener;
        // The return value must agree with what happened: true exactly in the rows where a folder
        // is expected to open.
        QCOMPARE(opener.show_in_folder(env.path(shown)), !opened.isNull());
        if (opened.isNull())
            QVERIFY(desktop.opened.isEmpty());
        else
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(env.path(opened))});
    }

    // Replacements nest like a stack: the newest one gets the requests, and its destruction brings
    // back the one before, down to the system's opener. Addresses are compared because the
    // question is which object answers, not what it holds.
    void aReplacementStandsInForTheDesktopWhileItLives() {
        DesktopOpener* desktop = &desktop_opener();
        QCOMPARE(desktop, &system_desktop_opener());
        {
            FakeDesktopOpener outer;
            {
                FakeDesktopOpener inner;
                QVERIFY(open_url(QStringLiteral("www.example.com")));
                QCOMPARE(inner.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com"))});
            }
            QCOMPARE(&desktop_opener(), static_cast<DesktopOpener*>(&outer));
            outer.succeed = false;
            QVERIFY(!open_url(QStringLiteral("https://example.com/")));
            // The refused request is still recorded. A count of one also shows that the URL opened
            // in the inner scope did not reach the outer fake.
            QCOMPARE(outer.opened.size(), 1);
        }
        QCOMPARE(&desktop_opener(), desktop);
    }
};

}  // namespace test_linux_services

// The `.moc` include that follows brings in the meta-object code of the Q_OBJECT classes declared
// in this source file.
QUARLO_TEST_GUILESS_MAIN(test_linux_services::TestLinuxServices)
#include "test_linux_services.moc"
