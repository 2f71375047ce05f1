// File items to the clipboard and into drags: restored from the snapshot into kept drop
// folders under the private cache root, one per snapshot, the oldest dropped beyond 20, all
// removed at the end; path-only items; the image copy; every write inside the self-copy
// guard.

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

#include "core/capture/file_snapshot.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "support/test_environment.h"
#include "ui/items/file_item_transfer.h"
#include "ui/items/item_clipboard.h"
#include "support/test_suite.h"

namespace test_file_item_transfer {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the least a file item needs: its type, its newline-separated paths as text, and the
// snapshot in the blob. With the default argument the blob is empty, which makes the item
// path-only.
Record file_item(const QString& text, const QByteArray& snapshot = {}) {
    return {{record::CONTENT_TYPE, u"filepath"_s}, {record::CONTENT_TEXT, text},
            {record::CONTENT_BLOB, snapshot}};
}

QStringList local_paths(const QByteArray& uri_list) {
    QStringList out;
    for (const QByteArray& line : uri_list.split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QUrl::fromEncoded(line.trimmed()).toLocalFile());
    }
    return out;
}

// Lower-case hex digest, the form in which the guard is asked about a text's identity in
// pathOnlyItems().
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Permission bits alone, without the file type. A path that cannot be read gives -1, which no real
// mode equals, so a folder that does not exist fails the comparison with 0700.
int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class TestFileItemTransfer : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so transfer_ goes before the objects
    // it was built from, and env_ goes last. Keep a new member below whatever it is built on.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<ItemClipboard> item_clipboard_;
    std::unique_ptr<FileItemTransfer> transfer_;

    // Asks the disk and not transfer_, so that a folder left behind, or one dropped from the list
    // alone, shows up as a difference from file_drop_dirs().
    QStringList drop_folders_on_disk() const {
        return QDir(paths_->private_cache_root())
            .entryList({FileItemTransfer::DROP_DIR_PREFIX + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // One file and one folder, snapshotted, then both deleted.
    QByteArray deleted_selection(QString* text) {
        const QString a = env_->path(u"sel/report.txt"_s);
        const QString dir = env_->path(u"sel/photos"_s);
        test::writeFile(a, "quarterly");
        test::writeFile(dir + u"/one.txt"_s, "1");
        const FileSnapshot snapshot = create_file_snapshot({a, dir}, 1 << 20);
        // With the originals gone, the paths in the text lead nowhere, so file contents found
        // after a copy can only come from the snapshot bytes.
        QDir(env_->path(u"sel"_s)).removeRecursively();
        *text = a + u'\n' + dir;
        // The snapshot and the text list the file first and the folder second. The tests rely on
        // that order when they read pasted[0] and pasted[1].
        return snapshot.bytes;
    }

private Q_SLOTS:
    // QtTest runs this before every test function and every data row, so each starts with a new
    // clipboard, guard and list of drop folders.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        item_clipboard_ = std::make_unique<ItemClipboard>(*writer_);
        transfer_ = std::make_unique<FileItemTransfer>(*item_clipboard_);
    }

    void snapshotCopyRestoresTheFilesAsFiles() {
        QString text;
        const QByteArray snapshot = deleted_selection(&text);
        // True means the item went out as files. The fallback to plain path text returns false, as
        // pathOnlyItems() shows.
        QVERIFY(transfer_->copy_file_item_to_clipboard(file_item(text, snapshot)));
        const FakeClipboard::Content content = clipboard_->content();
        const QStringList pasted = local_paths(content.value(u"text/uri-list"_s));
        QCOMPARE(pasted.size(), 2);
        QCOMPARE(QFileInfo(pasted[0]).fileName(), u"report.txt"_s);
        QCOMPARE(test::readFile(pasted[0]), QByteArray("quarterly"));
        QCOMPARE(test::readFile(pasted[1] + u"/one.txt"_s), QByteArray("1"));
        // Restored items offer bare names as text, whereas the path-only fallback offers the full
        // paths.
        QCOMPARE(content.value(u"text/plain"_s), QByteArray("report.txt\nphotos"));
        // What Thunar, Nautilus, Nemo and Caja paste from: a copy, never a cut.
        QCOMPARE(content.value(u"x-special/gnome-copied-files"_s),
                 "copy\n" + QUrl::fromLocalFile(pasted[0]).toEncoded() + '\n' + QUrl::fromLocalFile(pasted[1]).toEncoded());
        // The drop folder is private, on disk under the cache root.
        const QString folder = QFileInfo(pasted[0]).absolutePath();
        // The absolutePath() of a folder is its parent, so this checks that the drop folder sits
        // directly under the cache root.
        QCOMPARE(QFileInfo(folder).absolutePath(), paths_->private_cache_root());
        QVERIFY(QFileInfo(folder).fileName().startsWith(u"quarlo_clipboard_files_"_s));
        QCOMPARE(mode_of(folder), 0700);
        QCOMPARE(transfer_->file_drop_dirs(), QStringList{folder});
        // Written inside the guard: capture skips exactly this change.
        QVERIFY(guard_->should_suppress_clipboard(clipboard_->sequence_number(), QString()));
    }

    // The same item copied again comes from the folder of the first copy; 21 different
    // items keep 20 folders, the oldest going first.
    void dropFoldersAreKeptUpToTheLimitAndRemovedAtTheEnd() {
        QString text;
        const QByteArray snapshot = deleted_selection(&text);
        for (int copy = 0; copy < 3; ++copy)
            QVERIFY(transfer_->copy_file_item_to_clipboard(file_item(text, snapshot)));
        QCOMPARE(drop_folders_on_disk().size(), 1);
        // Kept from before the loop, because this folder is the one that must be dropped once the
        // limit is passed.
        const QString first = transfer_->file_drop_dirs().first();
        // Running from 1 up to and including the limit adds 20 items to the one already copied, 21
        // in all.
        for (int other = 1; other <= FileItemTransfer::FILE_DROP_DIR_LIMIT; ++other) {
            const QString file = env_->path(u"other/%1.txt"_s.arg(other));
            test::writeFile(file, QByteArray::number(other));
            const QByteArray bytes = create_file_snapshot({file}, 1 << 20).bytes;
            // The text names a path that never existed, so the copy has to restore from the
            // snapshot and cannot fall back to the file still on disk.
            QVERIFY(transfer_->copy_file_item_to_clipboard(file_item(file + u".gone"_s, bytes)));
            // After other = 1 there are 2 folders, after 19 there are 20, and after 20 min(21, 20)
            // keeps it at 20 because the first one made room.
            QCOMPARE(drop_folders_on_disk().size(), std::min(other + 1, FileItemTransfer::FILE_DROP_DIR_LIMIT));
        }
        QVERIFY(!QFileInfo::exists(first));
        // The list in memory has to shrink together with the folders on disk, both here and after
        // the cleanup below.
        QCOMPARE(transfer_->file_drop_dirs().size(), FileItemTransfer::FILE_DROP_DIR_LIMIT);
        transfer_->cleanup_file_drop_dirs();
        QVERIFY(drop_folders_on_disk().isEmpty());
        QVERIFY(transfer_->file_drop_dirs().isEmpty());
    }

    // The all_exist column is also the result expected from the clipboard copy and from the drag.
    void pathOnlyItems_data() {
        QTest::addColumn<bool>("all_exist");
        QTest::addColumn<QByteArray>("snapshot");
        QTest::newRow("all paths exist") << true << QByteArray();
        QTest::newRow("one path missing") << false << QByteArray();
        // A snapshot that restores nothing leaves no folder and falls back to the paths.
        QTest::newRow("damaged snapshot, paths exist") << true << QByteArray("PK\x03\x04 damaged");
        QTest::newRow("damaged snapshot, path missing") << false << QByteArray("PK\x03\x04 damaged");
    }
    void pathOnlyItems() {
        QFETCH(bool, all_exist);
        QFETCH(QByteArray, snapshot);
        const QString a = env_->path(u"p/a.txt"_s);
        test::writeFile(a, "a");
        // When everything exists the second path is the folder p itself, so a directory counts as
        // an existing path just as a file does.
        const QString second = all_exist ? env_->path(u"p"_s) : env_->path(u"p/missing.txt"_s);
        const QString text = a + u'\n' + second;
        const Record item = file_item(text, snapshot);

        // False does not mean that nothing was written: the path text still reaches the clipboard,
        // as the else branch checks.
        QCOMPARE(transfer_->copy_file_item_to_clipboard(item), all_exist);
        const FakeClipboard::Content content = clipboard_->content();
        if (all_exist) {
            // These are the item's own paths, not copies in a drop folder.
            QCOMPARE(local_paths(content.value(u"text/uri-list"_s)), (QStringList{a, second}));
            QCOMPARE(content.value(u"x-special/gnome-copied-files"_s),
                     "copy\n" + QUrl::fromLocalFile(a).toEncoded() + '\n' + QUrl::fromLocalFile(second).toEncoded());
        } else {
            // One missing path turns the whole item into text. The file that does exist is not
            // offered on its own, so a paste never yields part of a selection.
            QCOMPARE(content.keys(), QStringList{u"text/plain"_s});
            QCOMPARE(content.value(u"text/plain"_s), text.toUtf8());
            // The path text is the program's own: guarded with its identity.
            QVERIFY(guard_->should_suppress_clipboard(std::nullopt, sha256(text.toUtf8())));
        }
        // Holds for the damaged snapshots too: a folder begun for a restore that yields nothing
        // must not stay behind.
        QVERIFY(drop_folders_on_disk().isEmpty());

        QMimeData drag;
        drag.setData(u"application/x-test"_s, "kept");
        // A drag is stricter than the clipboard: with a path missing it gets neither URLs nor the
        // path text, and the result is false.
        QCOMPARE(transfer_->apply_file_item_to_mime(drag, item), all_exist);
        QCOMPARE(drag.hasUrls(), all_exist);
        QCOMPARE(drag.formats().contains(u"text/plain"_s), all_exist);
        // Data that was already in the drag must survive in both cases.
        QCOMPARE(drag.data(u"application/x-test"_s), QByteArray("kept"));
    }

    void withoutACacheRootNothingIsRestored() {
        // Changes only the cache root, to an empty path. The other paths still come from the fake
        // and point into no-cache.
        class NoCache : public FakeAppPaths {
        public:
            using FakeAppPaths::FakeAppPaths;
            QString private_cache_root() const override { return {}; }
        } no_cache(env_->path(u"no-cache"_s));
        // A second chain of objects over the fixture's own clipboard and guard, so the result can
        // be read from clipboard_ as usual.
        PayloadWriter writer(*clipboard_, *guard_, no_cache);
        ItemClipboard item_clipboard(writer);
        FileItemTransfer transfer(item_clipboard);
        QString text;
        const QByteArray snapshot = deleted_selection(&text);
        // The files are deleted and the snapshot has nowhere to go, which leaves only the path
        // text.
        QVERIFY(!transfer.copy_file_item_to_clipboard(file_item(text, snapshot)));
        QCOMPARE(clipboard_->content().value(u"text/plain"_s), text.toUtf8());
        QVERIFY(transfer.file_drop_dirs().isEmpty());
        // Nothing may be created in another of the fake's folders as a substitute. A folder that
        // does not exist also lists as empty.
        QVERIFY(QDir(env_->path(u"no-cache"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void imageCopy() {
        QImage image(5, 3, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        transfer_->copy_image_to_clipboard(png);
        const FakeClipboard::Content content = clipboard_->content();
        // PNG is lossless, so a single pixel can be compared exactly after the round trip.
        QCOMPARE(QImage::fromData(content.value(u"image/png"_s)).pixelColor(2, 1), QColor(10, 200, 30));
        QCOMPARE(QImage::fromData(content.value(u"image/bmp"_s), "BMP").size(), QSize(5, 3));
        // With a null identity, the sequence number is what the guard has to recognise.
        QVERIFY(guard_->should_suppress_clipboard(clipboard_->sequence_number(), QString()));

        const int writes = clipboard_->writes();
        // The bytes are decoded before anything is written, so a failure throws and leaves the
        // clipboard as it was. The unchanged write count proves it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, transfer_->copy_image_to_clipboard("no image"));
        QCOMPARE(clipboard_->writes(), writes);
    }
};

}  // namespace test_file_item_transfer

QUARLO_TEST_MAIN(test_file_item_transfer::TestFileItemTransfer)
#include "test_file_item_transfer.moc"
