// `cmake --install` into a fresh prefix: the files in the places the desktop looks for them,
// the desktop entry and the AppStream metainfo accepted by the desktop's own validators, and
// the installed copy running from there.

#include "installed_program_case.h"

#include "utils/constants.h"
#include "utils/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "support/test_suite.h"

namespace test_installed_program {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using quarlo::test::readFile;

class TestInstalledProgram : public quarlo::test::InstalledProgramCase {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> prefix_;

    QString installed(const QString& relative) const { return prefix_->filePath(relative); }
    QString desktopFile() const {
        return installed(QStringLiteral("share/applications/") + QString::fromLatin1(DESKTOP_FILE_NAME) +
                         QStringLiteral(".desktop"));
    }

private Q_SLOTS:
    void initTestCase() {
        // Outside the build tree: a program there takes itself for a development build.
        prefix_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarlo-prefix-XXXXXX"));
        QVERIFY(prefix_->isValid());
        const ToolResult install = runTool(QStringLiteral(QUARLO_CMAKE),
                                           {QStringLiteral("--install"), QStringLiteral(QUARLO_BUILD_TREE),
                                            QStringLiteral("--prefix"), prefix_->path()});
        QVERIFY2(install.exit_code == 0, install.output.constData());
    }
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() { endAll(); }

    void filesAreInTheirPlaces_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("icon_size");  // 0: not a fixed-size icon
        const QString id = QString::fromLatin1(DESKTOP_FILE_NAME);
        QTest::newRow("executable") << u"bin/quarlo-clipboard"_s << 0;
        QTest::newRow("locales") << u"share/quarlo-clipboard/locales/de.json"_s << 0;
        QTest::newRow("assets") << u"share/quarlo-clipboard/assets/icon-window.ico"_s << 0;
        QTest::newRow("brand") << u"share/quarlo-clipboard/assets/branding/quarlo-clipboard-manager.svg"_s << 0;
        QTest::newRow("desktop entry") << u"share/applications/%1.desktop"_s.arg(id) << 0;
        QTest::newRow("metainfo") << u"share/metainfo/%1.metainfo.xml"_s.arg(id) << 0;
        QTest::newRow("copyright") << u"share/doc/quarlo-clipboard/copyright"_s << 0;
        QTest::newRow("changelog") << u"share/doc/quarlo-clipboard/changelog.gz"_s << 0;
        QTest::newRow("scalable icon") << u"share/icons/hicolor/scalable/apps/%1.svg"_s.arg(id) << 0;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size) << u"share/icons/hicolor/%1x%1/apps/%2.png"_s.arg(size).arg(id) << size;
    }
    void filesAreInTheirPlaces() {
        QFETCH(QString, path);
        QFETCH(int, icon_size);
        QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(path));
        if (icon_size > 0) {
            const QImage icon(installed(path));
            QCOMPARE(icon.size(), QSize(icon_size, icon_size));
            QVERIFY(icon.hasAlphaChannel());
            // Drawn, not blank: the brand colour fills the middle.
            QVERIFY(qAlpha(icon.pixel(icon_size / 2, icon_size / 2)) == 255);
        }
        if (path.startsWith(QStringLiteral("bin/")))
            QVERIFY(QFileInfo(installed(path)).isExecutable());
    }

    void desktopEntryIsValidAndStartsTheProgram() {
        const ToolResult check = runTool(QStringLiteral("desktop-file-validate"), {desktopFile()});
        QVERIFY2(check.exit_code == 0 && check.output.trimmed().isEmpty(), check.output.constData());
        const QMap<QString, QString> entry = desktopEntry(desktopFile());
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("Utility;"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QString::fromLatin1(DESKTOP_FILE_NAME));
        // A start shows only the tray icon, and a second start ends at once after showing the
        // running copy's panel: no window of its own would ever end a launch notification.
        QCOMPARE(entry.value(QStringLiteral("StartupNotify")), QStringLiteral("false"));
        // The program takes no files: the entry passes none. It names the installed program by
        // its path, as a launcher whose PATH lacks the prefix's bin folder still finds it.
        const QString program = installed(QStringLiteral("bin/quarlo-clipboard"));
        QCOMPARE(entry.value(QStringLiteral("Exec")), program);
        const QString found =
            QStandardPaths::findExecutable(entry.value(QStringLiteral("Exec")), {u"/usr/bin"_s, u"/bin"_s});
        QCOMPARE(found, program);
        QVERIFY(QFileInfo(program).isExecutable());
    }

    // Name and Comment in every language the program ships, as its locale files say them.
    void desktopEntryIsTranslated() {
        const QMap<QString, QString> entry = desktopEntry(desktopFile());
        const QStringList locales = QDir(paths::locale_dir()).entryList({QStringLiteral("*.json")}, QDir::Files);
        QVERIFY(locales.contains(u"en.json"_s) && locales.contains(u"de.json"_s));
        for (const QString& file : locales) {
            const QString code = QFileInfo(file).completeBaseName();
            const QJsonObject texts = QJsonDocument::fromJson(readFile(QDir(paths::locale_dir()).filePath(file)))
                                          .object()
                                          .value(QStringLiteral("desktop_entry"))
                                          .toObject();
            const QString suffix = code == QStringLiteral("en") ? QString() : u"[%1]"_s.arg(code);
            for (const QString& key : {QStringLiteral("Name"), QStringLiteral("Comment")}) {
                const QString expected = texts.value(key.toLower()).toString();
                QVERIFY2(!expected.isEmpty(), qPrintable(file));
                QCOMPARE(entry.value(key + suffix), expected);
            }
        }
        QCOMPARE(entry.value(QStringLiteral("Comment[de]")), QStringLiteral("Offline-Verlauf der Zwischenablage mit Suche"));
    }

    void metainfoIsValid() {
        const QString metainfo =
            installed(u"share/metainfo/%1.metainfo.xml"_s.arg(QString::fromLatin1(DESKTOP_FILE_NAME)));
        const ToolResult check = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(check.exit_code == 0, check.output.constData());
        const QByteArray text = readFile(metainfo);
        const QByteArray launchable = "<launchable type=\"desktop-id\">" + QByteArray(DESKTOP_FILE_NAME) + ".desktop</launchable>";
        QVERIFY(text.contains(launchable));
        const QByteArray release = "<release version=\"" + QByteArray(APP_VERSION) + "\"";
        QVERIFY(text.contains(release));
        QVERIFY(text.contains("<summary xml:lang=\"de\">Offline-Verlauf der Zwischenablage mit Suche</summary>"));
    }

    void installedProgramRunsFromThePrefix() {
        verifyInstalledProgramRuns(installed(QStringLiteral("bin/quarlo-clipboard")), desktopFile());
    }
};

}  // namespace test_installed_program

QUARLO_TEST_MAIN(test_installed_program::TestInstalledProgram)
#include "test_installed_program.moc"
