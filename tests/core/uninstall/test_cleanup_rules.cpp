// The rules the uninstall clean-up decides by: which names are the program's, which database
// files are its own, which application folders are safe, how the command line reads, and how
// the settings file and the database are emptied.

#include "core/uninstall/cleanup_command_line.h"
#include "core/uninstall/cleanup_error.h"
#include "core/uninstall/cleanup_filesystem.h"
#include "core/uninstall/cleanup_settings.h"
#include "core/uninstall/data_file_names.h"
#include "core/uninstall/database_emptying.h"
#include "core/uninstall/own_database_check.h"
#include "support/test_environment.h"
#include "uninstall_fixture.h"
#include "utils/temporary_names.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtTest>

#include <sqlite3.h>
#include "support/test_suite.h"

namespace test_cleanup_rules {

using namespace quarlo;
using namespace quarlo::test;

namespace {

// Creates the file if it is missing and runs all statements in one call. QCOMPARE returns from the
// enclosing function on failure, so the helper has to return void, and a failure here ends the
// helper but not the calling test.
void makeSqliteFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Writes the six flags as digits in the order history, saved, vault, settings, logs, backups, so
// that a whole selection fits one table cell. With --remove-vault and --remove-backups the text is
// "001001". The expected texts in commandLine_data() depend on this order.
QString selectionText(const CleanupSelection& s) {
    QString text;
    for (const bool flag : {s.remove_history, s.remove_saved, s.remove_vault, s.remove_settings,
                            s.remove_logs, s.remove_backups})
        text += flag ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

}  // namespace

class TestCleanupRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Silences debug and info output of the database category; its warnings still appear in
        // the test log.
        QLoggingCategory::setFilterRules(
            QStringLiteral("database.debug=false\ndatabase.info=false"));
    }

    // Each row names a kind, which picks the function under test in names(), a file name, and
    // whether that function must accept it. The refused names are near misses that differ from an
    // accepted one in a single respect where possible, because a wrong match would let the
    // clean-up delete a user's file.
    void names_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        // The name is read as UTF-8 because one row holds a character outside Latin-1. Kind and
        // name together form the row's label, so a failure tells which rule broke.
        const auto row = [](const char* kind, const char* name, bool ours) {
            QTest::addRow("%s %s", kind, name)
                << QString::fromLatin1(kind) << QString::fromUtf8(name) << ours;
        };
        // A known reason, eight digits and six digits, in any letter case, optionally followed by
        // six more digits. "2024013" is refused for having seven digits, the "-12" ending for
        // having two, and "photos" because it is not a known reason.
        row("recovery", "corrupt-20240131-235959", true);
        row("recovery", "PRE-HISTORY-TRACKING-20240131-235959-123456", true);
        row("recovery", "pre-stack-session-20240131-235959", true);
        row("recovery", "corrupt-2024013-235959", false);
        row("recovery", "corrupt-20240131-235959-12", false);
        row("recovery", "photos-20240131-235959", false);
        // Backups count under the present and the former product name, also as hidden ".tmp" files
        // and with SQLite's "-wal" or "-journal" ending. Something must stand between the prefix
        // and ".db", and nothing else may follow: "x.db.bak" is refused.
        row("backup", "quarlo_clipboard_backup_20240101_120000.db", true);
        row("backup", ".quarlo_clipboard_backup_20240101.db.tmp-journal", true);
        row("backup", "Brinwick_Pre_Restore_a.b-c.db-wal", true);
        row("backup", "quarlo_clipboard_backup_.db", false);
        row("backup", "quarlo_clipboard_backup_x.db.bak", false);
        row("backup", "my_backup_20240101.db", false);
        // Matched against the database name "data.db". The marker may follow the full name or the
        // name without its ending, as in "data.corrupt-1.db-wal". The database itself and a plain
        // ".bak" copy must not match, or clearing damaged copies would take them along.
        row("damaged", "data.db.corrupt-20240101-120000", true);
        row("damaged", "data.db.MALFORMED-x.y-shm", true);
        row("damaged", "data.corrupt-1.db-wal", true);
        row("damaged", ".data.db.recovery.tmp", true);
        row("damaged", "data.db.corrupt-", false);
        row("damaged", "other.db.corrupt-1", false);
        row("damaged", "data.db.bak", false);
        row("damaged", "data.db", false);
        // Either a known word with a non-empty ending, or a generated part as in "ab_cd123". "abc"
        // is too short for the second form. The Kelvin row has eight characters like "ab_cd123",
        // so its length cannot be the reason for the refusal; only the odd letter can.
        row("image", "quarlo_clipboard_open_12.png", true);
        row("image", "quarlo_clipboard_Drag_a-b.PNG", true);
        row("image", "quarlo_clipboard_ab_cd123.png", true);
        row("image", "quarlo_clipboard_abc.png", false);
        row("image", "quarlo_clipboard_open_.png", false);
        // The Kelvin sign folds to "k" under Unicode rules; it is not ours.
        row("image", "quarlo_clipboard_\u212Aabcdefg.png", false);
        row("image", "holiday.png", false);
        // The part after the prefix must not be empty, and it must be a single name: the slash in
        // "a/b" would reach into another folder.
        row("folder", "quarlo_clipboard_share_abc", true);
        row("folder", "quarlo_clipboard_editor_share_X_1", true);
        row("folder", "quarlo_clipboard_files_9", true);
        row("folder", "quarlo-stack-session-x1", true);
        row("folder", "Quarlo-Stack-ab12", true);
        row("folder", "quarlo_clipboard_share_", false);
        row("folder", "quarlo_clipboard_other_abc", false);
        row("folder", "quarlo-stack-a/b", false);
    }
    // Sends the name to the one function its kind belongs to. Kinds without a branch of their own
    // end in the folder check, so a new kind in the table needs a branch here or it would be
    // tested against the wrong rule.
    void names() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, ours);
        bool matched = false;
        if (kind == QLatin1String("recovery"))
            matched = is_recovery_entry_name(name);
        else if (kind == QLatin1String("backup"))
            matched = is_backup_artifact_name(name);
        else if (kind == QLatin1String("damaged"))
            matched = is_damaged_database_artifact_name(name, QStringLiteral("data.db"));
        else if (kind == QLatin1String("image"))
            matched = is_temporary_image_name(name);
        else
            matched = is_temporary_folder_name(name);
        QCOMPARE(matched, ours);
    }

    // The first column names one of the files that ownDatabase() builds. "missing.db" is
    // deliberately not built, so it covers a path with nothing behind it.
    void ownDatabase_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ours");
        QTest::newRow("current database") << QStringLiteral("ours.db") << true;
        QTest::newRow("schema only in the -wal companion") << QStringLiteral("copy.db") << true;
        QTest::newRow("its -wal companion lost") << QStringLiteral("walless.db") << false;
        QTest::newRow("damaged first page") << QStringLiteral("damaged.db") << true;
        QTest::newRow("someone else's tags and favorites") << QStringLiteral("theirs.db") << false;
        QTest::newRow("a history table alone") << QStringLiteral("lonely.db") << false;
        QTest::newRow("table names in a text file") << QStringLiteral("notes.txt") << false;
        QTest::newRow("empty file") << QStringLiteral("empty.db") << false;
        QTest::newRow("missing") << QStringLiteral("missing.db") << false;
    }
    // Every row builds the full set of files in a fresh temporary folder and then asks about just
    // one of them, so rows cannot influence each other.
    void ownDatabase() {
        QFETCH(QString, file);
        QFETCH(bool, ours);
        QTemporaryDir dir;
        // The second path receives the copy whose schema is still in its "-wal" companion; the
        // copy to "walless.db" further down must therefore come after this call.
        createOwnDatabase(dir.filePath(QStringLiteral("ours.db")),
                          dir.filePath(QStringLiteral("copy.db")));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("ours.db")),
                            dir.filePath(QStringLiteral("damaged.db"))));
        // Copies the main file alone. Without the companion no schema is left to recognise, so the
        // answer turns from true to false.
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("copy.db")),
                            dir.filePath(QStringLiteral("walless.db"))));
        {
            QFile damaged(dir.filePath(QStringLiteral("damaged.db")));
            // An SQLite file starts with a 100-byte header, and the first page's b-tree header
            // follows it. Overwriting eight bytes from offset 100 keeps the file recognisable as
            // SQLite while its schema can no longer be read. The enclosing block closes the file,
            // so the bytes are written out before the check reads them.
            QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(100));
            damaged.write(QByteArray(8, '\xff'));
        }
        // Table names as common as these appear in other programs' databases, so they must not be
        // enough to claim a file.
        makeSqliteFile(dir.filePath(QStringLiteral("theirs.db")),
                       "CREATE TABLE tags (x); CREATE TABLE favorites (y);");
        // One table with a matching name is not proof either.
        makeSqliteFile(dir.filePath(QStringLiteral("lonely.db")),
                       "CREATE TABLE clipboard_items (x);");
        // Holds the sort of text a damaged schema page would still show, but in a file that is no
        // SQLite database. The search for table names must not be satisfied by this.
        writeFile(dir.filePath(QStringLiteral("notes.txt")),
                  "tableclipboard_itemsclipboard_items tablevault_itemsvault_items");
        writeFile(dir.filePath(QStringLiteral("empty.db")), "");
        QCOMPARE(is_own_database_file(dir.filePath(file)), ours);
    }

    // An empty refusal means that the path is accepted; otherwise it is the start of the message,
    // to which appRoots() adds the path. "{root}" stands for the temporary folder, whose location
    // is known only once the test runs.
    void appRoots_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        // The two texts separate the reasons for a refusal. A wrong name or place is "unsafe", and
        // so is a link that leads to a folder of another name. A link is reported as "symlinked"
        // when its target has the right name, even if that target no longer exists.
        const QString unsafe = QStringLiteral("Refusing unsafe application data path: ");
        const QString linked = QStringLiteral("Refusing symlinked application data path: ");
        QTest::newRow("the program's folder")
            << QStringLiteral("{root}/roaming/Quarlo Clipboard") << QString();
        // The trailing slash checks the cleaning as well: the accepted path has to come back as
        // "{root}/roaming/BRINWICK".
        QTest::newRow("the former product's, any case")
            << QStringLiteral("{root}/roaming/BRINWICK/") << QString();
        QTest::newRow("not there yet")
            << QStringLiteral("{root}/new/deeper/Quarlo Clipboard") << QString();
        QTest::newRow("another name") << QStringLiteral("{root}/roaming/Documents") << unsafe;
        QTest::newRow("directly in the root folder")
            << QStringLiteral("/Quarlo Clipboard") << unsafe;
        QTest::newRow("the root folder") << QStringLiteral("/") << unsafe;
        QTest::newRow("link to a folder of another name")
            << QStringLiteral("{root}/to-documents/Quarlo Clipboard") << unsafe;
        QTest::newRow("link to the program's folder")
            << QStringLiteral("{root}/to-app/Quarlo Clipboard") << linked;
        QTest::newRow("link whose target is gone")
            << QStringLiteral("{root}/dangling/Quarlo Clipboard") << linked;
    }
    void appRoots() {
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/roaming/Quarlo Clipboard"));
        QDir().mkpath(root + QStringLiteral("/roaming/Documents"));
        // Creates the parents for the three links; the links themselves become their last path
        // element. The folder under "gone" serves as a target for a moment and is removed again
        // below.
        for (const char* folder : {"to-documents", "to-app", "dangling", "gone/Quarlo Clipboard"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
        QVERIFY(QFile::link(root + QStringLiteral("/roaming/Documents"),
                            root + QStringLiteral("/to-documents/Quarlo Clipboard")));
        QVERIFY(QFile::link(root + QStringLiteral("/roaming/Quarlo Clipboard"),
                            root + QStringLiteral("/to-app/Quarlo Clipboard")));
        QVERIFY(QFile::link(root + QStringLiteral("/gone/Quarlo Clipboard"),
                            root + QStringLiteral("/dangling/Quarlo Clipboard")));
        // Removed after the link was made, which leaves "dangling/Quarlo Clipboard" pointing at
        // nothing.
        QVERIFY(QDir(root + QStringLiteral("/gone/Quarlo Clipboard")).removeRecursively());

        path.replace(QStringLiteral("{root}"), root);
        QString message;
        try {
            // An accepted path is returned in its cleaned form and leaves the message empty. A
            // path that should have been refused but was not therefore fails at the comparison
            // after the try block.
            QCOMPARE(cleanup_fs::validate_app_root(path), QDir::cleanPath(path));
        } catch (const CleanupError& e) {
            message = e.message();
        }
        // For "{root}/roaming/Documents" this expects "Refusing unsafe application data path: "
        // followed by that path with the real folder filled in.
        QCOMPARE(message, refusal.isEmpty() ? QString() : refusal + QDir::cleanPath(path));
    }

    // The selection and app folder columns are compared for outcome Run only; in the Help and
    // Error rows they are mere fillers.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("appDir");
        using O = CleanupCommandLine::Outcome;
        QTest::newRow("nothing") << QStringList() << int(O::Run) << QString()
                                 << QStringLiteral("000000") << QString();
        // The mode switch itself is accepted in the list and sets nothing. Vault is the third
        // digit and backups the sixth, hence "001001".
        QTest::newRow("mode switch and flags")
            << QStringList{QStringLiteral("--uninstall-cleanup"), QStringLiteral("--remove-vault"),
                           QStringLiteral("--remove-backups")}
            << int(O::Run) << QString() << QStringLiteral("001001") << QString();
        QTest::newRow("value after the switch")
            << QStringList{QStringLiteral("--app-dir"), QStringLiteral("/x/Quarlo Clipboard")}
            << int(O::Run) << QString() << QStringLiteral("000000")
            << QStringLiteral("/x/Quarlo Clipboard");
        QTest::newRow("value after an equals sign")
            << QStringList{QStringLiteral("--app-dir=/y/Brinwick"), QStringLiteral("--remove-logs")}
            << int(O::Run) << QString() << QStringLiteral("000010")
            << QStringLiteral("/y/Brinwick");
        // Help is honoured although an unknown switch stands before it, so the parser may not stop
        // at the first error.
        QTest::newRow("help wins over the rest")
            << QStringList{QStringLiteral("--remove-logs"), QStringLiteral("--nope"),
                           QStringLiteral("-h")}
            << int(O::Help) << QString() << QStringLiteral("000000") << QString();
        // Unknown arguments are collected in their order and joined by a space, with or without
        // leading dashes.
        QTest::newRow("unknown switches are named together")
            << QStringList{QStringLiteral("--remove-everything"), QStringLiteral("stray")}
            << int(O::Error) << QStringLiteral("unrecognized arguments: --remove-everything stray")
            << QStringLiteral("000000") << QString();
        QTest::newRow("value missing at the end")
            << QStringList{QStringLiteral("--backup-dir")} << int(O::Error)
            << QStringLiteral("argument --backup-dir: expected one argument")
            << QStringLiteral("000000") << QString();
        // Taking "--remove-logs" as the file name would hide the forgotten value and drop the logs
        // switch without a word.
        QTest::newRow("a switch is not a value")
            << QStringList{QStringLiteral("--config-file"), QStringLiteral("--remove-logs")}
            << int(O::Error) << QStringLiteral("argument --config-file: expected one argument")
            << QStringLiteral("000000") << QString();
        QTest::newRow("a flag takes no value")
            << QStringList{QStringLiteral("--remove-history=yes")} << int(O::Error)
            << QStringLiteral("argument --remove-history: ignored explicit argument 'yes'")
            << QStringLiteral("000000") << QString();
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        QFETCH(QString, selection);
        QFETCH(QString, appDir);
        const CleanupCommandLine line = CleanupCommandLine::parse(arguments);
        QCOMPARE(int(line.outcome), outcome);
        QCOMPARE(line.error, error);
        if (line.outcome == CleanupCommandLine::Outcome::Run) {
            QCOMPARE(selectionText(line.selection), selection);
            QCOMPARE(line.app_dir, appDir);
        }
    }

    void vaultKeysLeaveTheRestOfTheSettings() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        // The keys are not in alphabetical order and the vault keys stand among the others, so the
        // expected result shows whether the order of the remaining keys is kept.
        writeFile(file,
                  "{\"b\": 1, \"vault_salt\": \"s\", \"a\": {\"x\": [1, 2]}, "
                  "\"vault_verifier\": \"v\", \"name\": \"日本\"}\n");
        QVERIFY(remove_vault_settings(file));
        // The rewritten file is indented by two spaces, keeps non-ASCII letters as they are
        // instead of escaping them, and ends without a line break.
        QCOMPARE(readFile(file), QByteArray("{\n  \"b\": 1,\n  \"a\": {\n    \"x\": [\n      1,\n"
                                            "      2\n    ]\n  },\n  \"name\": \"日本\"\n}"));

        // Nothing to remove in any of these: no vault key, cut-off JSON, an array instead of an
        // object, an empty file. Each counts as success, and the bytes must stay the same; the
        // first text would lose its line break and layout if it were rewritten anyway.
        for (const QByteArray& untouched :
             {QByteArray("{\"hotkey\": \"alt+v\"}\n"), QByteArray("{\"vault_salt\": "),
              QByteArray("[1]"), QByteArray()}) {
            writeFile(file, untouched);
            QVERIFY(remove_vault_settings(file));
            QCOMPARE(readFile(file), untouched);
        }
        // A missing file also counts as success and must not be created along the way.
        QVERIFY(remove_vault_settings(dir.filePath(QStringLiteral("missing.json"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.json"))));
    }

    void settingsPathsNeedTexts() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        writeFile(file, "{\"db_path\": \"/d/x.db\", \"backup_dir\": \"\"}");
        QCOMPARE(read_settings_paths(file).db_path, QStringLiteral("/d/x.db"));
        QVERIFY(read_settings_paths(file).backup_dir.isEmpty());
        // A number or null in place of a text gives an empty path, not a converted one such as
        // "5".
        writeFile(file, "{\"db_path\": 5, \"backup_dir\": null}");
        QVERIFY(read_settings_paths(file).db_path.isEmpty());
        // The path itself is readable here, but the object is never closed. Broken JSON must give
        // nothing at all, not the part before the break.
        writeFile(file, "{\"db_path\": \"/d/x.db\",");
        QVERIFY(read_settings_paths(file).db_path.isEmpty());
    }

    // An older file: a full-text table that keeps its own copy of the texts (where
    // "delete-all" is refused) and some tables not there at all.
    void emptyingAnOlderLayout() {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("old.db"));
        makeSqliteFile(db,
                       "CREATE TABLE clipboard_items (id INTEGER PRIMARY KEY, content_text TEXT);"
                       "CREATE VIRTUAL TABLE clips_fts USING fts5(content_text);"
                       "CREATE TABLE favorites (id INTEGER PRIMARY KEY, item_id INTEGER);"
                       "INSERT INTO clipboard_items (content_text) VALUES ('alpha beta');"
                       "INSERT INTO clips_fts (content_text) VALUES ('alpha beta');"
                       "INSERT INTO favorites (item_id) VALUES (1);");
        // Tables such as tags are absent from this layout, and the call must get past them without
        // throwing.
        empty_database_tables(db, {true, true, false});
        QCOMPARE(countRows(db, "SELECT COUNT(*) FROM clipboard_items"), 0);
        // MATCH asks the full-text index, so this shows that the word is gone from the index as
        // well as from the table.
        QCOMPARE(countRows(db, "SELECT COUNT(*) FROM clips_fts WHERE clips_fts MATCH 'alpha'"), 0);
        QCOMPARE(countRows(db, "SELECT COUNT(*) FROM favorites"), 0);
    }

    void databaseErrorsNameTheFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data.db"));
        writeFile(file, "not a database at all, but long enough to be read as a header....");
        try {
            empty_database_tables(file, {true, false, false});
            // Reached only if the call returns normally; without it, a silently accepted file
            // would pass the test.
            QFAIL("no error");
        } catch (const CleanupError& e) {
            // Compares the beginning only, so whatever detail follows the path is left open.
            QVERIFY2(
                e.message().startsWith(QStringLiteral("Could not clean the database: ") + file),
                qPrintable(e.message()));
        }
    }
};

}  // namespace test_cleanup_rules

QUARLO_TEST_GUILESS_MAIN(test_cleanup_rules::TestCleanupRules)
#include "test_cleanup_rules.moc"
