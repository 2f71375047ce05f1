// The Debian package CPack makes from the build tree: its control fields, its files (the
// install layout under /usr, owned by root), no error from lintian, and `dpkg -i` of it into
// a throwaway root, from which the program starts.

#include "installed_program_case.h"

#include "utils/constants.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <memory>

#include "support/test_suite.h"

namespace test_debian_package {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Cuts at the first newline before trimming, so "amd64\n" becomes "amd64". Empty output gives an
// empty string.
QString firstLine(const QByteArray& output) {
    return QString::fromUtf8(output).section(u'\n', 0, 0).trimmed();
}

}  // namespace

// The package is built once in initTestCase and shared by the tests, which depend on package_
// being set. QtTest runs no test function when initTestCase fails. The unpacked layout and the
// throwaway root are made beside the package in out_, so they go away with it.
class TestDebianPackage : public quarlo::test::InstalledProgramCase {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> out_;
    QString package_;

    // With a single name, dpkg-deb prints the bare value without the "Name:" prefix. A failed run
    // gives an empty string, which then fails the check for an expected part.
    QString field(const QString& name) const {
        const ToolResult result = runTool(u"dpkg-deb"_s, {u"--field"_s, package_, name});
        return result.exit_code == 0 ? QString::fromUtf8(result.output).trimmed() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        // QTemporaryDir replaces the XXXXXX with random letters and deletes the folder with all
        // its contents when out_ is destroyed.
        out_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/quarlo-package-XXXXXX"_s);
        QVERIFY(out_->isValid());
        // Packs what the build tree has built; nothing is compiled again.
        const ToolResult pack = runTool(QStringLiteral(QUARLO_CPACK),
                                        {u"-G"_s, u"DEB"_s, u"--config"_s, QStringLiteral(QUARLO_BUILD_TREE "/CPackConfig.cmake"),
                                         u"-B"_s, out_->path()},
                                        300000);
        QVERIFY2(pack.exit_code == 0, pack.output.constData());
        // Only plain files count, so working folders that CPack leaves here are ignored. The names
        // come without their folder, hence filePath below, and first() relies on the count checked
        // before it.
        const QStringList packages = QDir(out_->path()).entryList({u"*.deb"_s}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        package_ = QDir(out_->path()).filePath(packages.first());
    }
    // Runs before each test and each data row, so no row sees the environment of the one before.
    // cleanup follows even when a test has failed or was skipped.
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() { endAll(); }

    void controlFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts");  // each must appear in the field
        // Asked of dpkg, as the value depends on the machine that runs the test.
        const QString architecture = firstLine(runTool(u"dpkg"_s, {u"--print-architecture"_s}).output);
        QTest::newRow("Package") << u"Package"_s << QStringList{u"quarlo-clipboard"_s};
        QTest::newRow("Version") << u"Version"_s << QStringList{QString::fromLatin1(APP_VERSION)};
        QTest::newRow("Architecture") << u"Architecture"_s << QStringList{architecture};
        QTest::newRow("Section") << u"Section"_s << QStringList{u"utils"_s};
        QTest::newRow("Maintainer") << u"Maintainer"_s << QStringList{QString::fromLatin1(CONTACT_EMAIL)};
        // Found by dpkg-shlibdeps in the program's own libraries, with versions.
        QTest::newRow("Depends") << u"Depends"_s
                                 << QStringList{u"libc6 (>="_s, u"libqt6widgets6 (>="_s, u"libqt6svg6"_s,
                                                u"libsqlite3-0"_s, u"libssl3"_s, u"libxtst6"_s, u"libicu72"_s};
        QTest::newRow("Recommends") << u"Recommends"_s << QStringList{u"qt6-image-formats-plugins"_s, u"qt6-translations-l10n"_s,
                                                                      u"fonts-wqy-microhei"_s, u"fonts-lohit-deva"_s};
    }
    void controlFields() {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        // Parts are searched for, not compared with the whole value: "libc6 (>=" accepts whatever
        // minimum version was worked out, as long as there is one.
        const QString value = field(name);
        for (const QString& part : std::as_const(parts))
            QVERIFY2(value.contains(part), qPrintable(name + u": "_s + value));
    }

    // Exactly the install layout, under /usr and owned by root.
    void filesAreTheInstallLayout() {
        const QString layout = out_->filePath(u"layout"_s);
        const ToolResult install = runTool(QStringLiteral(QUARLO_CMAKE),
                                           {u"--install"_s, QStringLiteral(QUARLO_BUILD_TREE), u"--prefix"_s, layout + u"/usr"_s});
        QVERIFY2(install.exit_code == 0, install.output.constData());
        QSet<QString> expected;
        QDirIterator it(layout, QDir::Files, QDirIterator::Subdirectories);
        // Brings the paths into the form dpkg-deb lists: with the layout folder cut off,
        // "<layout>/usr/bin/x" becomes "/usr/bin/x" and then "./usr/bin/x".
        while (it.hasNext())
            expected.insert(u"."_s + it.next().mid(layout.size()));

        const ToolResult listing = runTool(u"dpkg-deb"_s, {u"--contents"_s, package_});
        QCOMPARE(listing.exit_code, 0);
        QSet<QString> files;
        for (const QByteArray& line : listing.output.split('\n')) {
            // "-rw-r--r-- root/root 1234 2026-01-01 00:00 ./usr/bin/x"
            const QStringList columns = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
            // The output ends with a newline, so the last piece of the split is empty and has no
            // columns.
            if (columns.size() < 6)
                continue;
            // Checked before folders are set aside, so they too must belong to root.
            QCOMPARE(columns.at(1), u"root/root"_s);
            QVERIFY2(columns.at(5).startsWith(u"./usr/"_s) || columns.at(5) == u"./"_s, qPrintable(columns.at(5)));
            // Folders are listed with a mode starting with "d". They are left out because the
            // expected set holds files only.
            if (!columns.at(0).startsWith(u'd'))
                files.insert(columns.at(5));
        }
        // Comparing sets catches both a file missing from the package and one the install layout
        // lacks. Two empty sets would also be equal, so the program and its menu entry are then
        // asked for by name.
        QCOMPARE(files, expected);
        QVERIFY(files.contains(u"./usr/bin/quarlo-clipboard"_s));
        QVERIFY(files.contains(u"./usr/share/applications/"_s + QString::fromLatin1(DESKTOP_FILE_NAME) + u".desktop"_s));
    }

    void lintianFindsNoError() {
        // The limit of 0 makes lintian print every occurrence of a tag.
        const ToolResult check = runTool(u"lintian"_s, {u"--tag-display-limit"_s, u"0"_s, package_}, 300000);
        QVERIFY2(check.exit_code == 0, check.output.constData());
        // Error lines start with "E: "; warnings, which start with "W: ", do not fail the test.
        for (const QByteArray& line : check.output.split('\n'))
            QVERIFY2(!line.startsWith("E: "), check.output.constData());
    }

    // dpkg installs into a root of its own that knows the packages of this machine, so the
    // package's dependencies are checked against what is really installed here.
    void installsWithDpkgAndStarts() {
        if (::geteuid() != 0)
            QSKIP("dpkg -i into a throwaway root must run as root, and this test does not");
        const QString root = out_->filePath(u"root"_s);
        const QString admin = root + u"/var/lib/dpkg"_s;
        // With --root, dpkg keeps its database below that root and expects these folders there.
        // Creating them also makes the parent folder that the status copy needs.
        QVERIFY(QDir().mkpath(admin + u"/updates"_s) && QDir().mkpath(admin + u"/info"_s));
        // dpkg records the installation in this copy, so the machine's own package database stays
        // as it was.
        QVERIFY(QFile::copy(u"/var/lib/dpkg/status"_s, admin + u"/status"_s));
        const ToolResult install = runTool(u"dpkg"_s, {u"--root="_s + root, u"--install"_s, package_}, 300000);
        QVERIFY2(install.exit_code == 0, install.output.constData());
        const ToolResult status = runTool(u"dpkg-query"_s, {u"--root="_s + root, u"--show"_s, u"--showformat=${Status}"_s, u"quarlo-clipboard"_s});
        // The format string has no newline, so the output compares without trimming.
        QCOMPARE(QString::fromUtf8(status.output), u"install ok installed"_s);
        const QString program = root + u"/usr/bin/quarlo-clipboard"_s;
        verifyInstalledProgramRuns(program, root + u"/usr/share/applications/"_s +
                                                QString::fromLatin1(DESKTOP_FILE_NAME) + u".desktop"_s);
        // A failed check inside the helper returns only from the helper, so the failure has to be
        // asked for here to stop the test.
        if (QTest::currentTestFailed())
            return;

        // The start-at-login entry is the user's and outlives the package; a desktop skips an
        // entry whose TryExec names no executable program.
        const ToolResult remove = runTool(u"dpkg"_s, {u"--root="_s + root, u"--remove"_s, u"quarlo-clipboard"_s}, 300000);
        QVERIFY2(remove.exit_code == 0, remove.output.constData());
        QVERIFY(!QFileInfo::exists(program));
        const QString try_exec = autostartEntry().value(u"TryExec"_s);
        // Must come before the lookup below: an entry without TryExec would give an empty name,
        // and that finds no program either.
        QCOMPARE(try_exec, program);
        // For an absolute path findExecutable checks just that file and does not search PATH, so a
        // copy installed elsewhere on the machine cannot be found instead.
        QVERIFY(QStandardPaths::findExecutable(try_exec).isEmpty());
    }
};

}  // namespace test_debian_package

QUARLO_TEST_MAIN(test_debian_package::TestDebianPackage)
#include "test_debian_package.moc"
