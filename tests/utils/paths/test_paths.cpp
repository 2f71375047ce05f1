/*
 * Checks where the program keeps its files and how it builds the commands that start it again.
 * User folders follow environment variables, so those tests work inside a TestEnvironment, while
 * the install paths are compared with the source tree. The command tests use the path of the
 * running test program as the expected executable.
 */
#include "support/test_environment.h"
#include "utils/paths.h"
#include "utils/runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include "support/test_suite.h"

namespace test_paths {

using namespace quarlo;

class TestPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roamingRootFallsBackThroughTheEnvironment_data() {
        QTest::addColumn<QString>("appdata");
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("expected");
        // APPDATA wins when it is set, then an absolute XDG_DATA_HOME, then .local/share in the
        // home folder. An empty variable counts as unset.
        QTest::newRow("APPDATA") << QStringLiteral("/r/app") << QStringLiteral("/r/xdg") << QStringLiteral("/r/app");
        QTest::newRow("empty APPDATA") << QString() << QStringLiteral("/r/xdg") << QStringLiteral("/r/xdg");
        QTest::newRow("relative XDG ignored") << QString() << QStringLiteral("rel/xdg") << QStringLiteral("HOME/.local/share");
        QTest::newRow("neither") << QString() << QString() << QStringLiteral("HOME/.local/share");
    }
    void roamingRootFallsBackThroughTheEnvironment() {
        QFETCH(QString, appdata);
        QFETCH(QString, xdgData);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        qputenv("APPDATA", appdata.toUtf8());
        qputenv("XDG_DATA_HOME", xdgData.toUtf8());
        // HOME in the rows is a placeholder. It is filled in here, after the environment is set
        // up, so that it matches the home folder then in force.
        expected.replace(QStringLiteral("HOME"), QDir::homePath());
        QCOMPARE(paths::roaming_root(), expected);
        QCOMPARE(paths::config_file(), expected + QStringLiteral("/Quarlo Clipboard/config.json"));
    }

    void layoutAndFolders() {
        test::TestEnvironment env;
        QCOMPARE(paths::app_dir(), env.appDir());
        QCOMPARE(paths::log_file(), env.appDir() + QStringLiteral("/logs/quarlo_clipboard.log"));
        QCOMPARE(paths::default_db_path(), env.appDir() + QStringLiteral("/data/data.db"));
        paths::ensure_dirs();
        // The second call meets folders that already exist and must not fail.
        paths::ensure_dirs();
        QVERIFY(QFileInfo(paths::data_dir()).isDir());
        QVERIFY(QFileInfo(paths::log_dir()).isDir());
    }

    void ensureDirsReportsFailure() {
        test::TestEnvironment env;
        // A file occupies the path of the application folder, so no folder can be created there
        // and the failure has to surface as an exception.
        test::writeFile(env.path(QStringLiteral("roaming/Quarlo Clipboard")), "a file in the way");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, paths::ensure_dirs());
    }

    void developmentBuildUsesTheSourceTree() {
        QVERIFY(!paths::is_frozen());
        QCOMPARE(paths::install_root(), paths::project_root());
        QCOMPARE(paths::locale_dir(), paths::project_root() + QStringLiteral("/locales"));
        QCOMPARE(paths::brand_dark_svg(),
                 paths::project_root() + QStringLiteral("/assets/branding/quarlo-clipboard-manager-dark.svg"));
        QCOMPARE(paths::install_defaults_path(), paths::project_root() + QStringLiteral("/install_defaults.json"));
    }

    void relaunchAndStartupCommands() {
        // The canonical path has symbolic links resolved, which is the form the commands must use.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        QCOMPARE(relaunch_command(QStringList{QStringLiteral("--show-window")}),
                 (QStringList{exe, QStringLiteral("--show-window")}));
        // An empty list and no list differ: the first starts the program without arguments, the
        // second repeats those of the current process, minus the program name at index 0.
        QCOMPARE(relaunch_command(QStringList{}), QStringList{exe});
        QCOMPARE(relaunch_command(), QStringList{exe} + QCoreApplication::arguments().mid(1));
        const StartupShortcut shortcut = startup_shortcut_details();
        QCOMPARE(shortcut.target, exe);
        QCOMPARE(shortcut.arguments, QStringList{QStringLiteral("--startup")});
        QCOMPARE(shortcut.working_dir, paths::install_root());
    }
};

}  // namespace test_paths

QUARLO_TEST_GUILESS_MAIN(test_paths::TestPaths)
#include "test_paths.moc"
