// The uninstall clean-up mode run as the uninstaller runs it: the program with
// "--uninstall-cleanup" over a tree of user data, checked entry by entry afterwards.

#include "support/test_environment.h"
#include "uninstall_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_uninstall_runs {

using namespace quarlo::test;

namespace {

// Ends in a slash for two uses: file names are appended to it directly, and as an entry in a
// "gone" list it covers the folder with all its contents. It has to stay above the lists below,
// which are built from it when the program starts.
const QString APP = QStringLiteral("roaming/Quarlo Clipboard/");
const QString LEGACY = QStringLiteral("roaming/Brinwick/");

// The end of the settings file, with the two vault keys between ordinary ones. runs() compares the
// cleaned file with this text minus those keys, so a change here needs the same change there.
const QByteArray CONFIG_TAIL =
    "\"hotkey\": \"alt+q\",\n  \"language\": \"de\",\n"
    "  \"vault_salt\": \"c2FsdA==\",\n  \"vault_verifier\": \"dmVy\",\n"
    "  \"note\": \"Grüße\"\n}";

// The paths every run may remove, by name in the table below.
const QStringList DAMAGED = {APP + QStringLiteral("data/data.db.corrupt-20240101-120000"),
                             APP + QStringLiteral("data/data.malformed-x1.db-wal"),
                             APP + QStringLiteral("data/.data.db.recovery.tmp"),
                             APP + QStringLiteral("data/recovery/")};
// One finished backup, one hidden temporary file and one backup under the former product name. The
// other files that buildTree() puts in the same folder must survive.
const QStringList BACKUPS = {QStringLiteral("backups/quarlo_clipboard_backup_20240101_120000.db"),
                             QStringLiteral("backups/.quarlo_clipboard_backup_20240102.db.tmp"),
                             QStringLiteral("backups/brinwick_backup_20220101.db")};
// The supporters cache lies in the data folder but goes with the logs; the row "vault and
// settings" expects it to go with the settings too.
const QStringList LOGS = {APP + QStringLiteral("logs/"),
                          APP + QStringLiteral("data/supporters_cache.json")};
// The cache folder must stay the last entry: one row cuts it off with mid() and lists the folders
// inside it instead.
const QStringList TEMPORARY = {QStringLiteral("runtime/TEMP/quarlo_clipboard_open_12.png"),
                               QStringLiteral("runtime/TEMP/quarlo_clipboard_ab_cd123.png"),
                               QStringLiteral("runtime/TEMP/quarlo_clipboard_share_abc/"),
                               QStringLiteral("runtime/TEMP/quarlo-stack-session-x1/"),
                               QStringLiteral("home/.cache/quarlo-clipboard/")};
// Found through db_path in the former product's settings, and expected to go only when everything
// is removed. "keep.txt" beside them is left out because it has to stay.
const QStringList ELSEWHERE = {QStringLiteral("elsewhere/brinwick.db"),
                               QStringLiteral("elsewhere/brinwick.db.corrupt-7"),
                               QStringLiteral("elsewhere/recovery/")};

// One path as snapshot() saw it. At most one of the two flags is set, and the content stays empty
// for links and folders.
struct Entry {
    bool link = false;
    bool folder = false;
    QByteArray content;
};

// The name depends on the user id, so the test has to work it out at run time. The program started
// by the test runs under the same id and arrives at the same name.
QString tempFolderName() {
    return QStringLiteral("quarlo-clipboard-") + QString::number(::getuid());
}

// Fills in the two placeholders of the tables. For user id 1000, "runtime/TEMP/holiday.png"
// becomes "runtime/quarlo-clipboard-1000/holiday.png". The root goes in first and the match is
// case-sensitive, so lower-case "temp" in a path is left alone.
QString expand(QString text, const QString& root) {
    return text.replace(QStringLiteral("{root}"), root)
        .replace(QStringLiteral("TEMP"), tempFolderName());
}

QStringList expandAll(const QStringList& list, const QString& root) {
    QStringList out;
    for (const QString& item : list)
        out.append(expand(item, root));
    return out;
}

// For databases that do not have the program's own schema. It returns void because QCOMPARE leaves
// the function when a check fails.
void makeSqliteFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The user data of one person: both per-user roots, a backup folder, a database that the
// former product's settings point to, the program's private temporary folder, and files of
// the user's own beside all of them.
void buildTree(const TestEnvironment& env, const QString& configDbPath,
               const QStringList& extraFiles) {
    const QString root = env.root();
    // Paths are relative to the test root and may use the placeholders. Where the content does not
    // matter, the single letter "x" will do; it still lets runs() notice a change.
    const auto file = [&](const QString& relative, const QByteArray& bytes = "x") {
        writeFile(env.path(expand(relative, root)), bytes);
    };
    QByteArray config =
        "{\n  \"backup_dir\": \"" + env.path(QStringLiteral("backups")).toUtf8() + "\",\n  ";
    // Without a configured path the settings carry no db_path, and the program works on the
    // default database in its data folder.
    if (!configDbPath.isEmpty())
        config += "\"db_path\": \"" + env.path(configDbPath).toUtf8() + "\",\n  ";
    file(APP + QStringLiteral("config.json"), config + CONFIG_TAIL);
    // SQLite creates a missing file but not a missing folder, so the folder comes first.
    QDir().mkpath(env.path(APP + QStringLiteral("data")));
    createOwnDatabase(env.path(APP + QStringLiteral("data/data.db")));
    file(APP + QStringLiteral("data/data.db.corrupt-20240101-120000"));
    file(APP + QStringLiteral("data/data.malformed-x1.db-wal"));
    file(APP + QStringLiteral("data/.data.db.recovery.tmp"));
    // The name resembles a damaged copy but is not one. It must survive every run except the one
    // that removes the whole application folder.
    file(APP + QStringLiteral("data/data.db.bak"), "the user's own copy");
    file(APP + QStringLiteral("data/recovery/corrupt-20240101-120000/data.db"));
    file(APP + QStringLiteral("data/supporters_cache.json"), "[]");
    file(APP + QStringLiteral("logs/quarlo_clipboard.log"));
    file(APP + QStringLiteral("logs/quarlo_clipboard.log.1"));
    // Settings of the former product that lead to a database outside both application folders.
    file(LEGACY + QStringLiteral("config.json"),
         "{\"db_path\": \"" + env.path(QStringLiteral("elsewhere/brinwick.db")).toUtf8() + "\"}");
    file(LEGACY + QStringLiteral("data/data.db"));
    QDir().mkpath(env.path(QStringLiteral("elsewhere")));
    createOwnDatabase(env.path(QStringLiteral("elsewhere/brinwick.db")));
    file(QStringLiteral("elsewhere/brinwick.db.corrupt-7"));
    file(QStringLiteral("elsewhere/recovery/pre-expansion-20230101-101010/brinwick.db"));
    file(QStringLiteral("elsewhere/keep.txt"));
    for (const QString& backup : BACKUPS)
        file(backup);
    // Two near misses in the backup folder: a database with a foreign name, and a backup name with
    // an extra ending.
    file(QStringLiteral("backups/my-own.db"), "the user's database");
    file(QStringLiteral("backups/quarlo_clipboard_backup_1.db.txt"));
    const QString temp = env.path(QStringLiteral("runtime/") + tempFolderName());
    QDir().mkpath(temp);
    // mkpath() leaves the access rights to the umask, so they are narrowed here to the owner
    // alone, as befits a private folder.
    QFile::setPermissions(temp,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    file(QStringLiteral("runtime/TEMP/quarlo_clipboard_open_12.png"));
    file(QStringLiteral("runtime/TEMP/quarlo_clipboard_ab_cd123.png"));
    file(QStringLiteral("runtime/TEMP/quarlo_clipboard_share_abc/Quarlo Clipboard Image.png"));
    file(QStringLiteral("runtime/TEMP/quarlo-stack-session-x1/notes.txt"));
    // Must stay, as must the next entry, which has the name of a share folder but is a plain file:
    // the name alone is not enough, the type has to fit as well.
    file(QStringLiteral("runtime/TEMP/holiday.png"));
    file(QStringLiteral("runtime/TEMP/quarlo_clipboard_share_file"));
    // Restored file snapshots live in the disk-backed folder under the cache home.
    file(QStringLiteral("home/.cache/quarlo-clipboard/quarlo_clipboard_files_ab12/report.pdf"));
    file(QStringLiteral("home/.cache/quarlo-clipboard/quarlo-stack-k3/notes.txt"));
    QFile::setPermissions(env.path(QStringLiteral("home/.cache/quarlo-clipboard")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(env.path(QStringLiteral("links")));
    // Points at the real application folder, so following the link would destroy real data of the
    // tree.
    QVERIFY(QFile::link(env.path(QStringLiteral("roaming/Quarlo Clipboard")),
                        env.path(QStringLiteral("links/Quarlo Clipboard"))));
    // An application folder by name, but in a place the program does not know.
    QDir().mkpath(env.path(QStringLiteral("moved/Quarlo Clipboard")));
    QDir().mkpath(env.path(QStringLiteral("mine")));
    // Another program's database that happens to have tables named tags and favorites, each with a
    // row that must survive.
    makeSqliteFile(env.path(QStringLiteral("mine/app.sqlite")),
                   "CREATE TABLE tags (name TEXT); CREATE TABLE favorites (url TEXT);"
                   "INSERT INTO tags VALUES ('mine'); INSERT INTO favorites VALUES ('u');");
    QDir().mkpath(env.path(QStringLiteral("damaged")));
    createOwnDatabase(env.path(QStringLiteral("damaged/history.db")));
    {
        // Scramble the first page's b-tree header: SQLite can no longer read the schema.
        QFile damaged(env.path(QStringLiteral("damaged/history.db")));
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(100));
        damaged.write(QByteArray(8, '\xff'));
    }
    // Lies beside a configured database, so it shows that damaged copies are looked for there too
    // and not just in the default data folder.
    file(QStringLiteral("damaged/history.db.corrupt-1"));
    for (const QString& extra : extraFiles)
        file(extra);
}

// Maps each path below the root to its entry. Folder keys end in a slash, as in "backups/", while
// files do not, as in "backups/my-own.db"; the "gone" lists use the same form. Links are recorded
// but not entered, because the iterator is not told to follow them. The System filter is what
// makes Qt list broken links.
QMap<QString, Entry> snapshot(const QString& root) {
    QMap<QString, Entry> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        Entry entry;
        entry.link = info.isSymLink();
        // isDir() follows links, so a link to a folder has to be ruled out first.
        entry.folder = !entry.link && info.isDir();
        if (!entry.link && !entry.folder)
            entry.content = readFile(path);
        QString relative = QDir(root).relativeFilePath(path);
        if (entry.folder)
            relative += QLatin1Char('/');
        entries.insert(relative, entry);
    }
    return entries;
}

// An entry ending in a slash covers the folder and everything under it; any other entry covers
// just the exact path. "logs/" thus covers "logs/a.log", but "data.db" covers neither
// "data.db-wal" nor "data.db.bak", which must be listed if they are to go.
bool covered(const QString& relative, const QStringList& gone) {
    for (const QString& g : gone) {
        if (relative == g || (g.endsWith(QLatin1Char('/')) && relative.startsWith(g)))
            return true;
    }
    return false;
}

// lstat() looks at the entry itself, so a link left behind counts as present even when its target
// is gone.
bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

class TestUninstallRuns : public QObject {
    Q_OBJECT

private:
    // The exit code -1 stands for a run that did not start, crashed or took too long. No row
    // expects it, so such a run fails the comparison.
    struct Outcome {
        int exitCode = -1;
        QByteArray standardError;
    };

    // Puts the mode switch in front of the given arguments. The child process inherits the
    // environment of the test, which is why the callers create their TestEnvironment first.
    static Outcome runProgram(const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral(QUARLO_EXECUTABLE),
                QStringList{QStringLiteral("--uninstall-cleanup")} + arguments);
        // After 30 seconds the default Outcome is returned, and the destructor of QProcess ends a
        // child that is still running.
        if (!p.waitForFinished(30000))
            return {};
        // An exit code has meaning only after a normal exit, so a crash is turned into -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardError()};
    }

private Q_SLOTS:
    void initTestCase() {
        // Applies to the test process alone; logging in the started program is not affected by it.
        QLoggingCategory::setFilterRules(
            QStringLiteral("database.debug=false\ndatabase.info=false"));
    }

    // Each row is a full account of one run. Paths in "gone" must have vanished and files in
    // "changed" may have new content. Everything else in the tree has to be byte for byte the
    // same, and nothing new may appear. A path forgotten in a row therefore makes the test fail
    // instead of passing unnoticed.
    void runs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("configDbPath");
        QTest::addColumn<QStringList>("extraFiles");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<int>("exitCode");
        // The end that standard error must have. An empty text demands that nothing was printed at
        // all.
        QTest::addColumn<QString>("error");
        // Checked on the default database when it remains: query=expected count.
        QTest::addColumn<QStringList>("counts");

        const QString db = APP + QStringLiteral("data/data.db");
        const QString config = APP + QStringLiteral("config.json");
        // The row counts createOwnDatabase() starts with. Rows that leave the default database
        // alone use them to show that it is still readable and full.
        const QStringList intact = {QStringLiteral("SELECT COUNT(*) FROM clipboard_items=2"),
                                    QStringLiteral("SELECT COUNT(*) FROM favorites=1"),
                                    QStringLiteral("SELECT COUNT(*) FROM vault_items=1")};
        const QStringList allDatabase = {QStringLiteral("--remove-history"),
                                         QStringLiteral("--remove-saved"),
                                         QStringLiteral("--remove-vault")};
        const QStringList everything =
            allDatabase + QStringList{QStringLiteral("--remove-settings"),
                                      QStringLiteral("--remove-logs"),
                                      QStringLiteral("--remove-backups")};

        QTest::newRow("no switch") << QStringList() << QString() << QStringList() << QStringList()
                                   << QStringList() << 0 << QString() << intact;
        // The database stays as a file and loses its history rows. Saved items, vault and metadata
        // keep their counts. The damaged copies go as a whole, since they may hold the same
        // history.
        QTest::newRow("history only")
            << QStringList{QStringLiteral("--remove-history")} << QString() << QStringList()
            << DAMAGED << QStringList{db} << 0 << QString()
            << QStringList{QStringLiteral("SELECT COUNT(*) FROM clipboard_items=0"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_formats=0"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_item_tags=0"),
                           QStringLiteral("SELECT COUNT(*) FROM privacy_stats=0"),
                           QStringLiteral("SELECT COUNT(*) FROM clips_fts WHERE clips_fts MATCH "
                                          "'hello'=0"),
                           QStringLiteral("SELECT COUNT(*) FROM favorites=1"),
                           QStringLiteral("SELECT COUNT(*) FROM favorite_tags=1"),
                           QStringLiteral("SELECT COUNT(*) FROM tags=1"),
                           QStringLiteral("SELECT COUNT(*) FROM stack_profiles=1"),
                           QStringLiteral("SELECT COUNT(*) FROM vault_items=1"),
                           QStringLiteral("SELECT COUNT(*) FROM app_metadata=3")};
        // The links between items and tags go with the tags, although the two history items stay.
        QTest::newRow("saved only")
            << QStringList{QStringLiteral("--remove-saved")} << QString() << QStringList()
            << DAMAGED << QStringList{db} << 0 << QString()
            << QStringList{QStringLiteral("SELECT COUNT(*) FROM favorites=0"),
                           QStringLiteral("SELECT COUNT(*) FROM favorite_tags=0"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_item_tags=0"),
                           QStringLiteral("SELECT COUNT(*) FROM tags=0"),
                           QStringLiteral("SELECT COUNT(*) FROM smart_collections=0"),
                           QStringLiteral("SELECT COUNT(*) FROM stack_profile_items=0"),
                           QStringLiteral("SELECT COUNT(*) FROM stack_profiles=0"),
                           QStringLiteral("SELECT COUNT(*) FROM stack_session_items=0"),
                           QStringLiteral("SELECT COUNT(*) FROM stack_session_state=0"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_items=2"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_formats=1"),
                           QStringLiteral("SELECT COUNT(*) FROM vault_items=1")};
        // Written as extra files for this row, to show that SQLite's companion files do not
        // outlive the database they belong to.
        const QStringList companions = {db + QStringLiteral("-wal"), db + QStringLiteral("-shm"),
                                        db + QStringLiteral("-journal")};
        // With all three switches nothing in the database is worth keeping, so the file is deleted
        // instead of emptied. The count list is empty because there is nothing left to query. The
        // settings remain but lose their vault keys.
        QTest::newRow("all three database switches")
            << allDatabase << QString() << companions << DAMAGED + companions + QStringList{db}
            << QStringList{config} << 0 << QString() << QStringList();
        // The settings change along with the database, because the vault's salt and verifier are
        // kept there. Of the three metadata rows, the two whose keys begin with "vault" go.
        QTest::newRow("vault only")
            << QStringList{QStringLiteral("--remove-vault")} << QString() << QStringList()
            << DAMAGED << QStringList{db, config} << 0 << QString()
            << QStringList{QStringLiteral("SELECT COUNT(*) FROM vault_items=0"),
                           QStringLiteral("SELECT COUNT(*) FROM app_metadata WHERE key LIKE "
                                          "'vault%'=0"),
                           QStringLiteral("SELECT COUNT(*) FROM app_metadata=1"),
                           QStringLiteral("SELECT COUNT(*) FROM clipboard_items=2"),
                           QStringLiteral("SELECT COUNT(*) FROM favorites=1")};
        // The settings file is deleted here, so it belongs in "gone" and not in "changed" as in
        // the row above.
        QTest::newRow("vault and settings")
            << QStringList{QStringLiteral("--remove-vault"), QStringLiteral("--remove-settings")}
            << QString() << QStringList()
            << DAMAGED + QStringList{config, APP + QStringLiteral("data/supporters_cache.json")}
            << QStringList{db} << 0 << QString()
            << QStringList{QStringLiteral("SELECT COUNT(*) FROM vault_items=0")};
        // No database switch is given, so the damaged copies stay.
        QTest::newRow("backups") << QStringList{QStringLiteral("--remove-backups")} << QString()
                                 << QStringList() << BACKUPS << QStringList() << 0 << QString()
                                 << intact;
        // The temporary images and folders are removed together with the logs.
        QTest::newRow("logs") << QStringList{QStringLiteral("--remove-logs")} << QString()
                              << QStringList() << LOGS + TEMPORARY << QStringList() << 0
                              << QString() << intact;
        // The user's file keeps its folder alive. mid() drops the last entry of TEMPORARY, the
        // whole cache folder, and the program's two folders inside it are named one by one
        // instead.
        QTest::newRow("logs: a file of the user's keeps the files folder")
            << QStringList{QStringLiteral("--remove-logs")} << QString()
            << QStringList{QStringLiteral("home/.cache/quarlo-clipboard/mine.txt")}
            << LOGS + TEMPORARY.mid(0, TEMPORARY.size() - 1) +
                   QStringList{QStringLiteral("home/.cache/quarlo-clipboard/quarlo_clipboard_files_ab12/"),
                               QStringLiteral("home/.cache/quarlo-clipboard/quarlo-stack-k3/")}
            << QStringList() << 0 << QString() << intact;
        // Both application folders go completely, so even "data.db.bak" inside them is removed. In
        // the other folders the user's own files stay.
        QTest::newRow("everything") << everything << QString() << QStringList()
                                    << QStringList{APP, LEGACY} + BACKUPS + TEMPORARY + ELSEWHERE
                                    << QStringList() << 0 << QString() << QStringList();
        // The name "Other" is refused, and the refusal stops the whole run: the default database
        // keeps its history, and the log file in the wrong folder stays. A refused path gives exit
        // code 1.
        QTest::newRow("wrong app dir")
            << QStringList{QStringLiteral("--remove-history"), QStringLiteral("--remove-logs"),
                           QStringLiteral("--app-dir"), QStringLiteral("{root}/roaming/Other")}
            << QString() << QStringList{QStringLiteral("roaming/Other/logs/x.log")} << QStringList()
            << QStringList() << 1
            << QStringLiteral(
                   "Uninstall cleanup did not complete.\n"
                   "Refusing unsafe application data path: {root}/roaming/Other\n")
            << intact;
        // A command line that cannot be read gives exit code 2, and the valid switch before the
        // unknown one is not carried out.
        QTest::newRow("unknown switch")
            << QStringList{QStringLiteral("--remove-history"), QStringLiteral("--remove-all")}
            << QString() << QStringList() << QStringList() << QStringList() << 2
            << QStringLiteral("error: unrecognized arguments: --remove-all\n") << intact;
        QTest::newRow("switch without its value")
            << QStringList{QStringLiteral("--remove-logs"), QStringLiteral("--db-path")}
            << QString() << QStringList() << QStringList() << QStringList() << 2
            << QStringLiteral("error: argument --db-path: expected one argument\n") << intact;
        // Although the link leads to the real application folder, nothing may be removed, not even
        // the backups outside it.
        QTest::newRow("symlinked root")
            << everything + QStringList{QStringLiteral("--app-dir"),
                                        QStringLiteral("{root}/links/Quarlo Clipboard")}
            << QString() << QStringList() << QStringList() << QStringList() << 1
            << QStringLiteral(
                   "Refusing symlinked application data path: "
                   "{root}/links/Quarlo Clipboard\n")
            << intact;
        // The folder's name is right, but deleting a whole tree also needs a known location. The
        // backups and temporary files stay too, so the refusal must come before the first
        // deletion.
        QTest::newRow("everything from an unknown location")
            << everything + QStringList{QStringLiteral("--app-dir"),
                                        QStringLiteral("{root}/moved/Quarlo Clipboard")}
            << QString() << QStringList() << QStringList() << QStringList() << 1
            << QStringLiteral(
                   "Refusing unrecognized recursive application data path: "
                   "{root}/moved/Quarlo Clipboard\n")
            << intact;
        // The settings point at another program's database. It stays unchanged, and the run does
        // not fall back to the default database either.
        QTest::newRow("configured database of someone else")
            << QStringList{QStringLiteral("--remove-saved")} << QStringLiteral("mine/app.sqlite")
            << QStringList() << QStringList() << QStringList() << 1
            << QStringLiteral(
                   "Uninstall cleanup did not complete.\n"
                   "Refusing unrecognized database file: {root}/mine/app.sqlite\n")
            << intact;
        // The schema cannot be read, yet the file is still recognised as the program's own and
        // deleted whole. The default database is not the configured one, so it keeps its rows,
        // while the damaged copies beside it go as well.
        QTest::newRow("configured damaged database of ours")
            << allDatabase << QStringLiteral("damaged/history.db") << QStringList()
            << DAMAGED + QStringList{QStringLiteral("damaged/history.db"),
                                     QStringLiteral("damaged/history.db.corrupt-1")}
            << QStringList{config} << 0 << QString() << intact;
    }

    // Builds the tree, records it, runs the program once and compares the two snapshots in both
    // directions. The settings text and the row counts are checked last.
    void runs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, configDbPath);
        QFETCH(QStringList, extraFiles);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, changed);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QFETCH(QStringList, counts);

        TestEnvironment env;
        const QString root = env.root();
        buildTree(env, configDbPath, extraFiles);
        const QString dbPath = env.path(APP + QStringLiteral("data/data.db"));
        // Taken before the run, for the check further down that the file has shrunk.
        const qint64 sizeBefore = QFileInfo(dbPath).size();
        const QMap<QString, Entry> before = snapshot(root);
        // Snapshot keys contain the real name of the temporary folder, so the lists have to be
        // expanded before they can be compared.
        gone = expandAll(gone, root);
        changed = expandAll(changed, root);

        const Outcome outcome = runProgram(expandAll(arguments, root));
        QVERIFY2(outcome.standardError.endsWith(expand(error, root).toUtf8()),
                 outcome.standardError.constData());
        // Every text ends with an empty one, so the check above proves nothing for a run without
        // an error; this one demands silence.
        if (error.isEmpty())
            QVERIFY2(outcome.standardError.isEmpty(), outcome.standardError.constData());
        QCOMPARE(outcome.exitCode, exitCode);

        const QMap<QString, Entry> after = snapshot(root);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString& relative = it.key();
            // "Gone" is looked at first. A covered path must have left the disk, and its content
            // is of no further interest.
            if (covered(relative, gone)) {
                QVERIFY2(!present(env.path(relative)),
                         qPrintable(relative + QStringLiteral(" is still there")));
                continue;
            }
            QVERIFY2(after.contains(relative),
                     qPrintable(relative + QStringLiteral(" was deleted")));
            // An entry of the same name is not enough: a link replaced by a copy of its target, or
            // a folder by a file, fails here.
            QCOMPARE(after[relative].link, it->link);
            QCOMPARE(after[relative].folder, it->folder);
            if (!changed.contains(relative))
                QVERIFY2(after[relative].content == it->content,
                         qPrintable(relative + QStringLiteral(" was changed")));
        }
        // The other direction: lock files, temporary files or SQLite companions left behind by the
        // run would be found here.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QVERIFY2(before.contains(it.key()), qPrintable(it.key() + QStringLiteral(" appeared")));

        const QString configPath = env.path(APP + QStringLiteral("config.json"));
        if (changed.contains(APP + QStringLiteral("config.json"))) {
            // Only the PIN keys go; the rest keeps its order, its letters and its layout.
            const QByteArray text = readFile(configPath);
            QVERIFY2(text.endsWith("\"hotkey\": \"alt+q\",\n  \"language\": \"de\",\n"
                                   "  \"note\": \"Grüße\"\n}"),
                     text.constData());
            // The ending compared above lies behind the removed keys; this covers the part in
            // front of it as well.
            QVERIFY(!text.contains("vault"));
        }
        // Deleted rows only free pages inside an SQLite file, so a drop below half its size shows
        // that the space was given back and the old texts did not stay in it. The check applies
        // when the row's first count is "clipboard_items=0", so that count must stay first. The
        // first condition also keeps first() away from an empty list.
        if (changed.contains(APP + QStringLiteral("data/data.db")) && present(dbPath) &&
            counts.first().contains(QLatin1String("clipboard_items=0")))
            QVERIFY(QFileInfo(dbPath).size() < sizeBefore / 2);
        for (const QString& count : counts) {
            // Splits at the last equals sign, so a query may contain others: "SELECT COUNT(*) FROM
            // app_metadata=3" gives the query and 3. The queries come after the second snapshot,
            // so opening the database here cannot add entries to it.
            const qsizetype equals = count.lastIndexOf(QLatin1Char('='));
            QCOMPARE(countRows(dbPath, count.left(equals).toUtf8()),
                     count.mid(equals + 1).toLongLong());
        }
    }

    void noSwitchRemovesOnlyEmptyFolders() {
        TestEnvironment env;
        QDir().mkpath(env.path(APP + QStringLiteral("data")));
        QDir().mkpath(env.path(APP + QStringLiteral("logs")));
        // With no switch, the run still clears away folders that hold nothing, up to the
        // application folder itself.
        QCOMPARE(runProgram({}).exitCode, 0);
        QVERIFY(!present(env.path(APP)));

        // One letter is no valid database, but without a switch the content does not matter: the
        // file stays and keeps its folders, while the empty logs folder beside it goes.
        writeFile(env.path(APP + QStringLiteral("data/data.db")), "x");
        QDir().mkpath(env.path(APP + QStringLiteral("logs")));
        QCOMPARE(runProgram({}).exitCode, 0);
        QVERIFY(present(env.path(APP + QStringLiteral("data/data.db"))));
        QVERIFY(!present(env.path(APP + QStringLiteral("logs"))));
    }

    void helpIsPrintedAndNothingElseHappens() {
        TestEnvironment env;
        QProcess p;
        // Started directly because runProgram() passes on standard error only, and the help goes
        // to standard output.
        p.start(QStringLiteral(QUARLO_EXECUTABLE),
                {QStringLiteral("--uninstall-cleanup"), QStringLiteral("--remove-logs"),
                 QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        QVERIFY(help.startsWith("usage: quarlo-clipboard [-h] [--remove-history]"));
        QVERIFY(help.contains("\nQuarlo Clipboard uninstaller cleanup helper.\n"));
        QVERIFY(help.contains("  --backup-dir PATH     backup folder\n"));
        // The mode switch is meant for the uninstaller and stays out of the help text.
        QVERIFY(!help.contains("--uninstall-cleanup"));
        // The environment starts without an application folder, so this shows that asking for help
        // does not create one.
        QVERIFY(!present(env.path(QStringLiteral("roaming/Quarlo Clipboard"))));
    }
};

}  // namespace test_uninstall_runs

QUARLO_TEST_GUILESS_MAIN(test_uninstall_runs::TestUninstallRuns)
#include "test_uninstall_runs.moc"
