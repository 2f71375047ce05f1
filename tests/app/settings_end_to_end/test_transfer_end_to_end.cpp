// The Export page of the real program under the X session, driven through its file dialogs
// (Qt's own under Xvfb) as a user would: the history goes out to JSON and CSV and the
// favorites to JSON, and each comes back into a fresh user folder; a cancelled dialog
// starts no job.

#include "app/support/program_test_case.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_suite.h"

namespace test_transfer_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString EXPORT_JSON = u"settingsExportJson"_s;
const QString EXPORT_CSV = u"settingsExportCsv"_s;
const QString IMPORT_JSON = u"settingsImportJson"_s;
const QString IMPORT_CSV = u"settingsImportCsv"_s;
const QString EXPORT_FAVORITES = u"settingsExportFavorites"_s;
const QString IMPORT_FAVORITES = u"settingsImportFavorites"_s;

const QStringList COPIES{u"first copied line"_s, u"second copied line, pinned"_s, u"third copied line"_s};

}  // namespace

class TestTransferEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestTransferEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    QTemporaryDir files_;

    // Started as at login: no first-run panel and no balloon over the tray icon.
    void startIn(const QString& appdata) {
        extra_environment_.insert(u"APPDATA"_s, appdata);
        startProgram({u"--startup"_s});
    }

    // The window is clicked once the server has it where the program placed it.
    void openExportPage() {
        QVERIFY(chooseTrayEntry(u"Settings"_s));
        QVERIFY(!settledWindow(u"Settings"_s).isEmpty());
        click(u"settingsNav_export"_s);
    }

    void click(const QString& name) { QVERIFY2(clickProbed(u"widget "_s + name), qPrintable(name)); }

    void cancelFileDialog(const QString& title) {
        const QString dialog = fileDialog(title);
        QVERIFY(!dialog.isEmpty());
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(dialog), 3000);
    }

    void exportTo(const QString& button, const QString& dialog_title, const QString& message_title, const QString& path) {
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
        qint64 copied = 0;
        for (const QString& text : COPIES) {
            copyText(text.toUtf8());
            ++copied;
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), copied, 5000);
        }
        run(u"sqlite3"_s, {dbPath(), u"UPDATE clipboard_items SET is_pinned = 1 WHERE content_text LIKE 'second%';"
                                     "INSERT INTO favorites (category, added_at, content_type, content_text, created_at) "
                                     "VALUES ('Work', '2026-05-01T12:00:00Z', 'text', 'a kept phrase', '2026-05-01T12:00:00Z');"_s});
        openExportPage();

        // Cancelled: no file, no message, and the button works again (the export after it
        // shows that nothing of the cancelled one was still on its way).
        click(EXPORT_JSON);
        cancelFileDialog(u"Export as JSON"_s);
        QVERIFY(visibleWindowNamed(u"Export"_s).isEmpty());
        QVERIFY(!log().contains("Exported"));

        exportTo(EXPORT_JSON, u"Export as JSON"_s, u"Export"_s, file(u"history.json"_s));
        exportTo(EXPORT_CSV, u"Export as CSV"_s, u"Export"_s, file(u"history.csv"_s));
        exportTo(EXPORT_FAVORITES, u"Export favorites"_s, u"Export favorites"_s, file(u"favorites.json"_s));
        QCOMPARE(log().count("Exported"), 3);
        QCOMPARE(QDir(files_.path()).entryList(QDir::Files).size(), 3);
        stopProgram();

        // JSON first into a fresh folder: the rows with their pins, then the favorites.
        startIn(env_->path(u"second"_s));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));
        openExportPage();
        click(IMPORT_JSON);
        cancelFileDialog(u"Import JSON file"_s);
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

}  // namespace test_transfer_end_to_end

QUARLO_TEST_MAIN(test_transfer_end_to_end::TestTransferEndToEnd)
#include "test_transfer_end_to_end.moc"
