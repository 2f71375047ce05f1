/*
 * Checks which program, window title and program file SourceAppDetector reports as the source of a
 * copy. The first tests use ScriptedWindow, which reports no clipboard owner, so the answer rests
 * on the foreground window. Later ones use FakeForegroundWindow, where the window owning the
 * clipboard, the window naming its program and the window in front can belong to different
 * processes. Window data is filled in first; then a detector is built on it, in some tests with
 * the process id that counts as its own, and queried. The exclusion test passes the detector's
 * answer on to should_store_clip().
 */
#include "core/capture/source_app_detector.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/foreground_window.h"
#include "utils/privacy_rules.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_source_app_detector {

using namespace quarlo;

namespace {

// One scripted foreground window.
class ScriptedWindow : public ForegroundWindow {
public:
    // The value 42 is arbitrary: the overrides below ignore the id they are given. What matters is
    // whether it is set, and resetting it means no window is in front.
    std::optional<WindowId> window = 42;
    std::optional<QString> title;
    std::optional<QString> exe;
    // Independent of exe. A test can switch process information off and still have
    // window_process_id() answer, which ownWindowIsNoSource relies on.
    bool process_info = true;

    std::optional<WindowId> active_window() override { return window; }
    std::optional<QString> window_title(WindowId) override { return title; }
    QStringList window_class(WindowId) override { return {}; }
    // A set exe makes the window belong to process 7; without one the process lookup fails. Tests
    // that need the window to be the detector's own therefore pass 7 as the detector's process id,
    // and 8 for a foreign one.
    std::optional<qint64> window_process_id(WindowId) override { return exe ? std::optional<qint64>(7) : std::nullopt; }
    bool process_info_available() override { return process_info; }
    std::optional<QString> process_file_name(qint64) override { return exe; }
    // Nobody owns the clipboard: the foreground window is all there is to go by.
    std::optional<WindowId> clipboard_owner() override { return std::nullopt; }
    std::optional<qint64> client_process_id(WindowId) override { return std::nullopt; }
    std::optional<WindowId> program_window(WindowId) override { return std::nullopt; }
    bool is_window(WindowId) override { return true; }
    bool activate(WindowId) override { return true; }
};

// WM_CLASS: the instance name, then the class name.
QStringList classOf(const char* instance, const char* name) {
    // The order matters, as the two strings are told apart by position alone: classOf("xterm",
    // "XTerm") gives the instance at 0 and the class at 1.
    return {QString::fromUtf8(instance), QString::fromUtf8(name)};
}

}  // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data", so a new column
// needs a matching QFETCH in its partner.
class TestSourceAppDetector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        // The two expected names come from different calls: details is source_app from
        // get_active_app_details(), name is the result of get_active_app_name(). For a browser
        // they differ: the first is the browser, the second the page.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("exe");  // "-" for no process information
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detailsExe");
        QTest::newRow("browser") << "Some page - Google Chrome" << "chrome.exe" << "Google Chrome" << "Some page" << "chrome.exe";
        QTest::newRow("browser on linux") << "Some page - Google Chrome" << "chrome" << "Google Chrome" << "Some page" << "chrome";
        QTest::newRow("browser address title") << "https://www.example.org/a — Mozilla Firefox" << "firefox" << "Firefox" << "example.org" << "firefox";
        // With no page part in the title, the browser's own name serves for both results.
        QTest::newRow("browser without page") << "Google Chrome" << "chrome.exe" << "Google Chrome" << "Google Chrome" << "chrome.exe";
        // The program file is reported in lower case, so NOTEPAD.EXE comes back as notepad.exe.
        QTest::newRow("mapped program") << "notes.txt - Notepad" << "NOTEPAD.EXE" << "Notepad" << "Notepad" << "notepad.exe";
        QTest::newRow("unmapped with title") << "Report - MyTool" << "MyTool.exe" << "MyTool" << "MyTool" << "mytool.exe";
        // With an empty title the name is made from the program file: the extension goes, and the
        // rest is written with one leading capital, hence "Mytool" and not "MyTool" as in the row
        // above.
        QTest::newRow("unmapped without title") << "" << "MyTool.exe" << "Mytool" << "Mytool" << "mytool.exe";
        // The separator is there but nothing follows it. The two calls part here: source_app
        // becomes "Unknown", while get_active_app_name() falls back to the program file.
        QTest::newRow("blank last part") << "Report - " << "mytool.exe" << "Unknown" << "Mytool" << "mytool.exe";
        // The hyphen in "a-b" has no spaces around it and does not split the title; the spaced
        // dash before "Editor" does. The reported program file is empty.
        QTest::newRow("no process information") << QStringLiteral("a-b — Editor") << "-" << "Editor" << "Editor" << "";
        // The part after the separator has 60 letters and both names keep the first 40. The title
        // itself is still expected in full, as names() compares window_title with the unshortened
        // input.
        QTest::newRow("title cut to 40") << QStringLiteral("x - ") + QString(60, QLatin1Char('y')) << "tool.exe" << QString(40, QLatin1Char('y')) << QString(40, QLatin1Char('y')) << "tool.exe";
        // Program files of this system: a title names the program only when nothing else does.
        QTest::newRow("unknown program file") << "Report - MyTool" << "mytool" << "Mytool" << "MyTool" << "mytool";
        QTest::newRow("firefox esr") << QStringLiteral("Example Domain — Mozilla Firefox") << "firefox-esr" << "Firefox" << "Example Domain" << "firefox-esr";
        QTest::newRow("chromium") << "Example Domain - Chromium" << "chromium" << "Chromium" << "Example Domain" << "chromium";
        // The title "src" is a folder and has no separator, so the name has to come from the
        // program file, in its own spelling.
        QTest::newRow("pcmanfm") << "src" << "pcmanfm" << "PCManFM" << "PCManFM" << "pcmanfm";
    }
    void names() {
        QFETCH(QString, title);
        QFETCH(QString, exe);
        QFETCH(QString, details);
        QFETCH(QString, name);
        QFETCH(QString, detailsExe);
        ScriptedWindow window;
        window.title = title;
        // For "-" the exe also stays unset, so the window has no process id either and the title
        // is the one source left.
        if (exe == QStringLiteral("-"))
            window.process_info = false;
        else
            window.exe = exe;
        // The window is scripted before the detector is built, so the detector cannot see a
        // half-filled window whenever it reads it.
        SourceAppDetector detector(window);
        if (!window.process_info)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("detection by process is disabled")));
        // The expected warning has to be registered before this call. Qt Test also fails the row
        // if a registered message does not appear, so the registration doubles as a check that the
        // warning is given.
        const ActiveAppDetails got = detector.get_active_app_details();
        QCOMPARE(got.source_app, details);
        QCOMPARE(got.window_title, title);
        QCOMPARE(got.exe, detailsExe);
        QCOMPARE(detector.get_active_app_name(), name);
    }

    void noForegroundWindowIsUnknown() {
        ScriptedWindow window;
        // Without a window the detector must still return a usable result: the name "Unknown" with
        // empty title and program file.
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
        // Both rows are needed because a window must be recognised as the detector's own even when
        // process information is reported as unavailable.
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
        // 7 is the process id ScriptedWindow reports once exe is set, so this detector sees the
        // front window as its own. Title and program file must be empty too, not just the name.
        SourceAppDetector ours(window, 7);
        const ActiveAppDetails got = ours.get_active_app_details();
        QCOMPARE(got.source_app, QStringLiteral("Unknown"));
        QVERIFY(got.window_title.isEmpty() && got.exe.isEmpty());
        QCOMPARE(ours.get_active_app_name(), QStringLiteral("Unknown"));

        // The same window seen from process 8 is an ordinary foreign window, and its title is
        // reported. This shows that the process id decides above, not the title or the program
        // file.
        SourceAppDetector other(window, 8);
        if (!processInfo)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("detection by process is disabled")));
        QCOMPARE(other.get_active_app_details().window_title, QStringLiteral("Support Quarlo Clipboard"));
    }

    void failedProcessLookupFallsBackToTheTitle() {
        ScriptedWindow window;
        // exe stays unset while process_info stays true: process information is on offer, but the
        // lookup for this window fails. The last part of the title, "Writer", then names the
        // program.
        window.title = QStringLiteral("Doc - Writer");
        SourceAppDetector detector(window);
        QCOMPARE(detector.get_active_app_details().source_app, QStringLiteral("Writer"));
    }

    // The owner of the clipboard names the copy. Rows as measured under Xvfb with jwm on
    // Debian 12: the window that owns the clipboard, the window naming its program, with its
    // WM_CLASS, and the target of /proc/PID/exe of the owner's client (XRes).
    void theClipboardOwnerNamesTheCopy_data() {
        // Each row describes three windows that the test slot builds: the owner, the window
        // carrying the program's class, and the one in front. frontIsOwners says whether the front
        // window shares the owner's process.
        QTest::addColumn<QStringList>("programClass");  // empty: no window names the program
        QTest::addColumn<QString>("exe");  // empty: the server tells no process; "ended": one gone
        QTest::addColumn<QString>("frontTitle");
        QTest::addColumn<QStringList>("frontClass");
        QTest::addColumn<bool>("frontIsOwners");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        const QString firefox = QStringLiteral("Example Domain — Mozilla Firefox");
        // Firefox's front window has the instance name "Navigator", which says nothing of the
        // program; the class name after it does.
        const QStringList navigator{QStringLiteral("Navigator"), QStringLiteral("firefox-esr")};
        // A hidden window whose client leader is "pcmanfm", "Pcmanfm"; the folder window in front.
        QTest::newRow("pcmanfm") << classOf("pcmanfm", "Pcmanfm") << "/usr/bin/pcmanfm" << "src"
                                 << classOf("pcmanfm", "Pcmanfm") << true << "PCManFM" << "src";
        // The terminal's text window inside its top-level window.
        QTest::newRow("xterm titled notes") << classOf("xterm", "XTerm") << "/usr/bin/xterm" << "notes"
                                            << classOf("xterm", "XTerm") << true << "XTerm" << "notes";
        QTest::newRow("firefox esr") << classOf("firefox-esr", "Firefox-esr")
                                     << "/usr/lib/firefox-esr/firefox-esr" << firefox << navigator << true
                                     << "Firefox" << firefox;
        // Its owner, "Chromium clipboard", carries no class and no leader.
        QTest::newRow("chromium") << QStringList() << "/usr/lib/chromium/chromium" << "Example Domain - Chromium"
                                  << classOf("chromium (/tmp/cap-source-probe/chr)", "Chromium") << true
                                  << "Chromium" << "Example Domain - Chromium";
        // Tk owns it with a bare 1x1 window; the class is on its managed window.
        QTest::newRow("idle under python") << classOf("idle", "Idle") << "/usr/bin/python3.11" << "notes.py - IDLE"
                                           << classOf("idle", "Idle") << true << "IDLE" << "notes.py - IDLE";
        // A copy made in the background is not the front window's: xclip kept in the
        // foreground ("-quiet"), and xclip as it usually runs, whose connecting parent exits.
        QTest::newRow("xclip behind firefox") << QStringList() << "/usr/bin/xclip" << firefox << navigator << false
                                              << "Xclip" << "";
        // The owner's process is known by number but has no program file any more. The answer must
        // be "Unknown", without borrowing Firefox from the window in front.
        QTest::newRow("forked xclip behind firefox") << QStringList() << "ended" << firefox << navigator << false
                                                     << "Unknown" << "";
        // No process is told for the owner, but its program window has a class, and that is enough
        // to name it. The title stays empty because the front window belongs to another process.
        QTest::newRow("client of another machine") << classOf("xterm", "XTerm") << "" << firefox << navigator
                                                   << false << "XTerm" << "";
        // The expected source is spelled as in the class name, "Gnome-calculator".
        QTest::newRow("unknown program by its class") << classOf("gnome-calculator", "Gnome-calculator")
                                                      << "/usr/bin/gnome-calculator" << "Calculator"
                                                      << classOf("gnome-calculator", "Gnome-calculator") << true
                                                      << "Gnome-calculator" << "Calculator";
        // Neither a process nor a class is known for the owner here. This differs from the "ended"
        // row, where a process id is known: there the front window is not used, here it is.
        QTest::newRow("untold owner leaves it to the front window") << QStringList() << "" << firefox << navigator
                                                                   << false << "Firefox" << firefox;
    }
    void theClipboardOwnerNamesTheCopy() {
        QFETCH(QStringList, programClass);
        QFETCH(QString, exe);
        QFETCH(QString, frontTitle);
        QFETCH(QStringList, frontClass);
        QFETCH(bool, frontIsOwners);
        QFETCH(QString, source);
        QFETCH(QString, title);
        FakeForegroundWindow windows;
        // Taken before "ended" is cleared below. An empty exe gives owner process 0, while "ended"
        // keeps 300 and later gets no file name; swapping the two steps would make the rows alike.
        const qint64 owner_pid = exe.isEmpty() ? 0 : 300;
        // "ended": the server names a process that is gone.
        if (exe == QStringLiteral("ended"))
            exe.clear();
        // Sharing the owner's process id is what ties the front window to the copy, and with it
        // the front title: 300 and 300 in the "pcmanfm" row, 300 and 400 in "xclip behind
        // firefox".
        const qint64 front_pid = frontIsOwners ? owner_pid : 400;
        // The owner has neither title nor class of its own. Its last field points to window 2 when
        // the row gives a class, and is 0 when no window names the program.
        windows.add_window(1, {QString(), owner_pid, {}, programClass.isEmpty() ? WindowId(0) : WindowId(2)});
        if (!programClass.isEmpty())
            windows.add_window(2, {frontIsOwners ? frontTitle : QString(), owner_pid, programClass});
        // Process 0 would mean an unknown process, so the front window gets 400 in that case.
        windows.add_window(3, {frontTitle, front_pid == 0 ? 400 : front_pid, frontClass});
        // The rows hold full paths, but the fake is given the last part: "/usr/bin/python3.11"
        // becomes "python3.11".
        if (!exe.isEmpty())
            windows.set_process_file_name(300, QFileInfo(exe).fileName());
        // Process 400 is given a name in every row, so a detector that wrongly turned to a foreign
        // front window would answer "Firefox" and fail the xclip rows.
        windows.set_process_file_name(400, QStringLiteral("firefox-esr"));
        windows.set_clipboard_owner(1);
        windows.set_active(3);
        // 99 matches none of the process ids used here, so no window counts as the detector's own.
        SourceAppDetector detector(windows, 99);
        const ActiveAppDetails got = detector.get_active_app_details();
        QCOMPARE(got.source_app, source);
        QCOMPARE(got.window_title, title);
    }

    // Its own copies (a text copied in one of its fields) name no program, whatever is in front.
    void anOwnerOfThisProcessIsNoSource() {
        // The owner, window 1, has the detector's process id 7, while the file manager in front
        // has 8. The expected "Unknown" shows that an own copy is not handed to the front window,
        // unlike an owner nothing is known about.
        FakeForegroundWindow windows;
        windows.add_window(1, {QString(), 7, {QStringLiteral("quarlo-clipboard"), QStringLiteral("Quarlo-clipboard")}});
        windows.add_window(3, {QStringLiteral("src"), 8, {QStringLiteral("pcmanfm"), QStringLiteral("Pcmanfm")}});
        windows.set_process_file_name(7, QStringLiteral("quarlo-clipboard"));
        windows.set_process_file_name(8, QStringLiteral("pcmanfm"));
        windows.set_clipboard_owner(1);
        windows.set_active(3);
        SourceAppDetector detector(windows, 7);
        const ActiveAppDetails got = detector.get_active_app_details();
        QCOMPARE(got.source_app, QStringLiteral("Unknown"));
        QVERIFY(got.window_title.isEmpty() && got.exe.isEmpty());
    }

    // Entries users keep among the excluded applications, written for either system, still
    // refuse the copies of the program they name when it runs here.
    void keptExclusionsMatchTheProgramsHere_data() {
        // excluded is the entry as the user wrote it, a program file or a display name; exe and
        // programClass describe the program that is running.
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QStringList>("programClass");
        QTest::newRow("firefox.exe") << "firefox.exe" << "firefox-esr" << classOf("firefox-esr", "Firefox-esr");
        QTest::newRow("Firefox") << "Firefox" << "firefox-esr" << classOf("firefox-esr", "Firefox-esr");
        QTest::newRow("chrome.exe") << "chrome.exe" << "chrome" << classOf("google-chrome", "Google-chrome");
        QTest::newRow("Google Chrome") << "Google Chrome" << "chrome" << classOf("google-chrome", "Google-chrome");
        QTest::newRow("code.exe") << "code.exe" << "code" << classOf("code", "Code");
        QTest::newRow("VS Code") << "VS Code" << "code" << classOf("code", "Code");
        QTest::newRow("KeePassXC") << "KeePassXC" << "keepassxc" << classOf("keepassxc", "KeePassXC");
        // Neither the running file "telegram-desktop" nor its class equals the entry without its
        // extension, so a plain comparison of names would let this copy through.
        QTest::newRow("telegram.exe") << "telegram.exe" << "telegram-desktop" << classOf("telegram-desktop", "TelegramDesktop");
    }
    void keptExclusionsMatchTheProgramsHere() {
        QFETCH(QString, excluded);
        QFETCH(QString, exe);
        QFETCH(QStringList, programClass);
        FakeForegroundWindow windows;
        // Here the owner carries the class itself, with no separate program window, and no window
        // is set active.
        windows.add_window(1, {QString(), 300, programClass});
        windows.set_process_file_name(300, exe);
        windows.set_clipboard_owner(1);
        SourceAppDetector detector(windows, 99);
        const ActiveAppDetails got = detector.get_active_app_details();
        // Both the detected name and the program file are passed on, since an entry may be written
        // as either. The setting is a list, here with the one entry under test.
        const PrivacyDecision decision = should_store_clip(
            QStringLiteral("words"), got.source_app, got.exe, QStringLiteral("text"),
            {{QStringLiteral("privacy_excluded_apps"), QVariantList{excluded}}});
        QVERIFY2(!decision.allow, qPrintable(got.source_app + QLatin1Char('/') + got.exe));
        // The reason is checked as well, so that a refusal by some other privacy rule does not
        // pass for a match.
        QCOMPARE(decision.reason, QStringLiteral("excluded_app"));
    }

    void browsersAreKnownAsBrowsers_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<bool>("browser");
        QTest::newRow("firefox-esr") << "firefox-esr" << true;
        QTest::newRow("chromium") << "chromium" << true;
        QTest::newRow("chrome.exe") << "chrome.exe" << true;
        QTest::newRow("thunar") << "thunar" << false;
        // An ".exe" name alone proves nothing: "chrome.exe" counts as a browser and "safari.exe"
        // does not.
        QTest::newRow("safari.exe") << "safari.exe" << false;
    }
    void browsersAreKnownAsBrowsers() {
        QFETCH(QString, exe);
        QFETCH(bool, browser);
        // is_browser() is static and works on the program file name alone, so no window or
        // detector is needed.
        QCOMPARE(SourceAppDetector::is_browser(exe), browser);
    }
};

}  // namespace test_source_app_detector

// The slots are found through the class's meta-object. As the class is defined in a .cpp file, the
// generated .moc file has to be included after it, as below.
QUARLO_TEST_GUILESS_MAIN(test_source_app_detector::TestSourceAppDetector)
#include "test_source_app_detector.moc"
