// The data pages: snapshot limit and byte sizes, one-off clean-up rules, the storage line
// read in the background, database folders, backups and the export page's jobs.

#include "core/store/backup_manager.h"
#include "core/store/cleanup_scheduler.h"
#include "core/store/database.h"
#include "core/store/store_fixture.h"
#include "settings_fixture.h"
#include "support/dialog_queue.h"
#include "ui/items/item_texts.h"
#include "ui/kit/file_picker_dialog.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/settings/toggle.h"
#include "utils/bidi_text.h"
#include "utils/foreign_file_error.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_settings_data_pages {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Operates the settings window's data pages as a user would and compares the outcome in the
// database, the settings file and the callback log. A test prepares settings and data first, then
// calls open(), which hands the current database, backup manager and clean-up scheduler to a new
// window. Dialogs are answered by a DialogQueue set up before the click that opens them, with one
// hand per expected dialog in order. Jobs finish later, so results are awaited. Ages and backup
// times count from this fixed moment, through a clock that moves only when a test moves it.
const QDateTime NOW(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Answers a yes-or-no question: yes clicks the confirm button, no rejects the dialog as closing it
// would.
test::DialogQueue::Hand confirm_hand(bool yes) {
    return [yes](QDialog* dialog) {
        if (yes)
            dialog->findChild<QPushButton*>(u"quarloConfirmButton"_s)->click();
        else
            dialog->reject();
    };
}

test::DialogQueue::Hand close_hand() {
    return [](QDialog* dialog) { dialog->accept(); };
}

// Serves for folders as well as files: the path is selected in the picker and the picker accepted.
test::DialogQueue::Hand file_hand(const QString& path) {
    return [path](QDialog* dialog) {
        // The program's own picker, which never reads a file to show it.
        auto* files = qobject_cast<FilePickerDialog*>(dialog);
        QVERIFY(files);
        files->selectFile(path);
        dialog->accept();
    };
}

test::DialogQueue::Hand cancel_hand() {
    return [](QDialog* dialog) { dialog->reject(); };
}

}  // namespace

class TestSettingsDataPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Native dialogs are not QDialog widgets with children to find, so the hands could not work
    // them.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() {
        i18n::init(paths::locale_dir(), u"en"_s);
        fixture_ = std::make_unique<test::SettingsFixture>();
        clock_ = std::make_unique<ManualClock>(NOW);
    }
    void cleanup() {
        // The order matters. The window holds pointers to the database and the fixture's settings,
        // and its callbacks write into the fixture's log, so it goes first. The database uses the
        // fixture's settings and folder, so it goes before the fixture.
        window_.reset();
        // Points at a scheduler local to a test, which no longer exists here.
        cleanup_ = nullptr;
        db_.reset();
        fixture_.reset();
    }

    void byteSizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("below a kilobyte") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("one kilobyte") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("a half") << qint64(1536) << u"1.5 KB"_s;
        // Five terabytes are 5 x 1024 = 5120 gigabytes; larger values stay in GB because no larger
        // unit follows.
        QTest::newRow("past the last unit") << qint64(5) * 1024 * 1024 * 1024 * 1024 << u"5120.0 GB"_s;
    }
    void byteSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(items::format_bytes(bytes), text);
    }

    void snapshotLimitShowsItsEntry_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        // An invalid variant stands for a key that is not set at all, which differs from an empty
        // text: the first shows 70, the second 0.
        QTest::newRow("absent") << QVariant() << 70;
        QTest::newRow("off") << QVariant(0) << 0;
        QTest::newRow("empty text") << QVariant(u""_s) << 0;
        // 40 is not among the entries, so the box shows 70, the same as with no value stored.
        QTest::newRow("a size the list lacks") << QVariant(40) << 70;
        QTest::newRow("listed") << QVariant(150) << 150;
    }
    void snapshotLimitShowsItsEntry() {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        if (stored.isValid())
            fixture_->settings.set(keys::FILE_SNAPSHOT_LIMIT_MB, stored);
        // Taken before the page is built, to show that displaying 70 in place of a missing or
        // unlisted value does not write 70 to the file.
        const QByteArray before = test::readFile(fixture_->settings.config_file());
        open(u"file_clipboard"_s);
        auto* limits = window_->findChild<NoWheelComboBox*>(u"settingsSnapshotLimit"_s);
        QCOMPARE(limits->currentData().toInt(), shown);
        // Building the page stores nothing.
        QCOMPARE(test::readFile(fixture_->settings.config_file()), before);
        // Raises the signal a user's pick would send. Setting the index from code would not raise
        // it, and nothing would be stored.
        limits->activated(limits->findData(25));
        QCOMPARE(fixture_->settings.get(keys::FILE_SNAPSHOT_LIMIT_MB).toInt(), 25);
    }

    // Old links go, a pinned one and a favorite's source stay; the panel hears of it
    // before the count is shown.
    void cleanupRuleSparesProtectedItems() {
        with_database();
        // Five rows, each but this one spared for its own reason: pinned, source of a favorite,
        // too recent, or of another type.
        const qint64 old_link = add(u"link"_s, u"https://old.example"_s, 40);
        const qint64 pinned = add(u"link"_s, u"https://pinned.example"_s, 40);
        db_->set_pin_states({{pinned, true}});
        const qint64 source = add(u"link"_s, u"https://saved.example"_s, 40);
        db_->add_favorite(*db_->get_item(source));
        const qint64 recent = add(u"link"_s, u"https://new.example"_s, 2);
        const qint64 old_text = add(u"text"_s, u"old words"_s, 40);
        open(u"smart_cleanup"_s);
        auto* button = test::button_named(window_.get(), u"settingsCleanupRule_link"_s);
        // The second hand writes into the same log as the callbacks, so the log shows whether the
        // panel was told before the message appeared.
        test::DialogQueue dialogs({confirm_hand(true), [this](QDialog* dialog) {
                                       fixture_->log.append(u"message"_s);
                                       dialog->accept();
                                   }});
        button->click();
        QTRY_VERIFY(dialogs.done());
        // Only old_link fits the rule, so the count is 1.
        QCOMPARE(dialogs.shown.value(1).text, i18n::get(u"settings.smart_cleanup.removed"_s, {{u"count"_s, 1}}));
        QCOMPARE(fixture_->log, (QStringList{u"data_changed"_s, u"message"_s}));
        QVERIFY(button->isEnabled());
        QVERIFY(!db_->get_item(old_link));
        for (qint64 kept : {pinned, source, recent, old_text})
            QVERIFY(db_->get_item(kept));
    }

    void declinedRuleRemovesNothing() {
        with_database();
        const qint64 old_image = add(u"image"_s, QString(), 40, QByteArray("png bytes"));
        open(u"smart_cleanup"_s);
        test::DialogQueue dialogs({confirm_hand(false)});
        test::button_named(window_.get(), u"settingsCleanupRule_image"_s)->click();
        QTRY_VERIFY(dialogs.done());
        // Nothing signals that a job did not start, so a wrongly started one gets a moment to do
        // its damage before the checks.
        QTest::qWait(50);
        QVERIFY(db_->get_item(old_image));
        QVERIFY(fixture_->log.isEmpty());
    }

    void storageLineFillsFromTheBackground() {
        with_database();
        add(u"text"_s, QString(2048, u'x'), 1);
        open(u"storage"_s);
        auto* line = window_->findChild<QLabel*>(u"settingsStorageStats"_s);
        // The label is filled after the page is shown, hence the wait. The one text of 2048
        // characters gives exactly 2.0 KB.
        QTRY_VERIFY(line->text().contains(i18n::get(u"settings.storage.text_link_payload"_s) + u": 2.0 KB"_s));
        // Four line breaks make five lines.
        QCOMPARE(line->text().count(u'\n'), 4);
    }

    // 120 MB of stored bytes over a 100 MB limit: the oldest unpinned row is offered, a no
    // keeps it, a yes deletes it and tells the panel; Optimize gives freed space back.
    void quotaTrimAndOptimize() {
        with_database();
        constexpr int BLOB_BYTES = 40 * 1024 * 1024;
        QList<qint64> ids;
        db_->transaction([&](SqliteConnection& c) {
            for (int i = 0; i < 4; ++i) {
                // Written by SQL so that zeroblob() makes the 40 MB inside SQLite without a buffer
                // in the test. The first parameter is used twice, as blob length and as
                // size_bytes, so both agree. The dates run from ten days before NOW to seven,
                // which makes ids[0] the oldest.
                SqliteStatement s = c.prepare(
                    "INSERT INTO clipboard_items (content_type, content_blob, created_at, updated_at, is_pinned, "
                    "size_bytes) VALUES ('image', zeroblob(?1), ?2, ?2, ?3, ?1)");
                // The oldest is pinned; the newest holds almost nothing.
                s.bind_all(i == 3 ? 10 : BLOB_BYTES, NOW.addDays(i - 10).toString(Qt::ISODate), i == 0 ? 1 : 0);
                s.run();
                ids.append(c.last_insert_rowid());
            }
        });
        // The write-ahead log counts towards the limit: emptied, as a running store keeps it.
        db_->compact_storage(false);
        open(u"storage"_s);
        // Three blobs of 40 MB are 120 MB. Taking one away leaves 80, below 100, so a single item
        // is enough.
        window_->findChild<QSpinBox*>(u"settingsQuotaMb"_s)->setValue(100);
        QPushButton* preview = test::button_named(window_.get(), u"settingsQuotaPreviewButton"_s);
        auto* line = window_->findChild<QLabel*>(u"settingsQuotaPreview"_s);

        // The first round says no. The line must still describe the item, and all four rows must
        // remain.
        test::DialogQueue declined({confirm_hand(false)});
        preview->click();
        QTRY_VERIFY(declined.done());
        QCOMPARE(line->text(), u"The oldest item (40.0 MB) would be deleted to stay within the limit."_s);
        QCOMPARE(declined.shown.value(0).text,
                 u"Delete the oldest item now? Pinned items and favorites are kept."_s);
        QCOMPARE(db_->item_count(), 4);

        test::DialogQueue accepted({confirm_hand(true)});
        preview->click();
        QTRY_VERIFY(accepted.done());
        // The trim deletes and compacts 40 MB: seconds on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(fixture_->log.contains(u"data_changed"_s), 20000);
        // The button is enabled again when the job is over; only then is the database looked at.
        QTRY_VERIFY(preview->isEnabled());
        // ids[0] is older but pinned, so the trim passes over it and takes ids[1]. ids[2] stays
        // because the limit is already met.
        QVERIFY(db_->get_item(ids[0]).has_value());
        QVERIFY(!db_->get_item(ids[1]).has_value());
        QVERIFY(db_->get_item(ids[2]).has_value());

        // Space freed without a VACUUM: Optimize gives it back.
        db_->delete_items({ids[2]});
        db_->compact_storage(false);
        // Measured after the deletion, so the difference below is what Optimize alone gave back.
        const qint64 before = db_->storage_stats().database_bytes;
        test::DialogQueue optimized({close_hand()});
        test::button_named(window_.get(), u"settingsOptimize"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(optimized.done(), 20000);
        QCOMPARE(optimized.shown.value(0).text, i18n::get(u"settings.storage.optimized"_s));
        // One 40 MB blob was freed. Asking for more than 20 MB leaves room for what the file keeps
        // for itself.
        QVERIFY(db_->storage_stats().database_bytes < before - BLOB_BYTES / 2);
        // Four rows, less one trimmed and one deleted by the test.
        QCOMPARE(db_->item_count(), 2);
    }

    // A folder that takes no file is refused: the next start could not open a store there.
    void databaseFolderMustTakeFiles() {
        open(u"storage"_s);
        // /proc exists but takes no new files, not even from root, so this works whoever runs the
        // test.
        test::DialogQueue refused({file_hand(u"/proc"_s), close_hand()});
        test::button_named(window_.get(), u"settingsChangeDbPath"_s)->click();
        QTRY_VERIFY(refused.done());
        QCOMPARE(refused.shown.value(1).text,
                 i18n::get(u"settings.storage.folder_not_writable"_s, {{u"folder"_s, path_run(u"/proc"_s)}}));
        // A refused folder must leave the setting absent, not merely unchanged in the display.
        QVERIFY(!fixture_->settings.all().contains(keys::DB_PATH));

        const QString folder = fixture_->env.path(u"elsewhere"_s);
        QVERIFY(QDir().mkpath(folder));
        test::DialogQueue taken({file_hand(folder), close_hand()});
        test::button_named(window_.get(), u"settingsChangeDbPath"_s)->click();
        QTRY_VERIFY(taken.done());
        // The setting holds the full path of the database file, not just the folder that was
        // picked.
        const QString chosen = QDir(folder).filePath(u"quarlo_clipboard_data.db"_s);
        QCOMPARE(fixture_->settings.get(keys::DB_PATH).toString(), chosen);
        auto* pending = window_->findChild<QLabel*>(u"settingsStoragePendingPath"_s);
        QCOMPARE(pending->text(), chosen);
        // isHidden() asks about the label itself, so the answer does not depend on whether its
        // parents are on screen.
        QVERIFY(!pending->isHidden());
        // Choosing a folder leaves nothing behind in it: no trial file and no database yet.
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        test::DialogQueue back({close_hand()});
        test::button_named(window_.get(), u"settingsDefaultDbPath"_s)->click();
        QTRY_VERIFY(back.done());
        // Going back to the default removes the key instead of storing the default path.
        QVERIFY(!fixture_->settings.all().contains(keys::DB_PATH));
        QVERIFY(pending->isHidden());
    }

    // A folder other users can write to is taken with a warning, on both pages; one where
    // another user's file stands under the database's name is refused, naming the folder.
    void sharedFoldersAreWarnedAboutOrRefused_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("planted");
        QTest::newRow("database folder") << u"settingsChangeDbPath"_s << false;
        QTest::newRow("backup folder") << u"settingsBackupChoose"_s << false;
        QTest::newRow("another user's database there") << u"settingsChangeDbPath"_s << true;
    }
    void sharedFoldersAreWarnedAboutOrRefused() {
        QFETCH(QString, button);
        QFETCH(bool, planted);
        // Only root may give a file to another user, so without root the planted row is skipped
        // and the other two still run.
        if (planted && ::geteuid() != 0)
            QSKIP("Planting another user's file needs root.");
        const QString folder = fixture_->env.path(u"shared"_s);
        QVERIFY(QDir().mkpath(folder));
        // Everyone may write here, and the sticky bit lets users delete only their own files, as
        // in a shared temporary folder.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        const QString db_file = QDir(folder).filePath(u"quarlo_clipboard_data.db"_s);
        if (planted) {
            test::writeFile(db_file, {});
            // Any owner other than the running user will do. A group of -1 tells chown() to leave
            // the group as it is.
            QVERIFY(::chown(QFile::encodeName(db_file).constData(), 65534, gid_t(-1)) == 0);
        }
        const bool storage = button == u"settingsChangeDbPath"_s;
        open(storage ? u"storage"_s : u"backup"_s);
        test::DialogQueue pick({file_hand(folder), close_hand()});
        test::button_named(window_.get(), button)->click();
        QTRY_VERIFY(pick.done());
        // Entry 0 is the folder picker; entry 1 is the message that follows it.
        const QString text = pick.shown.value(1).text;
        const QString warning = i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(folder)}});
        if (planted) {
            // The expected text comes from the error class itself, so the dialog must pass its
            // message on unaltered.
            QCOMPARE(text, QString::fromUtf8(ForeignFileError(db_file).what()));
            QVERIFY2(text.contains(folder), qPrintable(text));
            QVERIFY(!fixture_->settings.all().contains(keys::DB_PATH));
            return;
        }
        if (storage) {
            // The storage page joins two messages with a blank line, the new path and then the
            // warning. The backup page shows the warning alone.
            QCOMPARE(text, i18n::get(u"settings.path_changed_body"_s, {{u"path"_s, path_run(db_file)}}) + u"\n\n"_s + warning);
            QCOMPARE(fixture_->settings.get(keys::DB_PATH).toString(), db_file);
        } else {
            QCOMPARE(text, warning);
            QCOMPARE(fixture_->settings.get(keys::BACKUP_DIR).toString(), folder);
        }
    }

    void countersStayInRange() {
        // 500 lies above the counter's range and is shown as 168, its upper end, where a further
        // step up changes nothing.
        fixture_->settings.set(keys::BACKUP_HOURS, 500);
        open(u"backup"_s);
        auto* hours = window_->findChild<QSpinBox*>(u"settingsBackupHours"_s);
        auto* keep = window_->findChild<QSpinBox*>(u"settingsBackupKeep"_s);
        QCOMPARE(hours->value(), 168);
        hours->stepUp();
        QCOMPARE(hours->value(), 168);
        // More steps than the counter has room for, so it must stop at 1.
        for (int i = 0; i < 10; ++i)
            keep->stepDown();
        QCOMPARE(keep->value(), 1);
        // Counting stores nothing.
        QCOMPARE(fixture_->settings.get(keys::BACKUP_KEEP, 7).toInt(), 7);
    }

    // Choosing a folder stores the counters too; a backup on request keeps the stored count,
    // not the counters' unsaved one; the reset shows no folder.
    void backupFolderScheduleAndManualBackup() {
        with_database();
        add(u"text"_s, u"kept in every backup"_s, 1);
        // Lives on the stack of this test; open() passes its address to the window through
        // backup_manager_.
        BackupManager manager(db_->path(), fixture_->settings, *clock_);
        backup_manager_ = &manager;
        open(u"backup"_s);
        auto* hours = window_->findChild<QSpinBox*>(u"settingsBackupHours"_s);
        auto* keep = window_->findChild<QSpinBox*>(u"settingsBackupKeep"_s);
        // One step takes the hours from 24 to 23, and five steps take the number kept from 7 to 2.
        // Neither is stored until the folder is chosen.
        hours->stepDown();
        for (int i = 0; i < 5; ++i)
            keep->stepDown();
        const QString folder = fixture_->env.path(u"backups"_s);
        QVERIFY(QDir().mkpath(folder));
        test::DialogQueue pick({file_hand(folder)});
        test::button_named(window_.get(), u"settingsBackupChoose"_s)->click();
        QTRY_VERIFY(pick.done());
        QCOMPARE(fixture_->settings.get(keys::BACKUP_DIR).toString(), folder);
        QCOMPARE(fixture_->settings.get(keys::BACKUP_HOURS).toInt(), 23);
        QCOMPARE(fixture_->settings.get(keys::BACKUP_KEEP).toInt(), 2);

        // The counter now shows 1 while 2 stays stored, so the number of files left below tells
        // which of the two a backup follows.
        keep->stepDown();
        for (int run = 0; run < 3; ++run) {
            // Backup names carry a time, so the clock moves on a minute to give each run a file of
            // its own.
            clock_->advance_secs(60);
            test::DialogQueue message({close_hand()});
            auto* now = test::button_named(window_.get(), u"settingsBackupNow"_s);
            now->click();
            QTRY_VERIFY(message.done());
            QVERIFY2(message.shown.value(0).text.contains(u"quarlo_clipboard_backup_"_s),
                     qPrintable(message.shown.value(0).text));
        }
        // Three backups were made and two remain: the stored count was applied, not the 1 on the
        // counter.
        QCOMPARE(QDir(folder).entryList({u"quarlo_clipboard_backup_*.db"_s}, QDir::Files).size(), 2);

        // The section is built anew, so the test waits for it and looks the label up again rather
        // than keeping an old pointer.
        window_->reset_section(7);
        QTRY_VERIFY(window_->section_built(7));
        auto* shown = window_->findChild<QLabel*>(u"settingsBackupFolder"_s);
        QCOMPARE(shown->text(), u"Not set - click Choose Folder to pick one"_s);
        QCOMPARE(fixture_->settings.get(keys::BACKUP_DIR).toString(), QString());
        // The manager is destroyed when this function returns, and a later open() must not pass
        // its address on.
        backup_manager_ = nullptr;
    }

    // History out and back into an empty store; the panel reloads before the message; a
    // cancelled dialog starts no job.
    void exportAndImportTheHistory_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("json") << u"json"_s;
        QTest::newRow("csv") << u"csv"_s;
    }
    void exportAndImportTheHistory() {
        QFETCH(QString, format);
        with_database();
        // Younger than the auto-delete age, so that the import asks nothing.
        add(u"text"_s, u"first words"_s, 0);
        add(u"link"_s, u"https://example.org/a"_s, 0);
        open(u"export"_s);
        // The buttons' object names end in the format, such as settingsExportJson and
        // settingsImportCsv.
        const QString suffix = format == u"json"_s ? u"Json"_s : u"Csv"_s;
        // Only one hand: a cancelled picker is followed by no message, and no file may appear.
        test::DialogQueue cancelled({cancel_hand()});
        test::button_named(window_.get(), u"settingsExport"_s + suffix)->click();
        QTRY_VERIFY(cancelled.done());
        const QString file = fixture_->env.path(u"out."_s + format);
        QVERIFY(!QFileInfo::exists(file));

        test::DialogQueue exported({file_hand(file), close_hand()});
        test::button_named(window_.get(), u"settingsExport"_s + suffix)->click();
        QTRY_VERIFY(exported.done());
        QVERIFY(QFileInfo::exists(file));
        // An export changes no data, so the panel has no reason to reload.
        QVERIFY(!fixture_->log.contains(u"data_changed"_s));

        // With the store emptied, the two rows counted at the end can only come from the file.
        db_->clear_all_user_data();
        test::DialogQueue imported({file_hand(file), [this](QDialog* dialog) {
                                        fixture_->log.append(u"message"_s);
                                        dialog->accept();
                                    }});
        test::button_named(window_.get(), u"settingsImport"_s + suffix)->click();
        QTRY_VERIFY(imported.done());
        // The whole log is compared, so a second reload or the wrong order would fail as well.
        QCOMPARE(fixture_->log, (QStringList{u"data_changed"_s, u"message"_s}));
        QCOMPARE(db_->item_count(), 2);
    }

    // The question comes before anything is stored when the history limit or the age clean-up
    // would take rows of the file, and each answer does what it says; the clean-up holds off
    // meanwhile. The file: two old rows, a pinned one and a fresh one; a limit of 100 leaves
    // room for one more unpinned row.
    void importAsksBeforeTheLimitOrTheAgeTakeRows_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("autoDelete");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("answer");  // the option pressed, -1 for Cancel
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("limitAfter");
        // In alphabetical order, because the texts found are sorted before they are compared.
        const QStringList all{u"last week"_s, u"pinned long ago"_s, u"this morning"_s, u"two days ago"_s};
        QTest::newRow("age, turned off") << u"csv"_s << true << 1000 << 0 << all << 1000;
        QTest::newRow("age, what fits") << u"json"_s << true << 1000 << 1
                                        << QStringList{u"pinned long ago"_s, u"this morning"_s} << 1000;
        // 99 rows are there and three unpinned ones come in, so the limit must rise to 102. The
        // pinned row does not count towards it.
        QTest::newRow("limit, raised") << u"json"_s << false << 100 << 0 << all << 102;
        // 99 of 100 places are taken. The one left goes to the newest unpinned row, and the pinned
        // row comes in beside it.
        QTest::newRow("limit, what fits") << u"csv"_s << false << 100 << 1
                                          << QStringList{u"pinned long ago"_s, u"this morning"_s} << 100;
        QTest::newRow("both, raised") << u"json"_s << true << 100 << 0 << all << 102;
        // Nothing of the file is kept, and the limit stays at 100.
        QTest::newRow("cancelled") << u"csv"_s << true << 100 << -1 << QStringList() << 100;
        // 99 + 3 = 102 rows fit under 1000 and no age applies, so the answer 0 presses no option
        // here. It only means that the closing message is expected.
        QTest::newRow("fits: no question") << u"json"_s << false << 1000 << 0 << all << 1000;
    }
    void importAsksBeforeTheLimitOrTheAgeTakeRows() {
        QFETCH(QString, format);
        QFETCH(bool, autoDelete);
        QFETCH(int, limit);
        QFETCH(int, answer);
        QFETCH(QStringList, kept);
        QFETCH(int, limitAfter);
        fixture_->settings.set(keys::AUTO_DELETE, autoDelete);
        fixture_->settings.set(keys::HISTORY_MAX_ITEMS, limit);
        with_database();
        // These rows are as old as NOW, so neither the age rule nor the import may cost any of
        // them.
        for (int i = 0; i < 99; ++i)
            add(u"text"_s, u"mine %1"_s.arg(i), 0);
        // Shares the store and settings with the window. open() routes the window's hold and
        // release calls to it through cleanup_.
        CleanupScheduler scheduler(*db_, {}, CleanupScheduler::MIN_INTERVAL_MS, fixture_->settings);
        cleanup_ = &scheduler;
        scheduler.start();
        // Ages count from NOW, as the manual clock does. Against the 24-hour limit, 168 and 48
        // hours are too old and 3 hours are not; the row of 720 hours is pinned.
        const auto ago = [](int hours) { return NOW.addSecs(-3600LL * hours).toString(Qt::ISODate); };
        const QString file = fixture_->env.path(u"old."_s + format);
        if (format == u"csv"_s) {
            test::writeFile(file, "content_type,content_text,created_at,is_pinned\r\n"
                                  "text,last week," + ago(24 * 7).toLatin1() + ",0\r\n"
                                  "text,two days ago," + ago(48).toLatin1() + ",0\r\n"
                                  "text,pinned long ago," + ago(24 * 30).toLatin1() + ",1\r\n"
                                  "text,this morning," + ago(3).toLatin1() + ",0\r\n");
        } else {
            test::writeFile(file, "{\"items\": ["
                                  "{\"content_text\": \"last week\", \"created_at\": \"" + ago(24 * 7).toLatin1() + "\"},"
                                  "{\"content_text\": \"two days ago\", \"created_at\": \"" + ago(48).toLatin1() + "\"},"
                                  "{\"content_text\": \"pinned long ago\", \"created_at\": \"" + ago(24 * 30).toLatin1() +
                                  "\", \"is_pinned\": 1},"
                                  "{\"content_text\": \"this morning\", \"created_at\": \"" + ago(3).toLatin1() + "\"}]}");
        }
        open(u"history"_s);  // built, so its switch and limit must follow
        window_->show_section(u"export"_s);
        // Must match the rows of the table: a question is expected when auto-delete is on or the
        // limit is the small one.
        const bool asked = autoDelete || limit < 1000;
        std::deque<test::DialogQueue::Hand> hands{file_hand(file)};
        if (asked) {
            // Captures locals by reference, which holds because the queue is finished before this
            // function ends.
            hands.push_back([&](QDialog* dialog) {
                // Nothing is stored before the answer, and the clean-up takes nothing meanwhile.
                QCOMPARE(db_->item_count(), 99);
                QVERIFY(scheduler.held());
                if (answer < 0)
                    dialog->reject();
                else
                    dialog->findChild<QPushButton*>(u"quarloChoice%1"_s.arg(answer))->click();
            });
        }
        // A cancelled import ends without a message, so no hand may be left waiting for one.
        if (answer >= 0)
            hands.push_back(close_hand());
        test::DialogQueue dialogs(hands);
        const QString suffix = format == u"json"_s ? u"Json"_s : u"Csv"_s;
        test::button_named(window_.get(), u"settingsImport"_s + suffix)->click();
        QTRY_VERIFY(dialogs.done());
        // The hold must be released on every path, after a cancel as well as after an import.
        QTRY_VERIFY(!scheduler.held());
        if (asked) {
            // The question counts three new items, not four, because the pinned row is in no
            // danger. Each reason adds its line only when it applies, the limit before the age.
            QString question = u"Not all of this file would stay in your history.\n\nNew items in the file: 3"_s;
            if (limit < 1000)
                question += u"\nRoom under the history limit of 100: 1"_s;
            if (autoDelete)
                question += u"\nOlder than the auto-delete age of 24 hours: 2"_s;
            QCOMPARE(dialogs.shown.value(1).text, question);
        }
        QStringList texts;
        // Sorts out the 99 rows that were there before and leaves what came from the file.
        for (const Record& row : db_->get_all_items()) {
            if (!row.value(record::CONTENT_TEXT).toString().startsWith(u"mine "_s))
                texts.append(row.value(record::CONTENT_TEXT).toString());
        }
        texts.sort();
        QCOMPARE(texts, kept);
        // Also proves that no earlier row was pushed out to make room.
        QCOMPARE(db_->item_count(), kept.size() + 99);
        QCOMPARE(fixture_->settings.get(keys::HISTORY_MAX_ITEMS).toInt(), limitAfter);
        // Only option 0 switches auto-delete off. Option 1 and a cancel leave it as it was.
        const bool stays_on = autoDelete && answer != 0;
        QCOMPARE(fixture_->settings.get(keys::AUTO_DELETE).toBool(), stays_on);
        // The history page was built before the import, so its switch and counter must have been
        // updated in place.
        QCOMPARE(window_->findChild<Toggle*>(u"settingsAutoDelete"_s)->isChecked(), stays_on);
        QCOMPARE(window_->findChild<QSpinBox*>(u"settingsMaxItems"_s)->value(), limitAfter);
        // The window's callbacks point at the local scheduler, so the window goes before the
        // scheduler is destroyed.
        window_.reset();
    }

    void favoritesRoundTrip() {
        with_database();
        const qint64 id = add(u"text"_s, u"a saved phrase"_s, 1);
        db_->add_favorite(*db_->get_item(id), u"Work"_s);
        open(u"export"_s);
        const QString file = fixture_->env.path(u"favorites.json"_s);
        test::DialogQueue exported({file_hand(file), close_hand()});
        test::button_named(window_.get(), u"settingsExportFavorites"_s)->click();
        QTRY_VERIFY(exported.done());
        QCOMPARE(exported.shown.value(1).title, i18n::get(u"settings.export.export_favorites"_s));
        // Empties the store, so the favorite and its category below must come from the file.
        db_->clear_all_user_data();
        test::DialogQueue imported({file_hand(file), close_hand()});
        test::button_named(window_.get(), u"settingsImportFavorites"_s)->click();
        QTRY_VERIFY(imported.done());
        QCOMPARE(db_->get_favorites().size(), 1);
        QCOMPARE(db_->get_favorites().value(0).value(u"category"_s).toString(), u"Work"_s);
    }

private:
    // Must be called before open(), which passes the database on as it is at that moment. Tests
    // that skip it run the page with a null database.
    void with_database() {
        db_ = std::make_unique<Database>(fixture_->env.path(u"data/data.db"_s), fixture_->settings, *clock_);
        db_->init_db();
    }

    // Stores a row as if it were `days_old` days old. An empty text or blob is left unset in the
    // options rather than stored as empty.
    qint64 add(const QString& type, const QString& text, int days_old, const QByteArray& blob = {}) {
        AddItemOptions options;
        if (!text.isEmpty())
            options.content_text = text;
        if (!blob.isEmpty())
            options.content_blob = blob;
        options.source_app = u"Editor"_s;
        const std::optional<qint64> id = db_->add_item(type, qMax<qint64>(text.size(), blob.size()), options);
        const QString when = NOW.addDays(-days_old).toString(Qt::ISODate);
        // The store stamps a new row itself, so both dates are rewritten afterwards. This ages a
        // single row without moving the clock that the others share.
        db_->transaction([&](SqliteConnection& c) {
            SqliteStatement update = c.prepare("UPDATE clipboard_items SET created_at = ?, updated_at = ? WHERE id = ?");
            update.bind_all(when, when, *id);
            update.step();
        });
        return *id;
    }

    // Builds a new window on the given page from whatever the test has set up so far. The
    // database, backup manager and scheduler may each be null.
    void open(const QString& page) {
        SettingsServices services = fixture_->services();
        services.db = db_.get();
        services.backup_manager = backup_manager_;
        SettingsCallbacks callbacks = fixture_->callbacks();
        // The pointer is copied so that the callbacks do not read the member later. With a
        // scheduler, the interval callback drives it and no longer writes to the log.
        if (CleanupScheduler* cleanup = cleanup_) {
            callbacks.on_cleanup_interval_changed = [cleanup](int hours, bool on) { cleanup->update_settings(hours, on); };
            callbacks.on_cleanup_hold = [cleanup](bool hold) { hold ? cleanup->hold() : cleanup->release(); };
        }
        window_ = std::make_unique<SettingsWindow>(std::move(callbacks), services);
        window_->show_section(page);
        window_->show();
    }

    std::unique_ptr<test::SettingsFixture> fixture_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Database> db_;
    // Borrowed from the test that owns it, as is cleanup_; neither is deleted here.
    BackupManager* backup_manager_ = nullptr;
    CleanupScheduler* cleanup_ = nullptr;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace test_settings_data_pages

QUARLO_TEST_MAIN(test_settings_data_pages::TestSettingsDataPages)
#include "test_settings_data_pages.moc"
