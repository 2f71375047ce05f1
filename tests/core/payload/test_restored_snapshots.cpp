// Restored snapshots: one folder per snapshot, offered again while its files are as they
// were restored and restored again in place when not; at most 20 folders, never dropping
// the one on the clipboard; all gone at the end; and what runs that are gone left behind
// swept at start, except folders the clipboard still offers files from, until it is
// replaced.

#include "core/capture/file_snapshot.h"
#include "core/capture/restored_snapshots.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "support/test_environment.h"
#include "utils/held_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_restored_snapshots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

unsigned long long inode_of(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray uri_list(const QStringList& paths) {
    QByteArray out;
    for (const QString& path : paths)
        out += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    return out;
}

}  // namespace

class TestRestoredSnapshots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<RestoredSnapshots> restored_;

    QString cache() const { return paths_->private_cache_root(); }

    QStringList folders_on_disk() const {
        return QDir(cache()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // A snapshot of a file and a folder, the originals then deleted.
    QByteArray snapshot_of(const QString& name, const QByteArray& content) {
        const QString base = env_->path(u"src/"_s + name);
        test::writeFile(base + u"/report.txt"_s, content);
        test::writeFile(base + u"/photos/one.txt"_s, "1");
        const FileSnapshot snapshot = create_file_snapshot({base + u"/report.txt"_s, base + u"/photos"_s}, 1 << 20);
        [&] { QVERIFY(snapshot.captured); }();
        QDir(base).removeRecursively();
        return snapshot.bytes;
    }

    // What gone runs and live ones left in the cache root, the clipboard not looked at yet.
    QString plant(const QString& name) const {
        const QString folder = QDir(cache()).filePath(name);
        test::writeFile(folder + u"/file.txt"_s, "left");
        return folder;
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        clipboard_ = std::make_unique<FakeClipboard>();
        restored_ = std::make_unique<RestoredSnapshots>(*clipboard_, *paths_);
    }
    void cleanup() {
        restored_.reset();
        env_.reset();
    }

    void sameSnapshotIsRestoredOnce() {
        const QByteArray blob = snapshot_of(u"a"_s, "quarterly");
        const RestoredSnapshots::Restored first = restored_->restore(blob, u"quarlo-stack-"_s);
        QCOMPARE(first.roots.size(), 2);
        QVERIFY(QFileInfo(first.folder).fileName().startsWith(u"quarlo-stack-"_s));
        QCOMPARE(QFileInfo(first.folder).absolutePath(), cache());
        const unsigned long long inode = inode_of(first.roots[0]);
        // The card path asks with its own prefix: the same snapshot still comes from one place.
        for (const QString& prefix : {u"quarlo-stack-"_s, u"quarlo_clipboard_files_"_s}) {
            const RestoredSnapshots::Restored again = restored_->restore(QByteArray(blob.constData(), blob.size()), prefix);
            QCOMPARE(again.folder, first.folder);
            QCOMPARE(again.roots, first.roots);
        }
        QCOMPARE(inode_of(first.roots[0]), inode);
        QCOMPARE(folders_on_disk().size(), 1);

        const RestoredSnapshots::Restored other = restored_->restore(snapshot_of(u"b"_s, "other"), u"quarlo-stack-"_s);
        QVERIFY(other.folder != first.folder);
        QCOMPARE(restored_->folders(), (QStringList{first.folder, other.folder}));
        restored_->remove_all();
        QVERIFY(folders_on_disk().isEmpty());
    }

    // Two snapshots of one file that only its content tells apart: same name, size and time.
    void sameNameSizeAndTimeWithOtherContentIsAnotherSnapshot() {
        const QString file = env_->path(u"src/report.txt"_s);
        const QDateTime time(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QList<QByteArray> blobs;
        for (const QByteArray& content : {QByteArray("quarterly"), QByteArray("QUARTERLY")}) {
            test::writeFile(file, content);
            QFile touched(file);
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(touched.setFileTime(time, QFileDevice::FileModificationTime));
            touched.close();
            blobs.append(create_file_snapshot({file}, 1 << 20).bytes);
        }
        QCOMPARE(blobs[0].size(), blobs[1].size());
        const RestoredSnapshots::Restored first = restored_->restore(blobs[0], u"quarlo-stack-"_s);
        const RestoredSnapshots::Restored second = restored_->restore(blobs[1], u"quarlo-stack-"_s);
        QVERIFY(first.folder != second.folder);
        QCOMPARE(test::readFile(first.roots.value(0)), QByteArray("quarterly"));
        QCOMPARE(test::readFile(second.roots.value(0)), QByteArray("QUARTERLY"));
    }

    // The receiving program (or the user) changed what was restored: the next copy restores
    // the snapshot again in the same folder, which then holds the snapshot alone.
    void changedRestoreIsRestoredAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("content edited") << "edit";
        QTest::newRow("same size, time set back") << "same-size";
        QTest::newRow("file removed") << "remove";
        QTest::newRow("file added") << "add";
        QTest::newRow("mode changed") << "chmod";
    }
    void changedRestoreIsRestoredAgain() {
        QFETCH(QString, change);
        const QByteArray blob = snapshot_of(u"a"_s, "quarterly");
        const RestoredSnapshots::Restored first = restored_->restore(blob, u"quarlo-stack-"_s);
        const QString report = first.roots[0];
        const QDateTime time = QFileInfo(report).lastModified();
        if (change == u"edit") {
            test::writeFile(report, "overwritten by the receiving program");
        } else if (change == u"same-size") {
            test::writeFile(report, "QUARTERLY");
            QFile file(report);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        } else if (change == u"remove") {
            QVERIFY(QFile::remove(report));
        } else if (change == u"add") {
            test::writeFile(first.roots[1] + u"/.swap"_s, "x");
        } else {
            QVERIFY(QFile::setPermissions(report, QFileDevice::ReadOwner));
        }
        const RestoredSnapshots::Restored again = restored_->restore(blob, u"quarlo-stack-"_s);
        QCOMPARE(again.folder, first.folder);
        QCOMPARE(again.roots, first.roots);
        QCOMPARE(test::readFile(report), QByteArray("quarterly"));
        QVERIFY(!QFileInfo::exists(first.roots[1] + u"/.swap"_s));
        QCOMPARE(QFileInfo(report).lastModified(), time);
        QCOMPARE(folders_on_disk().size(), 1);
    }

    void folderOnTheClipboardOutlivesTheLimit() {
        const RestoredSnapshots::Restored on_clipboard = restored_->restore(snapshot_of(u"a"_s, "a"), u"quarlo-stack-"_s);
        clipboard_->set_content({{u"text/uri-list"_s, uri_list(on_clipboard.roots)}});
        restored_->note_on_clipboard(on_clipboard.folder);
        QStringList others;
        for (int i = 1; i <= RestoredSnapshots::FOLDER_LIMIT; ++i)
            others.append(restored_->restore(snapshot_of(u"o%1"_s.arg(i), QByteArray::number(i)), u"quarlo-stack-"_s).folder);
        QCOMPARE(folders_on_disk().size(), RestoredSnapshots::FOLDER_LIMIT);
        QVERIFY(QFileInfo::exists(on_clipboard.folder));
        QVERIFY(!QFileInfo::exists(others.first()));
        // Once the clipboard holds something else, the folder is the oldest like any other.
        clipboard_->set_content({{u"text/plain"_s, "copied elsewhere"}});
        restored_->restore(snapshot_of(u"last"_s, "last"), u"quarlo-stack-"_s);
        QVERIFY(!QFileInfo::exists(on_clipboard.folder));
        QCOMPARE(folders_on_disk().size(), RestoredSnapshots::FOLDER_LIMIT);
    }

    void callersFolderIsReusedWhileIntact() {
        const QByteArray blob = snapshot_of(u"a"_s, "quarterly");
        const QString folder = env_->path(u"stack/7"_s);
        test::writeFile(folder + u"/left-over.txt"_s, "from before");
        const QStringList roots = restored_->restore_into(blob, folder);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{u"photos"_s, u"report.txt"_s}));
        const unsigned long long inode = inode_of(roots[0]);
        QCOMPARE(restored_->restore_into(blob, folder), roots);
        QCOMPARE(inode_of(roots[0]), inode);
        test::writeFile(roots[0], "edited");
        QCOMPARE(restored_->restore_into(blob, folder), roots);
        QCOMPARE(test::readFile(roots[0]), QByteArray("quarterly"));
        QVERIFY(restored_->folders().isEmpty());
    }

    // At start: folders no live run holds go, those a live run holds (another process or
    // this one) stay, as does anything not ours; a folder the clipboard offers files from
    // stays until the clipboard is replaced.
    void sweepRemovesWhatGoneRunsLeft() {
        const QString gone_restore = plant(u"quarlo-stack-k3x9Qa"_s);
        const QString gone_files = plant(u"quarlo_clipboard_files_ab12"_s);
        const QString gone_session = plant(u"quarlo-stack-session-Zz9"_s);
        const QString offered = plant(u"quarlo_clipboard_files_onclip"_s);
        const QString foreign = plant(u"holiday photos"_s);
        const HeldFolder live = HeldFolder::create(cache(), u"quarlo-stack-session-"_s);
        test::writeFile(live.path() + u"/entry.txt"_s, "live");
        const QString other_run = plant(u"quarlo-stack-session-other"_s);
        QProcess holder;
        // Holds the lock itself, not the command it runs, which ends with its input.
        holder.start(u"flock"_s, {u"--close"_s, other_run, u"cat"_s});
        QVERIFY2(holder.waitForStarted(), "flock is missing");
        QTRY_VERIFY_WITH_TIMEOUT(!HeldFolder::adopt(other_run), 5000);
        clipboard_->set_content({{u"text/uri-list"_s, uri_list({offered + u"/file.txt"_s})}});

        restored_->sweep_leftovers();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(gone_restore), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(restored_->kept_for_clipboard(), QStringList{offered}, 5000);
        QVERIFY(!QFileInfo::exists(gone_files));
        QVERIFY(!QFileInfo::exists(gone_session));
        for (const QString& stays : {offered, foreign, live.path(), other_run})
            QVERIFY2(QFileInfo::exists(stays + u"/file.txt"_s) || QFileInfo::exists(stays + u"/entry.txt"_s),
                     qPrintable(stays));

        // The other run is killed: its folder is a leftover for the next start.
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(5000));
        holder.closeWriteChannel();
        RestoredSnapshots next_start(*clipboard_, *paths_);
        next_start.sweep_leftovers();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(other_run), 5000);
        QVERIFY(QFileInfo::exists(live.path()));
        next_start.remove_all();

        clipboard_->set_content({{u"text/plain"_s, "copied elsewhere"}});
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(offered), 5000);
        QVERIFY(restored_->kept_for_clipboard().isEmpty());
        QVERIFY(QFileInfo::exists(foreign));
    }

    // The exit does not wait for a sweep whose read waits on a slow clipboard owner.
    void exitCutsShortASweepWaitingOnTheClipboard() {
        const QString gone = plant(u"quarlo-stack-k3x9Qa"_s);
        clipboard_->set_content({{u"text/uri-list"_s, uri_list({env_->path(u"elsewhere.txt"_s)})}});
        clipboard_->hold_reads();
        restored_->sweep_leftovers();
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        // An owner that answers after three seconds, unless the read gives up first.
        std::thread owner([this] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            clipboard_->release_reads();
        });
        QElapsedTimer exiting;
        exiting.start();
        restored_->remove_all();
        const qint64 waited = exiting.elapsed();
        owner.join();
        QVERIFY2(waited < 1000, qPrintable(QString::number(waited)));
        QVERIFY(!QFileInfo::exists(gone));
    }

    // Without knowing what the clipboard offers, nothing that might be on it is deleted.
    void sweepKeepsEverythingWhenTheClipboardCannotBeRead() {
        const QString gone = plant(u"quarlo-stack-k3x9Qa"_s);
        clipboard_->fail_next_opens(1);
        restored_->sweep_leftovers();
        QTRY_COMPARE_WITH_TIMEOUT(restored_->kept_for_clipboard(), QStringList{gone}, 5000);
        restored_->remove_all();
        QVERIFY(!QFileInfo::exists(gone));
    }
};

}  // namespace test_restored_snapshots

QUARLO_TEST_GUILESS_MAIN(test_restored_snapshots::TestRestoredSnapshots)
#include "test_restored_snapshots.moc"
