// The bundle of a list drag: the program's own stack-item and favorite-id formats, an image as
// image data, PNG bytes and the URL of a private temporary PNG the registry owns, a file item
// as its real files, texts and links; no bundle for an image that does not decode.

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
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "ui/items/file_item_transfer.h"
#include "ui/items/item_clipboard.h"
#include "ui/items/item_drag_bundle.h"
#include "ui/items/item_drag_formats.h"
#include "ui/items/temp_png_registry.h"
#include "support/test_suite.h"

namespace test_item_drag_bundle {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The defaults suit a history row with id 7, which is why the tests expect "history:7". Leaving
// out blob stores an empty byte array under CONTENT_BLOB, the case an image row without bytes
// needs.
Record item_of(const QString& type, const QString& text, const QByteArray& blob = {}, qint64 id = 7) {
    return {{record::ID, id}, {record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}, {record::CONTENT_BLOB, blob}};
}

// Only the permission bits survive the mask: a regular file's 0100600 becomes 0600. A failed stat
// gives -1, which no mode can equal, so a missing file fails the comparison instead of passing by
// chance.
int file_mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class TestItemDragBundle : public QObject {
    Q_OBJECT

private:
    // The order of these members follows their dependencies: each object is built from ones
    // declared above it. Members are destroyed in reverse order, so files_ goes first and the
    // environment last.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<TempPngRegistry> registry_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<ItemClipboard> item_clipboard_;
    std::unique_ptr<FileItemTransfer> files_;

    // Builds the bundle from the fixture's own registry and file transfer, so that the tests can
    // afterwards ask registry_ about the PNG and look for leftovers with temp_files.
    items::ItemDragBundle bundle_of(const Record& item, EntityKind entity = EntityKind::History) {
        return items::build_drag_mime(item, entity, *registry_, *files_);
    }
    // Lists plain file names only; subdirectories do not show up. An empty list therefore means
    // that no visible file lies directly in the private temp root.
    QStringList temp_files() const { return QDir(paths_->private_temp_root()).entryList(QDir::Files); }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        registry_ = std::make_unique<TempPngRegistry>(*paths_);
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        item_clipboard_ = std::make_unique<ItemClipboard>(*writer_);
        files_ = std::make_unique<FileItemTransfer>(*item_clipboard_);
    }
    // Runs after each test, also after a failed one. The drop directories and the registry go here
    // because the next init replaces env_ and paths_ first, while the old registry would still be
    // there.
    void cleanup() {
        files_->cleanup_file_drop_dirs();
        registry_.reset();
    }

    // Qt Test pairs this function with the test of the same name through the _data suffix. The
    // column names must match the QFETCH names exactly.
    void ownFormatsFollowTheRowEntity_data() {
        QTest::addColumn<EntityKind>("entity");
        QTest::addColumn<QByteArray>("stack_item");
        QTest::addColumn<bool>("favorite_id");
        QTest::newRow("history row") << EntityKind::History << QByteArray("history:7") << false;
        QTest::newRow("favorite row") << EntityKind::Favorite << QByteArray("favorite:7") << true;
    }
    // The last comparison derives its expected value from the row: in "history:7" the colon is at
    // index 7, so left keeps "history" and the item without id must give "history:-1".
    void ownFormatsFollowTheRowEntity() {
        QFETCH(EntityKind, entity);
        QFETCH(QByteArray, stack_item);
        QFETCH(bool, favorite_id);
        const items::ItemDragBundle bundle = bundle_of(item_of(u"text"_s, u"hello"_s), entity);
        QVERIFY(bundle.mime);
        QCOMPARE(bundle.mime->data(items::STACK_ITEM_MIME), stack_item);
        QCOMPARE(bundle.mime->hasFormat(items::FAVORITE_ITEM_MIME), favorite_id);
        if (favorite_id)
            QCOMPARE(bundle.mime->data(items::FAVORITE_ITEM_MIME), QByteArray("7"));
        // Checked for both entities: a favorite row offers its id under the current format alone.
        QVERIFY(!bundle.mime->hasFormat(items::LEGACY_FAVORITE_MIME));
        QCOMPARE(bundle.mime->text(), u"hello"_s);
        QVERIFY(!bundle.temp_png);
        // A row without id still drags, as id -1.
        QCOMPARE(bundle_of(Record{{record::CONTENT_TEXT, u"x"_s}}, entity).mime->data(items::STACK_ITEM_MIME),
                 stack_item.left(stack_item.indexOf(':')) + ":-1");
    }

    void linksCarryTheirUrlWhenValid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("web link") << u"https://example.org/a?b=1"_s << QList<QUrl>{QUrl(u"https://example.org/a?b=1"_s)};
        QTest::newRow("bare www host") << u"www.example.org"_s << QList<QUrl>{QUrl(u"https://www.example.org"_s)};
        QTest::newRow("not a link") << u"see you at 5"_s << QList<QUrl>{};
        // A string with a scheme is not enough to become a URL; this one must travel as text
        // alone.
        QTest::newRow("script scheme") << u"javascript:alert(1)"_s << QList<QUrl>{};
    }
    void linksCarryTheirUrlWhenValid() {
        QFETCH(QString, text);
        QFETCH(QList<QUrl>, urls);
        const items::ItemDragBundle bundle = bundle_of(item_of(u"link"_s, text));
        QCOMPARE(bundle.mime->text(), text);
        QCOMPARE(bundle.mime->urls(), urls);
    }

    void imageGoesAsDataPngAndPrivateFile() {
        const QByteArray png = test::pngOf({12, 9}, Qt::magenta);
        const items::ItemDragBundle bundle = bundle_of(item_of(u"image"_s, QString(), png));
        // A failed check returns from the test, so temp_png is known to hold a path before it is
        // dereferenced below.
        QVERIFY(bundle.mime && bundle.temp_png);
        const QString path = *bundle.temp_png;
        QCOMPARE(QFileInfo(path).absolutePath(), paths_->private_temp_root());
        // The \A and \z anchors make the pattern cover the whole name; \z, unlike $, does not
        // accept a trailing newline. Exactly eight characters from the set must stand between
        // prefix and extension.
        QVERIFY(QRegularExpression(u"\\Aquarlo_clipboard_[a-z0-9_]{8}\\.png\\z"_s).match(QFileInfo(path).fileName()).hasMatch());
        QCOMPARE(file_mode(path), 0600);
        QVERIFY(registry_->owned_temp_png_path(path));
        QCOMPARE(bundle.mime->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        // The bytes are compared with the file rather than with the stored blob, so the PNG may be
        // encoded anew as long as both targets receive the same bytes.
        QCOMPARE(bundle.mime->data(u"image/png"_s), test::readFile(path));
        QCOMPARE(qvariant_cast<QImage>(bundle.mime->imageData()).size(), QSize(12, 9));
        QCOMPARE(QImage(path).pixelColor(3, 3), QColor(Qt::magenta));
        // The row's text is empty, and an empty text must not be offered as a format of its own.
        QVERIFY(!bundle.mime->formats().contains(u"text/plain"_s));
    }

    // Bytes are present but unreadable, so there is no fallback to text: mime stays null and
    // nothing is left in the temp root.
    void imageThatDoesNotDecodeGivesNoDrag() {
        const items::ItemDragBundle bundle = bundle_of(item_of(u"image"_s, QString(), "not a picture"));
        QVERIFY(!bundle.mime && !bundle.temp_png);
        QCOMPARE(temp_files(), QStringList());
    }

    // An empty blob is a different case from a broken one: the row is treated like text, and no
    // temporary PNG is made.
    void imageWithoutBytesDragsItsText() {
        const items::ItemDragBundle bundle = bundle_of(item_of(u"image"_s, u"screenshot"_s));
        QCOMPARE(bundle.mime->text(), u"screenshot"_s);
        QVERIFY(!bundle.mime->hasImage() && !bundle.temp_png);
    }

    void fileItemGoesAsItsFiles() {
        const QString report = env_->path(u"sel/report.txt"_s);
        test::writeFile(report, "q3");
        const QByteArray snapshot = create_file_snapshot({report}, 1 << 20).bytes;
        // With the source directory gone, the file's content can only come from the snapshot taken
        // one line earlier.
        QDir(env_->path(u"sel"_s)).removeRecursively();

        const items::ItemDragBundle restored = bundle_of(item_of(u"filepath"_s, report, snapshot));
        // The size is checked before first is called, which must not be used on an empty list.
        QCOMPARE(restored.mime->urls().size(), 1);
        const QString dropped = restored.mime->urls().first().toLocalFile();
        QCOMPARE(test::readFile(dropped), QByteArray("q3"));
        QVERIFY(dropped.startsWith(paths_->private_cache_root()));
        // A restored file gives its bare name as text, whereas the item whose files are missing
        // below keeps the full stored path.
        QCOMPARE(restored.mime->text(), u"report.txt"_s);

        // Neither snapshot nor existing paths: the stored text alone.
        const items::ItemDragBundle missing = bundle_of(item_of(u"filepath"_s, report));
        QVERIFY(missing.mime->urls().isEmpty());
        QCOMPARE(missing.mime->text(), report);
        QCOMPARE(missing.mime->data(items::STACK_ITEM_MIME), QByteArray("history:7"));
    }
};

}  // namespace test_item_drag_bundle

QUARLO_TEST_MAIN(test_item_drag_bundle::TestItemDragBundle)
#include "test_item_drag_bundle.moc"
