// The Export page of the real program under the X session, driven through its file dialogs
// (Qt's own under Xvfb) as a user would: the history goes out to JSON and CSV and the
// favorites to JSON, and each comes back into a fresh user folder; a cancelled dialog
// starts no job.

#include "app/support/program_test_case.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the window's controls sit at its first size (800 x 680), in window coordinates.
constexpr QPoint NAV_EXPORT{97, 373};
constexpr QPoint EXPORT_JSON{282, 113};
constexpr QPoint EXPORT_CSV{399, 113};
constexpr QPoint IMPORT_JSON{282, 151};
constexpr QPoint IMPORT_CSV{400, 151};
constexpr QPoint EXPORT_FAVORITES{295, 189};
constexpr QPoint IMPORT_FAVORITES{442, 189};

const QStringList COPIES{u"first copied line"_s, u"second copied line, pinned"_s, u"third copied line"_s};

}  // namespace

class TestTransferEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestTransferEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

private:
    QTemporaryDir files_;
    QString settings_window_;

    QString visibleWindowNamed(const QString& title) const {
        return run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u'^' + title + u'$'})
            .split(u'\n', Qt::SkipEmptyParts)
            .value(0);
    }

    // Started as at login: no first-run panel and no balloon over the tray icon.
    void startIn(const QString& appdata) {
        extra_environment_.insert(u"APPDATA"_s, appdata);
        startProgram({u"--startup"_s});
    }

    void openExportPage() {
        const std::optional<XWindow> icon = waitForTrayIcon();
        QVERIFY(icon);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        xdotool({u"mousemove"_s, u"--window"_s, icon->id, QString::number(icon->geometry.width() / 2),
                 QString::number(icon->geometry.height() / 2), u"click"_s, u"3"_s});
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QTest::qWait(300);
        // From the bottom: Exit, Donate, Follow on X, Help, Clear history, Settings.
        xdotool({u"key"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        settings_window_ = visibleWindowNamed(u"Settings"_s);
        QTest::qWait(400);
        click(NAV_EXPORT);
    }

    void click(const QPoint& at) {
        xdotool({u"mousemove"_s, u"--window"_s, settings_window_, QString::number(at.x()), QString::number(at.y()),
                 u"click"_s, u"1"_s});
        QTest::qWait(150);
    }

    // The file dialog `title` once it is up and has the focus.
    QString fileDialog(const QString& title) {
        QString dialog;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!(dialog = visibleWindowNamed(title)).isEmpty(), 5000); }();
        xdotool({u"windowactivate"_s, u"--sync"_s, dialog});
        QTest::qWait(100);
        return dialog;
    }

    // Types the whole path into the file name field and accepts; a Return that only took
    // the completer's suggestion is followed by another.
    void chooseFile(const QString& title, const QString& path) {
        const QString dialog = fileDialog(title);
        QVERIFY(!dialog.isEmpty());
        xdotool({u"key"_s, u"ctrl+a"_s});
        xdotool({u"type"_s, u"--delay"_s, u"4"_s, path});
        // By its id: the job's message may carry the same title. The key goes to the focus: sent
        // to the dialog's id, its release would find the dialog gone and the server would keep
        // Return down, repeating it into the windows that come next.
        for (int attempt = 0; attempt < 5 && viewable(dialog); ++attempt) {
            xdotool({u"windowactivate"_s, u"--sync"_s, dialog});
            xdotool({u"key"_s, u"Return"_s});
            if (QTest::qWaitFor([&] { return !viewable(dialog); }, 300))
                break;
        }
        QVERIFY(!viewable(dialog));
    }

    bool viewable(const QString& window) const {
        return run(u"xwininfo"_s, {u"-id"_s, window}).contains(u"IsViewable"_s);
    }

    void cancelFileDialog(const QString& title) {
        const QString dialog = fileDialog(title);
        QVERIFY(!dialog.isEmpty());
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(dialog), 3000);
    }

    // The job's message, read by the window's title, then closed.
    void acceptMessage(const QString& title) {
        QString message;
        QTRY_VERIFY_WITH_TIMEOUT(!(message = visibleWindowNamed(title)).isEmpty(), 10000);
        for (int attempt = 0; attempt < 10 && viewable(message); ++attempt) {
            xdotool({u"windowactivate"_s, u"--sync"_s, message});
            xdotool({u"key"_s, u"Return"_s});
            if (QTest::qWaitFor([&] { return !viewable(message); }, 300))
                break;
        }
        QVERIFY(!viewable(message));
    }

    void exportTo(const QPoint& button, const QString& dialog_title, const QString& message_title, const QString& path) {
        click(button);
        chooseFile(dialog_title, path);
        acceptMessage(message_title);
        QVERIFY(QFile::exists(path));
    }

    QString file(const QString& name) const { return files_.filePath(name); }

    QStringList storedTexts() const {
        return run(u"sqlite3"_s, {dbPath(), u"SELECT content_text FROM clipboard_items ORDER BY content_text"_s})
            .split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() { endAll(); }

    void exportedRowsComeBackInAFreshUserFolder() {
        startIn(env_->path(u"first"_s));
        for (const QString& text : COPIES) {
            copyText(text.toUtf8());
            QTest::qWait(150);
        }
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(COPIES.size()), 5000);
        run(u"sqlite3"_s, {dbPath(), u"UPDATE clipboard_items SET is_pinned = 1 WHERE content_text LIKE 'second%';"
                                     "INSERT INTO favorites (category, added_at, content_type, content_text, created_at) "
                                     "VALUES ('Work', '2026-05-01T12:00:00Z', 'text', 'a kept phrase', '2026-05-01T12:00:00Z');"_s});
        openExportPage();

        // Cancelled: no file, no message, and the button works again.
        click(EXPORT_JSON);
        cancelFileDialog(u"Export as JSON"_s);
        QTest::qWait(300);
        QVERIFY(visibleWindowNamed(u"Export"_s).isEmpty());
        QVERIFY(!log().contains("Exported"));

        exportTo(EXPORT_JSON, u"Export as JSON"_s, u"Export"_s, file(u"history.json"_s));
        exportTo(EXPORT_CSV, u"Export as CSV"_s, u"Export"_s, file(u"history.csv"_s));
        exportTo(EXPORT_FAVORITES, u"Export favorites"_s, u"Export favorites"_s, file(u"favorites.json"_s));
        QCOMPARE(log().count("Exported"), 3);
        stopProgram();

        // JSON first into a fresh folder: the rows with their pins, then the favorites.
        startIn(env_->path(u"second"_s));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));
        openExportPage();
        click(IMPORT_JSON);
        cancelFileDialog(u"Import JSON file"_s);
        QTest::qWait(300);
        QVERIFY(visibleWindowNamed(u"Import"_s).isEmpty());
        QVERIFY(!log().contains("Import finished"));

        click(IMPORT_JSON);
        chooseFile(u"Import JSON file"_s, file(u"history.json"_s));
        acceptMessage(u"Import"_s);
        QStringList expected = COPIES;
        expected.sort();
        QCOMPARE(storedTexts(), expected);
        QCOMPARE(queryText("SELECT content_text FROM clipboard_items WHERE is_pinned = 1"), COPIES[1]);

        click(IMPORT_FAVORITES);
        chooseFile(u"Import favorites"_s, file(u"favorites.json"_s));
        acceptMessage(u"Import favorites"_s);
        QCOMPARE(queryText("SELECT category || ': ' || content_text FROM favorites"), u"Work: a kept phrase"_s);

        // The CSV brings the same rows back into a history emptied meanwhile.
        run(u"sqlite3"_s, {dbPath(), u"DELETE FROM clipboard_items;"_s});
        click(IMPORT_CSV);
        chooseFile(u"Import CSV file"_s, file(u"history.csv"_s));
        acceptMessage(u"Import"_s);
        QCOMPARE(storedTexts(), expected);
        stopProgram();
    }
};

QTEST_MAIN(TestTransferEndToEnd)
#include "test_transfer_end_to_end.moc"
