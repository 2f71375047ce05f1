/*
 * Checks ConfigManager against real files: a test writes a settings file, an install defaults
 * file, both or neither, builds a manager over the two paths, then compares the values it returns
 * and often the exact bytes left on disk. init() gives every test function and data row a new
 * environment, so nothing carries over between them. Expected log messages are registered before
 * the call that emits them, because QtTest matches a message as it arrives and fails the test if a
 * registered one does not come. The last test goes through get_db_path() and the application's own
 * settings path.
 */
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>
#include "support/test_suite.h"

namespace test_config_manager {

using namespace quarlo;
using quarlo::test::readFile;
using quarlo::test::writeFile;

class TestConfigManager : public QObject {
    Q_OBJECT

private:
    // Owned for the length of one test: the path helpers below dereference it, so they work just
    // between init() and cleanup().
    std::unique_ptr<test::TestEnvironment> env_;
    QString configPath() const { return env_->path(QStringLiteral("app/config.json")); }
    QString defaultsPath() const { return env_->path(QStringLiteral("install/install_defaults.json")); }
    // Each call builds a new manager over the same two paths, with nothing remembered from an
    // earlier one. The result is constructed in place, so ConfigManager need not be copyable or
    // movable.
    ConfigManager store() const { return ConfigManager(configPath(), defaultsPath()); }
    // Hidden files are listed because the temporaries of a write begin with a dot. QDir sorts by
    // name unless told otherwise, so callers can compare against a list in a fixed order.
    QStringList leftovers() const {
        return QDir(env_->path(QStringLiteral("app")))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    // QtTest calls this before each test function, and again before each row of a data-driven one.
    void init() { env_ = std::make_unique<test::TestEnvironment>(); }
    void cleanup() { env_.reset(); }

    void emptyStoreReadsDefaultsAndFirstSetWritesOneKey() {
        ConfigManager s = store();
        // Neither file exists yet, which counts as an empty store and not as damage.
        QVERIFY(s.all().isEmpty());
        QCOMPARE(s.get(QStringLiteral("hotkey"), QStringLiteral("alt+v")).toString(),
                 QStringLiteral("alt+v"));
        QVERIFY(s.set(QStringLiteral("hotkey"), QStringLiteral("ctrl+q")));
        // The layout is pinned down to the byte: two spaces of indentation, a space after the
        // colon and a newline at the end.
        QCOMPARE(readFile(configPath()), QByteArray("{\n  \"hotkey\": \"ctrl+q\"\n}\n"));
    }

    // The written file has three groups of keys. Here the defaults give first_run and window_w,
    // the settings file adds zeta, and the new language goes last. window_w takes its place from
    // the defaults but keeps the stored 700, and first_run is written out although only the
    // defaults held it.
    void fileKeepsInstallDefaultsFirstThenOwnKeysThenNewOnes() {
        writeFile(defaultsPath(), "{\"first_run\": true, \"window_w\": 640}");
        writeFile(configPath(), "{\"zeta\": 1, \"window_w\": 700}");
        ConfigManager s = store();
        QCOMPARE(s.get(QStringLiteral("first_run")).toBool(), true);
        QCOMPARE(s.get(QStringLiteral("window_w")).toInt(), 700);
        QVERIFY(s.set(QStringLiteral("language"), QStringLiteral("de")));
        QCOMPARE(readFile(configPath()),
                 QByteArray("{\n  \"first_run\": true,\n  \"window_w\": 700,\n  \"zeta\": 1,\n"
                            "  \"language\": \"de\"\n}\n"));
    }

    void nestedValuesAndNonAsciiAreWrittenAsThemselves() {
        ConfigManager s = store();
        const QVariantMap sizes{{QStringLiteral("Panel"), QVariantList{700, 660}}};
        // The values travel as a QVariantMap, which sorts its keys, so the new ones reach the file
        // as empty, name, window_sizes_v2 and not in the order listed here.
        QVERIFY(s.update({{QStringLiteral("name"), QStringLiteral("Straße ✓")},
                          {QStringLiteral("window_sizes_v2"), sizes},
                          {QStringLiteral("empty"), QVariantMap{}}}));
        QCOMPARE(readFile(configPath()),
                 QByteArray("{\n  \"empty\": {},\n  \"name\": \"Straße ✓\",\n"
                            "  \"window_sizes_v2\": {\n    \"Panel\": [\n      700,\n      660\n"
                            "    ]\n  }\n}\n"));
        QCOMPARE(s.get(QStringLiteral("window_sizes_v2")).toMap(), sizes);
    }

    void nullIsStoredAndReadAsNull() {
        ConfigManager s = store();
        QVERIFY(s.set(QStringLiteral("db_path"), QVariant()));
        QVERIFY(s.all().contains(QStringLiteral("db_path")));
        // The key is present with a null value, so the fallback is not used: get() falls back for
        // a missing key, not for a null one.
        QVERIFY(!s.get(QStringLiteral("db_path"), QStringLiteral("fallback")).isValid());
        QVERIFY(readFile(configPath()).contains("\"db_path\": null"));
    }

    void deleteBringsTheInstallDefaultBack() {
        writeFile(defaultsPath(), "{\"auto_delete_hours\": 48}");
        ConfigManager s = store();
        QVERIFY(s.set(QStringLiteral("auto_delete_hours"), 2));
        QCOMPARE(s.get(QStringLiteral("auto_delete_hours")).toInt(), 2);
        // Removing drops the stored 2, and the read after it falls through to the 48 of the
        // install defaults.
        QVERIFY(s.remove(QStringLiteral("auto_delete_hours")));
        QCOMPARE(s.get(QStringLiteral("auto_delete_hours")).toInt(), 48);
        // Removing a key that is in neither file counts as success.
        QVERIFY(s.remove(QStringLiteral("never_there")));
    }

    void writingWhatIsStoredLeavesTheFileAlone_data() {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("written");
        QTest::newRow("the same number") << QVariantMap{{QStringLiteral("window_w"), 700}} << false;
        QTest::newRow("the same values") << QVariantMap{{QStringLiteral("window_w"), 700},
                                                        {QStringLiteral("name"), QStringLiteral("Straße")}}
                                         << false;
        QTest::newRow("one value new") << QVariantMap{{QStringLiteral("window_w"), 700},
                                                      {QStringLiteral("name"), QStringLiteral("Strasse")}}
                                       << true;
        // The value equals what a read would already return, yet it is written: the comparison is
        // with the settings file itself, which lacks the key, and not with the merged view.
        QTest::newRow("only an install default")
            << QVariantMap{{QStringLiteral("first_run"), true}} << true;
    }

    void writingWhatIsStoredLeavesTheFileAlone() {
        QFETCH(QVariantMap, values);
        QFETCH(bool, written);
        writeFile(defaultsPath(), "{\"first_run\": true}");
        // A layout of its own: any write would lay it out anew.
        const QByteArray stored("{\"window_w\":700,\"name\":\"Straße\"}");
        writeFile(configPath(), stored);
        ConfigManager s = store();
        QVERIFY(s.update(values));
        // Compares bytes and not values, since a rewrite with equal values would still replace the
        // compact layout with the indented one.
        QCOMPARE(readFile(configPath()) != stored, written);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(s.get(it.key()), it.value());
    }

    // None of these has a JSON form of its own. NaN and infinity are numbers JSON cannot spell,
    // and the last row hides a QSize inside a map, so the check has to go down into nested values.
    void unwritableValueLeavesFileUntouched_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("raw bytes") << QVariant(QByteArray("\x01\x02"));
        QTest::newRow("date") << QVariant(QDateTime::currentDateTimeUtc());
        QTest::newRow("nested") << QVariant(QVariantMap{{QStringLiteral("x"), QVariant(QSize(1, 1))}});
    }
    void unwritableValueLeavesFileUntouched() {
        QFETCH(QVariant, value);
        ConfigManager s = store();
        // Puts a file in place first, so that the failed write has something it could spoil.
        QVERIFY(s.set(QStringLiteral("kept"), 1));
        const QByteArray before = readFile(configPath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager write failed: ")));
        QVERIFY(!s.set(QStringLiteral("bad"), value));
        QCOMPARE(readFile(configPath()), before);
        // A refused write leaves no temporary behind either, hidden or not.
        QCOMPARE(leftovers(), QStringList{QStringLiteral("config.json")});
    }

    void writeIntoUnwritableFolderFailsCleanly() {
        // A plain file stands where the parent folder would have to be, so neither the folder nor
        // the settings file can be created. Unlike removed write permissions, this also stops a
        // process running as root.
        const QString blocked = env_->path(QStringLiteral("blocked"));
        writeFile(blocked, "a file where a folder should be");
        ConfigManager s(blocked + QStringLiteral("/config.json"), defaultsPath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager write failed: ")));
        QVERIFY(!s.set(QStringLiteral("x"), 1));
    }

    void damagedFileIsPreservedAndReplacedByDefaults_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"hotkey\": ");
        // What follows the three bytes is a valid object; the mark alone makes the file count as
        // damaged.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"hotkey\": \"alt+v\"}");
        // 0xC3 opens a two-byte sequence, but a quote follows it where the second byte belongs.
        QTest::newRow("truncated utf-8") << QByteArray("{\"name\": \"Stra\xC3\"}");
        // The length is given because the literal holds a NUL: 8 bytes of valid object, the NUL
        // and one brace make 10. Without it the array would end at the NUL and the content would
        // be valid.
        QTest::newRow("nul byte") << QByteArray("{\"a\": 1}\0{", 10);
        // The brackets balance, so the depth is what makes this damaged. A shallow array is
        // treated differently: see the test of valid JSON that is not an object.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']');
        // An existing file of zero bytes is damaged, while a missing file is just an empty store.
        QTest::newRow("empty file") << QByteArray();
        QByteArray big = "{\"big\": \"";
        big += QByteArray(10 * 1024 * 1024, 'x');
        QTest::newRow("10 MB unterminated") << big;
        QByteArray huge = "{\"big\": \"";
        // The padding alone reaches the limit; the 9 bytes before it and the 2 after it put this
        // well-formed object 11 bytes over.
        huge += QByteArray(ConfigManager::MAX_FILE_BYTES, 'x');
        huge += "\"}";
        QTest::newRow("valid object over 1 MiB") << huge;
    }
    void damagedFileIsPreservedAndReplacedByDefaults() {
        QFETCH(QByteArray, content);
        writeFile(defaultsPath(), "{\"first_run\": true}");
        writeFile(configPath(), content);
        ConfigManager s = store();
        // Registered after the manager is built, so the warning has to come from the read in all()
        // and not from the constructor.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed config preserved at .*config\\.corrupt-\\d{8}-\\d{6}-\\d{6}\\.json: ")));
        const QVariantMap all = s.all();
        QCOMPARE(all, (QVariantMap{{QStringLiteral("first_run"), true}}));
        // The read itself replaces the damaged file, and the install defaults become the content
        // of the new one.
        QCOMPARE(readFile(configPath()), QByteArray("{\n  \"first_run\": true\n}\n"));
        const QStringList copies = QDir(env_->path(QStringLiteral("app")))
                                       .entryList({QStringLiteral("config.corrupt-*.json")});
        // One copy is made, and it holds the damaged bytes unchanged, so a user can still recover
        // settings from it.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(env_->path(QStringLiteral("app/")) + copies.first()), content);
    }

    void damagedFileWithoutDefaultsBecomesEmptyObject() {
        writeFile(configPath(), "garbage");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed config preserved at ")));
        QVERIFY(store().all().isEmpty());
        // With no defaults to fill it, the replacement is still a valid object and not an empty
        // file, which would count as damaged on the next read.
        QCOMPARE(readFile(configPath()), QByteArray("{}\n"));
    }

    // The read takes the file's size and then what follows in pieces: every byte up to the
    // limit arrives, whatever the size, for the settings and the install defaults alike.
    void filesUpToTheLimitAreReadWhole_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("defaults");
        for (const bool defaults : {false, true}) {
            const char* file = defaults ? "install defaults" : "settings";
            QTest::addRow("%s, a few bytes", file) << qsizetype(60) << defaults;
            // 65537 bytes: a read that stopped after 64 KiB would lose the closing brace.
            QTest::addRow("%s, one piece and a byte", file) << qsizetype(64 * 1024 + 1) << defaults;
            // The limit is inclusive. The oversized row of the damaged-file test covers the other
            // side of it.
            QTest::addRow("%s, exactly the limit", file) << qsizetype(ConfigManager::MAX_FILE_BYTES) << defaults;
        }
    }
    void filesUpToTheLimitAreReadWhole() {
        QFETCH(qsizetype, size);
        QFETCH(bool, defaults);
        const QByteArray head = "{\"first_run\": false, \"pad\": \"";
        const QByteArray tail = "\", \"last\": \"end\"}";
        // Pads the object to the wanted size. The head has 29 bytes and the tail 17, so a size of
        // 60 leaves 14 for the padding; a size below 46 would ask for a negative count.
        const QByteArray content = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
        QCOMPARE(content.size(), size);
        writeFile(defaults ? defaultsPath() : configPath(), content);
        const QVariantMap all = store().all();
        // "last" closes the object, so finding it shows that the end of the file arrived; the
        // length of "pad" shows that nothing in between was dropped.
        QCOMPARE(all.value(QStringLiteral("last")).toString(), QStringLiteral("end"));
        QCOMPARE(all.value(QStringLiteral("pad")).toString().size(), size - head.size() - tail.size());
        QCOMPARE(readFile(defaults ? defaultsPath() : configPath()), content);
    }

    // Reads see nothing of such a file; the write that replaces it keeps it aside first.
    void validJsonThatIsNotAnObjectReadsAsEmptyAndIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("array") << QByteArray("[{\"hotkey\": \"alt+q\"}]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("text") << QByteArray("\"hotkey\"");
    }
    void validJsonThatIsNotAnObjectReadsAsEmptyAndIsKeptAside() {
        QFETCH(QByteArray, content);
        writeFile(defaultsPath(), "{\"first_run\": true}");
        writeFile(configPath(), content);
        ConfigManager s = store();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager read failed: ")));
        // Not even first_run from the install defaults shows up while the settings file holds
        // something other than an object.
        QVERIFY(s.all().isEmpty());
        QCOMPARE(readFile(configPath()), content);
        // The copy is made by set() and not by the read above, which left the file as it was.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Malformed config preserved at .*config\\.corrupt-\\d{8}-\\d{6}-\\d{6}\\.json: ")));
        QVERIFY(s.set(QStringLiteral("hotkey"), QStringLiteral("alt+x")));
        // Only the new key is written. first_run is left out, unlike after a damaged file, where
        // the replacement starts from the defaults.
        QCOMPARE(readFile(configPath()), QByteArray("{\n  \"hotkey\": \"alt+x\"\n}\n"));
        const QStringList copies = QDir(env_->path(QStringLiteral("app")))
                                       .entryList({QStringLiteral("config.corrupt-*.json")});
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(env_->path(QStringLiteral("app/")) + copies.first()), content);
    }

    // The file is parsed once per change, not once per setting read: one warning however
    // often it is read, and one more when it changes.
    void fileThatIsNotAnObjectIsReportedOncePerChange() {
        writeFile(configPath(), "[1]");
        ConfigManager s = store();
        // The two registrations work together: ignoreMessage() uses up one matching warning, and a
        // further one hits failOnWarning() and fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^ConfigManager read failed: ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager read failed: ")));
        for (int i = 0; i < 20; ++i)
            QVERIFY(!s.get(QStringLiteral("hotkey")).isValid());
        // Lets time pass without a change to the file, after which a read must still not report it
        // again.
        QTest::qWait(150);
        QVERIFY(s.all().isEmpty());
        writeFile(configPath(), "[2, 3]");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ConfigManager read failed: ")));
        QVERIFY(s.all().isEmpty());
    }

    // Another writer's change is seen by the next read, even one within the same clock tick
    // that keeps the file's size.
    void changesOnDiskAreSeen_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("expected");
        // Both texts are 8 bytes long, so the size cannot give the change away.
        QTest::newRow("same size") << QByteArray("{\"a\": 2}") << 2;
        QTest::newRow("other size") << QByteArray("{\"a\": 100}") << 100;
    }
    void changesOnDiskAreSeen() {
        QFETCH(QByteArray, second);
        QFETCH(int, expected);
        writeFile(configPath(), "{\"a\": 1}");
        ConfigManager s = store();
        QCOMPARE(s.get(QStringLiteral("a")).toInt(), 1);
        // The same manager has already read the first content, so this catches values remembered
        // for too long.
        writeFile(configPath(), second);
        QCOMPARE(s.get(QStringLiteral("a")).toInt(), expected);
        QVERIFY(s.set(QStringLiteral("b"), 5));
        // The defaults file appears only after the manager has read and written; it is picked up
        // by the next read all the same.
        writeFile(defaultsPath(), "{\"c\": 7}");
        QCOMPARE(s.all(), (QVariantMap{{QStringLiteral("c"), 7},
                                       {QStringLiteral("a"), expected},
                                       {QStringLiteral("b"), 5}}));
        QFile::remove(configPath());
        // Once the settings file is gone, a and b go with it: what was read earlier does not
        // outlive the file.
        QCOMPARE(s.all(), (QVariantMap{{QStringLiteral("c"), 7}}));
    }

    // Install defaults that hold no object give no defaults; the settings stay as they are.
    void installDefaultsThatAreNotAnObjectReadAsEmpty_data() {
        QTest::addColumn<QByteArray>("defaults");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("number") << QByteArray("3");
        QTest::newRow("array of settings") << QByteArray("[{\"first_run\": true}]");
    }
    void installDefaultsThatAreNotAnObjectReadAsEmpty() {
        QFETCH(QByteArray, defaults);
        writeFile(defaultsPath(), defaults);
        writeFile(configPath(), "{\"hotkey\": \"alt+x\", \"language\": \"de\"}");
        ConfigManager s = store();
        const QVariantMap expected{{QStringLiteral("hotkey"), QStringLiteral("alt+x")},
                                   {QStringLiteral("language"), QStringLiteral("de")}};
        QCOMPARE(s.all(), expected);
        QVERIFY(s.set(QStringLiteral("first_run"), false));
        QCOMPARE(readFile(configPath()),
                 QByteArray("{\n  \"hotkey\": \"alt+x\",\n  \"language\": \"de\",\n  \"first_run\": false\n}\n"));
        // Unusable defaults do not make the settings file count as damaged, so no copy of it is
        // set aside.
        QVERIFY(QDir(env_->path(QStringLiteral("app"))).entryList({QStringLiteral("config.corrupt-*")}).isEmpty());
    }

    void concurrentWritersLoseNothing() {
        ConfigManager s = store();
        QList<QThread*> threads;
        for (int t = 0; t < 8; ++t) {
            // The manager is shared by reference and the thread number is copied, since t changes
            // while earlier threads run. Each set() has to read, change and write the whole file
            // as one step, or two threads would overwrite each other's keys.
            threads.append(QThread::create([&s, t] {
                for (int i = 0; i < 25; ++i)
                    s.set(QStringLiteral("key_%1_%2").arg(t).arg(i), i);
            }));
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // All threads must be done before the test goes on, because they use the local
            // manager. QThread::create() leaves ownership with the caller, and a thread may be
            // deleted only once it has finished.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QVariantMap all = s.all();
        // 8 threads with 25 keys of their own make 200; a smaller count means that a write was
        // lost.
        QCOMPARE(all.size(), 8 * 25);
        QCOMPARE(all.value(QStringLiteral("key_7_24")).toInt(), 24);
    }

    // The temporary of a write is a new file under a name nobody can guess: a link left at the
    // name it used to have leads nowhere, and what a write cut off long ago left is removed
    // (one of another write still under way is not).
    void temporariesAreNewFilesOfTheirOwn() {
        const QString victim = env_->path(QStringLiteral("elsewhere/notes.txt"));
        writeFile(victim, "keep me");
        writeFile(configPath(), "{}\n");
        const QString app = env_->path(QStringLiteral("app"));
        QVERIFY(QFile::link(victim, app + QStringLiteral("/.config.json.tmp")));
        // The stale and the fresh name have the same shape, twelve hex digits in the middle, so
        // the age of the file is what tells them apart.
        const QString stale = app + QStringLiteral("/.config.json.0123456789ab.tmp");
        const QString fresh = app + QStringLiteral("/.config.json.ba9876543210.tmp");
        writeFile(stale, "{\"half\":");
        writeFile(fresh, "{\"other\":");
        QFile old(stale);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Moves the modification time an hour back. The file has to be open for setFileTime() to
        // work.
        QVERIFY(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();

        ConfigManager s = store();
        QVERIFY(s.set(QStringLiteral("hotkey"), QStringLiteral("ctrl+q")));
        // A write through the link would have replaced this text.
        QCOMPARE(readFile(victim), QByteArray("keep me"));
        QCOMPARE(readFile(configPath()), QByteArray("{\n  \"hotkey\": \"ctrl+q\"\n}\n"));
        // The stale temporary is gone. The fresh one and the link under the old name stay, as
        // neither belongs to this write.
        QCOMPARE(leftovers(), (QStringList{QStringLiteral(".config.json.ba9876543210.tmp"),
                                           QStringLiteral(".config.json.tmp"), QStringLiteral("config.json")}));
    }

    void databasePathFollowsTheSetting_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        // An empty expected path stands for the default location, which the test builds from the
        // application folder.
        QTest::newRow("absent") << QByteArray("{}") << QString();
        QTest::newRow("empty") << QByteArray("{\"db_path\": \"\"}") << QString();
        QTest::newRow("null") << QByteArray("{\"db_path\": null}") << QString();
        QTest::newRow("set") << QByteArray("{\"db_path\": \"/srv/q/my.db\"}") << QStringLiteral("/srv/q/my.db");
        QTest::newRow("damaged file") << QByteArray("{oops") << QString();
    }
    void databasePathFollowsTheSetting() {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        // Written to the application's own settings path, because get_db_path() takes no manager
        // and finds the file by itself.
        writeFile(paths::config_file(), config);
        const QString want = expected.isEmpty() ? env_->appDir() + QStringLiteral("/data/data.db")
                                                : expected;
        QCOMPARE(get_db_path(), want);
        // Asking for the path changes nothing on disk. Even the damaged file stays in place, where
        // all() would set it aside and replace it.
        QCOMPARE(readFile(paths::config_file()), config);
    }
};

}  // namespace test_config_manager

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
QUARLO_TEST_GUILESS_MAIN(test_config_manager::TestConfigManager)
#include "test_config_manager.moc"
