/*
 * Runs the real program as a child process on an X display and drives it from outside, as a user
 * would. Input goes through xdotool and xclip, and window state is read back with xwininfo, while
 * the log, the configuration and the database are read from disk. A local socket to the widget
 * probe gives the places and texts that X cannot tell. The display, the extra variables and env_
 * are shared state: environment() reads them when a process is started, so they have to be set
 * before that.
 */
#include "app/support/program_test_case.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <utility>

namespace quarlo::test {

namespace {

// Where xwininfo says a window is on the screen.
QRect absolute_geometry(const QString& xwininfo_output) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+))"),
                                           QRegularExpression::MultilineOption);
    // Each matched line becomes one entry, so "  Width: 24" gives Width = 24. A line that is
    // missing leaves 0 in the rectangle.
    QHash<QString, int> values;
    for (auto it = number.globalMatch(xwininfo_output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        values.insert(m.captured(1), m.captured(2).toInt());
    }
    return QRect(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y")),
                 values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
}

}  // namespace

ProgramTestCase::ProgramTestCase(QString executable) : executable_(std::move(executable)) {}

// An APPDATA given to the program moves its folder, so the paths derived here have to follow it.
// Without one env_ is used and must exist.
QString ProgramTestCase::appDir() const {
    const QString appdata = extra_environment_.value(QStringLiteral("APPDATA"));
    return appdata.isEmpty() ? env_->appDir() : appdata + QStringLiteral("/Quarlo Clipboard");
}

QString ProgramTestCase::dbPath() const {
    return db_path_.isEmpty() ? appDir() + QStringLiteral("/data/data.db") : db_path_;
}

QByteArray ProgramTestCase::log() const {
    return readFile(appDir() + QStringLiteral("/logs/quarlo_clipboard.log"));
}

QJsonObject ProgramTestCase::config() const {
    return QJsonDocument::fromJson(readFile(appDir() + QStringLiteral("/config.json"))).object();
}

QProcessEnvironment ProgramTestCase::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display_.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display_);
    if (env_)
        environment.insert(QStringLiteral("QUARLO_WIDGET_PROBE"), probeSocket());
    // Inserted last, so a value set by the test replaces the inherited one as well as the display
    // and probe socket set above.
    for (const QString& name : extra_environment_.keys())
        environment.insert(name, extra_environment_.value(name));
    return environment;
}

// Returns whatever reached standard output, trimmed. A tool that is missing or fails without
// output gives an empty string, which the window searches read as "no such window".
QString ProgramTestCase::run(const QString& program, const QStringList& arguments, const QByteArray& input) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    // Ends the tool's standard input; one that reads up to the end of its input, as xclip does
    // here, would otherwise keep waiting.
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString ProgramTestCase::xdotool(const QStringList& arguments) const {
    return run(QStringLiteral("xdotool"), arguments);
}

void ProgramTestCase::copyText(const QByteArray& text) const {
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, text);
}

// Gives -1 when there is no row, the query fails or the value is not a whole number, so a stored
// -1 cannot be told from these.
qint64 ProgramTestCase::queryInt(const char* sql) const {
    const QString text = queryText(sql);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

QString ProgramTestCase::queryText(const char* sql) const {
    sqlite3* db = nullptr;
    QString value;
    // Opened read-only, so a query made before the program has created its database fails instead
    // of leaving an empty file behind.
    if (sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    // The statement has to be finalized before this, or the close is refused. A handle from a
    // failed open needs closing too, and a null one is accepted.
    sqlite3_close(db);
    return value;
}

QString ProgramTestCase::panelWindow() const {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Quarlo Clipboard$")});
}

bool ProgramTestCase::panelVisible() const {
    return !panelWindow().isEmpty();
}

bool ProgramTestCase::panelFocused() const {
    const QString panel = panelWindow();
    // Compares the ids as text. Should the search find several windows, its output has several
    // lines and matches no single focused id.
    return !panel.isEmpty() && xdotool({QStringLiteral("getwindowfocus")}) == panel;
}

QList<ProgramTestCase::XWindow> ProgramTestCase::ourVisibleWindows() const {
    QList<XWindow> windows;
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--classname"), QStringLiteral("^quarlo-clipboard")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        // The parent line read below comes from -children and the map and override-redirect states
        // from -stats.
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id, QStringLiteral("-children"), QStringLiteral("-stats")});
        if (!info.contains(QLatin1String("Map State: IsViewable")))
            continue;
        XWindow window;
        window.id = id;
        window.geometry = absolute_geometry(info);
        // Docked means only that the parent is not the root. A window that a window manager has
        // put into a frame counts as well, which is why trayIcon also limits the size to 64 by 64.
        window.docked = !QRegularExpression(QStringLiteral(R"(Parent window id: \S+ \(the root window\))")).match(info).hasMatch();
        window.override_redirect = info.contains(QLatin1String("Override Redirect State: yes"));
        windows.append(window);
    }
    return windows;
}

std::optional<ProgramTestCase::XWindow> ProgramTestCase::trayIcon() const {
    for (const XWindow& window : ourVisibleWindows()) {
        if (window.docked && window.geometry.width() <= 64 && window.geometry.height() <= 64)
            return window;
    }
    return std::nullopt;
}

// Returns the icon only after two looks in a row found the same window with the same geometry,
// since a click aimed at an icon still being moved or resized would miss it.
std::optional<ProgramTestCase::XWindow> ProgramTestCase::waitForTrayIcon(int timeout_ms) const {
    std::optional<XWindow> previous;
    std::optional<XWindow> settled;
    const bool found = QTest::qWaitFor(
        [&] {
            const std::optional<XWindow> now = trayIcon();
            if (now && previous && now->id == previous->id && now->geometry == previous->geometry)
                settled = now;
            // Stored even when no icon was found, so an icon that vanishes between two looks has
            // to be seen twice again.
            previous = now;
            return settled.has_value();
        },
        timeout_ms);
    return found ? settled : std::nullopt;
}

// Counts windows that bypass the window manager, such as menus, tooltips and balloons, and leaves
// out a docked icon that has the same flag.
int ProgramTestCase::popupCount() const {
    int count = 0;
    for (const XWindow& window : ourVisibleWindows())
        count += window.override_redirect && !window.docked ? 1 : 0;
    return count;
}

QString ProgramTestCase::visibleWindowNamed(const QString& title) const {
    // xdotool takes the name as a regular expression, so the title is escaped and anchored to
    // match only as a whole. Of several matches the first is returned, and an empty string if
    // there is none.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .value(0);
}

bool ProgramTestCase::viewable(const QString& window) const {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).contains(QLatin1String("IsViewable"));
}

bool ProgramTestCase::stackedAbove(const QString& upper, const QString& lower) const {
    static const QRegularExpression parent(QStringLiteral(R"(Parent window id: (0x[0-9a-f]+)( \(the root window\))?)"));
    // Climbs from a window to its ancestor directly below the root, because only those appear in
    // the root's stacking list. A framed window is thus compared by its frame. The limit of 8
    // steps keeps the loop finite.
    const auto top_level = [&](QString window) {
        for (int depth = 0; depth < 8; ++depth) {
            const QRegularExpressionMatch m =
                parent.match(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window, QStringLiteral("-children")}));
            if (!m.hasMatch() || !m.captured(2).isEmpty())
                break;
            window = m.captured(1);
        }
        // Base 0 reads both forms of id that occur here: decimal from xdotool and 0x-prefixed from
        // xwininfo.
        return window.toULongLong(nullptr, 0);
    };
    // xwininfo lists the root's children from the top of the stack down.
    QList<qulonglong> stack;
    static const QRegularExpression child(QStringLiteral(R"(^\s+(0x[0-9a-f]+) )"), QRegularExpression::MultilineOption);
    const QString root = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (auto it = child.globalMatch(root.mid(root.indexOf(QLatin1String("children:")))); it.hasNext();)
        stack.append(it.next().captured(1).toULongLong(nullptr, 16));
    const qsizetype up = stack.indexOf(top_level(upper));
    const qsizetype down = stack.indexOf(top_level(lower));
    // A smaller index is nearer the top: positions 1 and 4 mean that upper is above lower. A
    // window not found has index -1 and makes the answer false.
    return up >= 0 && down >= 0 && up < down;
}

QString ProgramTestCase::fileDialog(const QString& title) {
    QString dialog;
    // The lambda is needed because the macro leaves its function with a plain return, which a
    // function returning QString does not allow. A failure is recorded, yet the code goes on from
    // here, so callers must check for an empty result.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!(dialog = visibleWindowNamed(title)).isEmpty(), 5000); }();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
    // The window manager marks the dialog active before it hands it the input focus; keys
    // typed in between reach the window that had it.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), dialog, 5000); }();
    QTest::qWait(100);
    return dialog;
}

void ProgramTestCase::chooseFile(const QString& dialog_title, const QString& path) {
    const QString dialog = fileDialog(dialog_title);
    QVERIFY(!dialog.isEmpty());
    // Selects what the name field already holds, so that the typed path replaces it.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), path});
    // By its id: the job's message may carry the same title.
    QVERIFY(pressUntilClosed(dialog, QStringLiteral("Return")));
}

void ProgramTestCase::acceptMessage(const QString& title) {
    QString message;
    QTRY_VERIFY_WITH_TIMEOUT(!(message = visibleWindowNamed(title)).isEmpty(), 10000);
    QVERIFY(pressUntilClosed(message, QStringLiteral("Return")));
}

// Repeats the key up to 20 times, waiting at most half a second after each for the window to go. A
// window that is already gone gets no key and counts as closed.
bool ProgramTestCase::pressUntilClosed(const QString& window, const QString& key) {
    // The key goes to the focus: sent to the window's id, its release would find the window
    // gone and the server would keep the key down, repeating it into the windows that come next.
    for (int attempt = 0; attempt < 20 && viewable(window); ++attempt) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), key});
        if (QTest::qWaitFor([&] { return !viewable(window); }, 500))
            return true;
    }
    return !viewable(window);
}

void ProgramTestCase::writeConfig(const QJsonObject& values) const {
    writeFile(appDir() + QStringLiteral("/config.json"), QJsonDocument(values).toJson());
}

// Puts a script named xdg-open first in the program's PATH, which appends its arguments to the
// returned file instead of opening anything. Call it before the program is launched, because the
// environment is fixed at that point.
QString ProgramTestCase::recordDesktopOpener() {
    const QString bin = env_->path(QStringLiteral("bin"));
    const QString record = env_->path(QStringLiteral("opened.txt"));
    writeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(record) + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    extra_environment_.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    return record;
}

void ProgramTestCase::startProgram(const QStringList& arguments) {
    // A log of an earlier run in the same folders holds the line already.
    const qsizetype runs = log().count("running");
    launchProgram(arguments);
    QTRY_VERIFY_WITH_TIMEOUT(log().count("running") > runs, 20000);
}

// Returns once the process exists, not once the program is ready; startProgram adds the wait for
// its log line.
void ProgramTestCase::launchProgram(const QStringList& arguments) {
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(environment());
    program_->setStandardOutputFile(QProcess::nullDevice());
    program_->setStandardErrorFile(stderr_path_.isEmpty() ? QProcess::nullDevice() : stderr_path_);
    program_->start(executable_, arguments);
    QVERIFY(program_->waitForStarted());
}

QString ProgramTestCase::probeSocket() const {
    return env_->path(QStringLiteral("widget-probe"));
}

namespace {

// Sends one request line and returns one reply line. A failed connection, or 2 seconds without new
// data, gives an empty array, the same as an empty reply.
QByteArray askProbe(const QString& socket_path, const QString& request) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(request.toUtf8() + '\n');
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000))
            return {};
    }
    return socket.readLine().trimmed();
}

}  // namespace

std::optional<QRect> ProgramTestCase::probe(const QString& request) const {
    const QList<QByteArray> parts = askProbe(probeSocket(), request).split(' ');
    // An empty reply splits into one part, so a probe that does not answer ends here as well as
    // one that found nothing to place.
    if (parts.size() != 4)
        return std::nullopt;
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

QString ProgramTestCase::probedFocus() const {
    return QString::fromUtf8(askProbe(probeSocket(), QStringLiteral("focus")));
}

QString ProgramTestCase::probedText(const QString& name) const {
    return QString::fromUtf8(askProbe(probeSocket(), QStringLiteral("text ") + name));
}

bool ProgramTestCase::clickProbed(const QString& request, int timeout_ms) const {
    // A widget just shown or uncovered is laid out again on the program's next turn: its
    // place is taken once two looks in a row agree.
    std::optional<QRect> place;
    std::optional<QRect> previous;
    if (!QTest::qWaitFor(
            [&] {
                // Moves the last answer to previous and stores the new one in place. With the
                // answers A, B, B the third look succeeds; the first never can, as previous is
                // still empty.
                previous = std::exchange(place, probe(request));
                return place.has_value() && place == previous;
            },
            timeout_ms))
        return false;
    // Without a window argument xdotool takes screen coordinates, so the probe's rectangle must be
    // in those too.
    xdotool({QStringLiteral("mousemove"), QString::number(place->center().x()), QString::number(place->center().y()),
             QStringLiteral("click"), QStringLiteral("1")});
    return true;
}

// Waits until the place the program reports for its window equals the one the X server reports, so
// that places probed inside it agree with the screen. Gives an empty string on timeout.
QString ProgramTestCase::settledWindow(const QString& title, int timeout_ms) const {
    QString window;
    const bool settled = QTest::qWaitFor(
        [&] {
            window = visibleWindowNamed(title);
            const std::optional<QRect> placed = probe(QStringLiteral("window ") + title);
            if (window.isEmpty() || !placed)
                return false;
            const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
            if (!info.contains(QLatin1String("Map State: IsViewable")))
                return false;
            return absolute_geometry(info) == *placed;
        },
        timeout_ms);
    return settled ? window : QString();
}

bool ProgramTestCase::chooseTrayEntry(const QString& text) const {
    const std::optional<XWindow> icon = waitForTrayIcon();
    if (!icon)
        return false;
    // A balloon still up, or the icon's tooltip under a pointer left there, would be taken
    // for the menu; the top left corner holds no window of ours.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
    if (!QTest::qWaitFor([&] { return popupCount() == 0; }, 10000)) {
        qWarning("A popup of the program stayed up: the tray menu was not opened.");
        return false;
    }
    // These coordinates are relative to the icon's own window: for an icon of 24 by 24 the right
    // click lands at 12, 12.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon->id, QString::number(icon->geometry.width() / 2),
             QString::number(icon->geometry.height() / 2), QStringLiteral("click"), QStringLiteral("3")});
    // The menu is clicked once the server shows it: an entry the toolkit has placed may not
    // be on screen yet.
    if (!QTest::qWaitFor([&] { return popupCount() > 0; }, 5000)) {
        qWarning("The tray menu did not show after a right click on the icon.");
        return false;
    }
    if (!clickProbed(QStringLiteral("action ") + text)) {
        qWarning("The tray menu's entry \"%s\" was not found.", qUtf8Printable(text));
        return false;
    }
    return true;
}

void ProgramTestCase::openPanel() {
    xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
    QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
}

void ProgramTestCase::verifyCleanExit() {
    // An exit seen by an earlier wait has already ended the process, and a wait then fails.
    QVERIFY(program_->state() == QProcess::NotRunning || program_->waitForFinished(20000));
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
    QCOMPARE(config().value(QStringLiteral("last_clean_shutdown")).toBool(), true);
    const QByteArray text = log().trimmed();
    // The last occurrences are taken because the log may hold earlier runs. The order required is
    // shutting down, then the monitor stopped, then the completion line as the very end of the
    // log.
    const qsizetype shutting = text.lastIndexOf("main - Shutting down");
    const qsizetype stopped = text.lastIndexOf("ClipboardMonitor stopped.");
    QVERIFY(shutting >= 0);
    QVERIFY(stopped > shutting);
    QVERIFY2(text.endsWith("main - Shutdown complete."), text.right(300).constData());
}

// Asks the program to end by signal and then requires the full orderly shutdown, including the
// saved clean-exit flag.
void ProgramTestCase::stopProgram() {
    ::kill(pid_t(program_->processId()), SIGTERM);
    verifyCleanExit();
}

void ProgramTestCase::startBareXServer() {
    xserver_ = std::make_unique<QProcess>();
    xserver_->setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server picks a free display number itself and writes it to standard
    // output once it accepts connections, so the line read below also shows that it is ready.
    xserver_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(xserver_->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xserver_->canReadLine(), 10000);
    const QString number = QString::fromLatin1(xserver_->readLine()).trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
    // A number such as 99 becomes ":99". environment() hands it to processes started from now on,
    // so the window manager and the program have to come after this.
    display_ = QLatin1Char(':') + number;
}

void ProgramTestCase::startWindowManager(bool tray_host) {
    const QString rc = env_->path(QStringLiteral("jwmrc"));
    // The Dock element makes jwm take in tray icons; the other configuration has no tray for them.
    writeFile(rc, tray_host ? R"(<?xml version="1.0"?><JWM><Tray x="0" y="-1" height="28"><Dock/></Tray></JWM>)"
                            : R"(<?xml version="1.0"?><JWM></JWM>)");
    window_manager_ = std::make_unique<QProcess>();
    window_manager_->setProcessEnvironment(environment());
    window_manager_->setStandardErrorFile(QProcess::nullDevice());
    window_manager_->start(QStringLiteral("jwm"), {QStringLiteral("-f"), rc});
    QVERIFY(window_manager_->waitForStarted());
}

// Asks the process to end and kills it after 5 seconds without an exit. A null or already finished
// process is only released.
void ProgramTestCase::end(std::unique_ptr<QProcess>& process) {
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    process.reset();
}

void ProgramTestCase::endAll() {
    if (program_ && program_->state() != QProcess::NotRunning) {
        // Killed without asking, so a test that wants a clean exit has to call stopProgram or
        // verifyCleanExit first.
        program_->kill();
        program_->waitForFinished();
    }
    program_.reset();
    // The window manager is a client of the X server and is therefore ended before it.
    end(window_manager_);
    end(xserver_);
    display_.clear();
    db_path_.clear();
    extra_environment_ = QProcessEnvironment();
    stderr_path_.clear();
    // Released last, after the processes that use its folders have been ended. The members cleared
    // above would otherwise carry one test's display, paths and variables into the next.
    env_.reset();
}

}  // namespace quarlo::test
