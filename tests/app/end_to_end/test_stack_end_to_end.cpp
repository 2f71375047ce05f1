// The Clipboard Stack in the real program under the X session: a saved session written into
// the program's database before it starts, the paste-next hotkey pressed with xdotool, and a
// line edit of this test's own window receiving the pastes.

#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "support/paste_target_window.h"
#include "support/test_environment.h"
#include "utils/clock.h"
#include "utils/config_manager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_stack_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ACTIVE = u"active"_s;
const QString COMPLETED = u"completed"_s;
const QString PENDING = u"pending"_s;

}  // namespace

class TestStackEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quarlo::test::TestEnvironment> env_;
    std::unique_ptr<QProcess> program_;

    QString dbPath() const { return env_->appDir() + u"/data/data.db"_s; }
    QByteArray log() const { return quarlo::test::readFile(env_->appDir() + u"/logs/quarlo_clipboard.log"_s); }
    int logCount(const QByteArray& text) const { return int(log().count(text)); }

    QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) const {
        QProcess p;
        p.start(program, arguments);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    void xdotool(const QStringList& arguments) const { run(u"xdotool"_s, arguments); }
    void pressHotkey(const QString& keys = u"ctrl+alt+space"_s) const { xdotool({u"key"_s, keys}); }
    void copyText(const QByteArray& text) const {
        run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-i"_s}, text);
    }
    QString clipboardText() const { return run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}); }

    // Balloons and menus of the program: unmanaged windows straight on the root.
    int popupCount() const {
        int count = 0;
        const QStringList ids = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"^quarlo-clipboard$"_s})
                                    .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString info = run(u"xwininfo"_s, {u"-id"_s, id, u"-children"_s, u"-stats"_s});
            const bool on_root = QRegularExpression(uR"(Parent window id: \S+ \(the root window\))"_s).match(info).hasMatch();
            if (info.contains(u"Map State: IsViewable"_s) && info.contains(u"Override Redirect State: yes"_s) && on_root)
                ++count;
        }
        return count;
    }

    // The session the program restores at its start: text entries "<prefix>1", "<prefix>2"...
    void writeSession(int count, qint64 paste_delay_ms = 0, const QString& prefix = u"stack text "_s) {
        quarlo::ConfigManager settings(env_->path(u"seed/config.json"_s), env_->path(u"seed/install_defaults.json"_s));
        quarlo::Database db(dbPath(), settings, quarlo::system_clock());
        db.init_db();
        QVariantList entries;
        for (int i = 1; i <= count; ++i) {
            entries.append(quarlo::Record{{quarlo::record::CONTENT_TYPE, u"text"_s},
                                          {quarlo::record::CONTENT_TEXT, QString(prefix + QString::number(i))},
                                          {quarlo::record::STACK_ENTITY, u"manual"_s},
                                          {quarlo::record::STACK_STATE, PENDING}});
        }
        db.save_stack_session({{quarlo::record::SESSION_ENTRIES, entries},
                               {quarlo::record::SESSION_INDEX, qint64(0)},
                               {quarlo::record::SESSION_LOCKED, false},
                               {quarlo::record::SESSION_PASTE_DELAY_MS, paste_delay_ms}});
        db.close();
    }
    // The states of the saved session, as the program wrote them last.
    QStringList savedStates() const {
        quarlo::ConfigManager settings(env_->path(u"seed/config.json"_s), env_->path(u"seed/install_defaults.json"_s));
        quarlo::Database db(dbPath(), settings, quarlo::system_clock());
        QStringList states;
        for (const QVariant& entry : db.load_stack_session().value_or(quarlo::Record()).value(quarlo::record::SESSION_ENTRIES).toList())
            states.append(entry.toMap().value(quarlo::record::STACK_STATE).toString());
        db.close();
        return states;
    }

    qint64 historyRows() const {
        quarlo::ConfigManager settings(env_->path(u"seed/config.json"_s), env_->path(u"seed/install_defaults.json"_s));
        quarlo::Database db(dbPath(), settings, quarlo::system_clock());
        const qint64 rows = db.item_count();
        db.close();
        return rows;
    }

    void writeConfig(const QJsonObject& values) const {
        quarlo::test::writeFile(env_->appDir() + u"/config.json"_s, QJsonDocument(values).toJson());
    }

    // "--startup": no start-up balloon, so every balloon seen is the Stack's.
    void startProgram() {
        const int runs = logCount(" running");
        program_ = std::make_unique<QProcess>();
        program_->setStandardOutputFile(QProcess::nullDevice());
        program_->setStandardErrorFile(QProcess::nullDevice());
        program_->start(QStringLiteral(QUARLO_EXECUTABLE), {u"--startup"_s});
        QVERIFY(program_->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(logCount(" running"), runs + 1, 20000);
    }
    void stopProgram() {
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY(program_->waitForFinished(20000));
        QCOMPARE(program_->exitCode(), 0);
        QVERIFY(log().trimmed().endsWith("main - Shutdown complete."));
    }

    static void focus(quarlo::test::PasteTargetWindow& target) {
        QVERIFY(QTest::qWaitForWindowActive(&target.window));
        QTRY_VERIFY(target.edit->hasFocus());
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        QVERIFY(env_->isValid());
    }
    void cleanup() {
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        program_.reset();
        env_.reset();
    }

    // Three presses paste three texts in order; a fourth finds the Stack finished and does
    // nothing at all.
    void queuedTextsArriveInOrder() {
        writeSession(3);
        startProgram();
        QVERIFY(log().contains("Clipboard Stack session restored: items=3 remaining=3"));
        QVERIFY(log().contains("Clipboard Stack hotkey registered: ctrl+alt+space"));
        quarlo::test::PasteTargetWindow target;
        focus(target);
        for (int i = 1; i <= 3; ++i) {
            target.edit->clear();
            pressHotkey();
            QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text %1"_s.arg(i), 5000);
        }
        target.edit->clear();
        pressHotkey();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Clipboard Stack hotkey request rejected: empty"), 5000);
        // Keys reach the target in order: a mark typed now comes after any paste of the press.
        xdotool({u"type"_s, u"#"_s});
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"#"_s, 5000);
        QCOMPARE(popupCount(), 0);
        QCOMPARE(clipboardText(), u"stack text 3"_s);
        QCOMPARE(logCount("sent=true"), 3);
        QTRY_COMPARE_WITH_TIMEOUT(savedStates(), (QStringList{COMPLETED, COMPLETED, COMPLETED}), 5000);
        stopProgram();
    }

    // A copy during the delay stops the press and shows the balloon; the entry stays and the
    // next press pastes it. A copy between two presses changes nothing.
    void copyDuringTheDelayFailsAndTheNextPressPastes() {
        writeSession(2, 1500);
        startProgram();
        quarlo::test::PasteTargetWindow target;
        focus(target);
        pressHotkey();
        QTRY_VERIFY_WITH_TIMEOUT(clipboardText() == u"stack text 1", 1000);
        copyText("copied during the delay");
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("sent=false clipboard_unchanged=false"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QCOMPARE(target.edit->text(), QString());

        pressHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 1"_s, 8000);
        copyText("copied between two presses");
        target.edit->clear();
        pressHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 2"_s, 8000);
        QCOMPARE(logCount("sent=true"), 2);
        stopProgram();
    }

    // The program's own writes count once each on the clipboard's counter: twenty pastes in
    // a row never see a change of their own making.
    void twentyPastesInARow() {
        writeSession(20, 0, u"p"_s);
        startProgram();
        quarlo::test::PasteTargetWindow target;
        focus(target);
        // A quick hand; the target is this process's window, which takes each paste while the
        // test waits between two presses.
        QString expected;
        for (int i = 1; i <= 20; ++i) {
            pressHotkey();
            QTest::qWait(60);
            expected += u"p%1"_s.arg(i);
        }
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), expected, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(logCount("sent=true"), 20, 5000);
        QCOMPARE(logCount("clipboard_unchanged=false"), 0);
        QCOMPARE(logCount("Clipboard Stack hotkey request rejected"), 0);
        stopProgram();
    }

    // Held down like a slow hand: the text arrives once, after the release.
    void heldHotkeyPastesOnceAfterTheRelease_data() {
        QTest::addColumn<QString>("hotkey");
        QTest::newRow("ctrl+alt+b") << u"ctrl+alt+b"_s;
        QTest::newRow("default hotkey") << QString();
    }
    void heldHotkeyPastesOnceAfterTheRelease() {
        QFETCH(QString, hotkey);
        if (!hotkey.isEmpty())
            writeConfig({{u"stack_hotkey"_s, hotkey}});
        writeSession(2);
        startProgram();
        quarlo::test::PasteTargetWindow target;
        focus(target);
        const QString keys = hotkey.isEmpty() ? u"ctrl+alt+space"_s : hotkey;
        xdotool({u"keydown"_s, keys});
        QTRY_COMPARE_WITH_TIMEOUT(logCount("Clipboard Stack hotkey request: "), 1, 5000);
        // The case itself: a slow hand keeps the keys down a while after the press arrived.
        QTest::qWait(300);
        QCOMPARE(target.edit->text(), QString());
        xdotool({u"keyup"_s, keys});
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 1"_s, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(savedStates(), (QStringList{COMPLETED, ACTIVE}), 5000);
        // Keys reach the target in order: a mark typed now comes after any paste of the press.
        xdotool({u"type"_s, u"#"_s});
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 1#"_s, 5000);
        QCOMPARE(logCount("Clipboard Stack hotkey request: "), 1);
        QCOMPARE(logCount("sent=true"), 1);
        stopProgram();
    }

    // Terminals paste nothing on Ctrl+V: each gets its own keys, xterm with the entry on the
    // primary selection too. What the terminal runs records the bytes it is given.
    void queuedTextsArriveInOrderInTerminals_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QByteArray>("keysLogged");
        QTest::newRow("xterm") << u"xterm"_s << QStringList{u"-e"_s} << u"XTerm"_s
                               << QByteArray("Clipboard Stack paste keys for xterm/XTerm: shift+insert on the primary selection");
        QTest::newRow("lxterminal (VTE)") << u"lxterminal"_s << QStringList{u"--no-remote"_s, u"-e"_s} << u"Lxterminal"_s
                                          << QByteArray("Clipboard Stack paste keys for lxterminal/Lxterminal: ctrl+shift+v");
    }
    void queuedTextsArriveInOrderInTerminals() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, windowClass);
        QFETCH(QByteArray, keysLogged);
        QVERIFY2(!QStandardPaths::findExecutable(program).isEmpty(), "scripts/setup installs the terminals");
        writeSession(3);
        startProgram();
        const QString typed = env_->path(u"typed.txt"_s);
        QProcess terminal;
        terminal.start(program, arguments + QStringList{u"sh"_s, u"-c"_s, u"stty -icanon -echo; exec cat > '%1'"_s.arg(typed)});
        QVERIFY(terminal.waitForStarted());
        // The file is there once the shell has set the terminal up and cat runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(typed), 20000);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"^%1$"_s.arg(windowClass)})
                                              .section(u'\n', 0, 0)).isEmpty(),
                                 10000);
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xdotool"_s, {u"getactivewindow"_s}), window, 5000);
        QByteArray expected;
        for (int i = 1; i <= 3; ++i) {
            pressHotkey();
            expected += "stack text " + QByteArray::number(i);
            QTRY_COMPARE_WITH_TIMEOUT(quarlo::test::readFile(typed), expected, 8000);
        }
        QCOMPARE(logCount("sent=true"), 3);
        QCOMPARE(logCount(keysLogged), 3);
        QCOMPARE(popupCount(), 0);
        // Neither the clipboard writes nor the primary selection's came back as history.
        QCOMPARE(historyRows(), 0);
        QCOMPARE(clipboardText(), u"stack text 3"_s);
        terminal.kill();
        terminal.waitForFinished();
        stopProgram();
    }

    void stackSurvivesARestart() {
        writeSession(3);
        startProgram();
        {
            quarlo::test::PasteTargetWindow target;
            focus(target);
            pressHotkey();
            QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 1"_s, 5000);
        }
        stopProgram();
        QCOMPARE(savedStates(), (QStringList{COMPLETED, ACTIVE, PENDING}));

        startProgram();
        QVERIFY(log().contains("Clipboard Stack session restored: items=3 remaining=2"));
        quarlo::test::PasteTargetWindow target;
        focus(target);
        pressHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), u"stack text 2"_s, 5000);
        stopProgram();
        QCOMPARE(savedStates(), (QStringList{COMPLETED, COMPLETED, ACTIVE}));
    }
};

}  // namespace test_stack_end_to_end

QUARLO_TEST_MAIN(test_stack_end_to_end::TestStackEndToEnd)
#include "test_stack_end_to_end.moc"
