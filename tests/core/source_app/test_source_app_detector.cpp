#include "core/capture/source_app_detector.h"
#include "platform/foreground_window.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_source_app_detector {

using namespace quarlo;

namespace {

// One scripted foreground window.
class ScriptedWindow : public ForegroundWindow {
public:
    std::optional<WindowId> window = 42;
    std::optional<QString> title;
    std::optional<QString> exe;
    bool process_info = true;

    std::optional<WindowId> active_window() override { return window; }
    std::optional<QString> window_title(WindowId) override { return title; }
    QStringList window_class(WindowId) override { return {}; }
    std::optional<qint64> window_process_id(WindowId) override { return exe ? std::optional<qint64>(7) : std::nullopt; }
    bool process_info_available() override { return process_info; }
    std::optional<QString> process_file_name(qint64) override { return exe; }
    bool is_window(WindowId) override { return true; }
    bool activate(WindowId) override { return true; }
};

}  // namespace

class TestSourceAppDetector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("exe");  // "-" for no process information
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detailsExe");
        QTest::newRow("browser") << "Some page - Google Chrome" << "chrome.exe" << "Google Chrome" << "Some page" << "chrome.exe";
        QTest::newRow("browser on linux") << "Some page - Google Chrome" << "chrome" << "Google Chrome" << "Some page" << "chrome";
        QTest::newRow("browser address title") << "https://www.example.org/a — Mozilla Firefox" << "firefox" << "Firefox" << "example.org" << "firefox";
        QTest::newRow("browser without page") << "Google Chrome" << "chrome.exe" << "Google Chrome" << "Google Chrome" << "chrome.exe";
        QTest::newRow("mapped program") << "notes.txt - Notepad" << "NOTEPAD.EXE" << "Notepad" << "Notepad" << "notepad.exe";
        QTest::newRow("unmapped with title") << "Report - MyTool" << "MyTool.exe" << "MyTool" << "MyTool" << "mytool.exe";
        QTest::newRow("unmapped without title") << "" << "MyTool.exe" << "Mytool" << "Mytool" << "mytool.exe";
        QTest::newRow("blank last part") << "Report - " << "mytool.exe" << "Unknown" << "Mytool" << "mytool.exe";
        QTest::newRow("no process information") << QStringLiteral("a-b — Editor") << "-" << "Editor" << "Editor" << "";
        QTest::newRow("title cut to 40") << QStringLiteral("x - ") + QString(60, QLatin1Char('y')) << "tool" << QString(40, QLatin1Char('y')) << QString(40, QLatin1Char('y')) << "tool";
    }
    void names() {
        QFETCH(QString, title);
        QFETCH(QString, exe);
        QFETCH(QString, details);
        QFETCH(QString, name);
        QFETCH(QString, detailsExe);
        ScriptedWindow window;
        window.title = title;
        if (exe == QStringLiteral("-"))
            window.process_info = false;
        else
            window.exe = exe;
        SourceAppDetector detector(window);
        if (!window.process_info)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("detection by process is disabled")));
        const ActiveAppDetails got = detector.get_active_app_details();
        QCOMPARE(got.source_app, details);
        QCOMPARE(got.window_title, title);
        QCOMPARE(got.exe, detailsExe);
        QCOMPARE(detector.get_active_app_name(), name);
    }

    void noForegroundWindowIsUnknown() {
        ScriptedWindow window;
        window.window.reset();
        SourceAppDetector detector(window);
        const ActiveAppDetails got = detector.get_active_app_details();
        QCOMPARE(got.source_app, QStringLiteral("Unknown"));
        QVERIFY(got.window_title.isEmpty() && got.exe.isEmpty());
        QCOMPARE(detector.get_active_app_name(), QStringLiteral("Unknown"));
    }

    // A copy made while one of our windows (here the reminder card) is in front came from
    // elsewhere: its source is unknown, and the card's title feeds no privacy rule.
    void ownWindowIsNoSource_data() {
        QTest::addColumn<bool>("processInfo");
        QTest::newRow("with process information") << true;
        QTest::newRow("without process information") << false;
    }
    void ownWindowIsNoSource() {
        QFETCH(bool, processInfo);
        ScriptedWindow window;
        window.title = QStringLiteral("Support Quarlo Clipboard");
        window.exe = QStringLiteral("quarlo-clipboard");
        window.process_info = processInfo;
        SourceAppDetector ours(window, 7);
        const ActiveAppDetails got = ours.get_active_app_details();
        QCOMPARE(got.source_app, QStringLiteral("Unknown"));
        QVERIFY(got.window_title.isEmpty() && got.exe.isEmpty());
        QCOMPARE(ours.get_active_app_name(), QStringLiteral("Unknown"));

        SourceAppDetector other(window, 8);
        if (!processInfo)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("detection by process is disabled")));
        QCOMPARE(other.get_active_app_details().window_title, QStringLiteral("Support Quarlo Clipboard"));
    }

    void failedProcessLookupFallsBackToTheTitle() {
        ScriptedWindow window;
        window.title = QStringLiteral("Doc - Writer");
        SourceAppDetector detector(window);
        QCOMPARE(detector.get_active_app_details().source_app, QStringLiteral("Writer"));
    }
};

}  // namespace test_source_app_detector

QUARLO_TEST_GUILESS_MAIN(test_source_app_detector::TestSourceAppDetector)
#include "test_source_app_detector.moc"
