#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>

// The real program under the X session (jwm as window manager and tray host), with a
// private APPDATA and XDG folders, driven from outside as a user would.
class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quarlo::test::TestEnvironment> env_;
    std::unique_ptr<QProcess> program_;

    QString dbPath() const { return env_->appDir() + QStringLiteral("/data/data.db"); }
    QByteArray log() const { return quarlo::test::readFile(env_->appDir() + QStringLiteral("/logs/quarlo_clipboard.log")); }

    static QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.start(program, arguments);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    static void copyText(const QByteArray& text) {
        run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, text);
    }

    qint64 queryInt(const char* sql) const {
        sqlite3* db = nullptr;
        qint64 value = -1;
        if (sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return value;
    }

    // The panel is the one visible top-level window with our title.
    static bool panelVisible() {
        return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Quarlo Clipboard$")})
                    .isEmpty();
    }

    void startProgram(const QStringList& arguments = {}) {
        program_ = std::make_unique<QProcess>();
        program_->setStandardOutputFile(QProcess::nullDevice());
        program_->setStandardErrorFile(QProcess::nullDevice());
        program_->start(QStringLiteral(QUARLO_EXECUTABLE), arguments);
        QVERIFY(program_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 20000);
    }

    void stopProgram() {
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY(program_->waitForFinished(20000));
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() {
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        program_.reset();
        env_.reset();
    }

    void capturesCopiesOpensThePanelAndShutsDownCleanly() {
        copyText("on the clipboard before the start");
        startProgram();
        QCOMPARE(queryInt("PRAGMA user_version"), qint64(200));
        QTest::qWait(300);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));

        copyText("hello from another program");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        copyText("hello from another program");
        QTest::qWait(500);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1));

        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        stopProgram();
        const QJsonObject config = QJsonDocument::fromJson(quarlo::test::readFile(env_->appDir() + QStringLiteral("/config.json"))).object();
        QCOMPARE(config.value(QStringLiteral("last_clean_shutdown")).toBool(), true);
        QVERIFY(log().contains("Shutdown complete."));
    }

    void secondStartShowsTheRunningCopy() {
        startProgram();
        QVERIFY(!panelVisible());
        QProcess second;
        second.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        stopProgram();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
