// Image items outside the cache: opening in the desktop's viewer through a private temporary
// PNG (handed to deferred deletion on success, removed at once on failure, the failure told
// in the toast), decoding, and the drag image of each kind of item.

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_desktop_opener.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "toast_recorder.h"
#include "ui/items/item_images.h"
#include "ui/items/temp_png_registry.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_images {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns -1 when the file cannot be examined, so a path that was never written cannot pass for
// one with mode 0600.
int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

// The registry and the fake paths are rebuilt for each test, so the checks for an empty temp root
// and an empty pending list see only what that test did.
class TestItemImages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<TempPngRegistry> registry_;

    QStringList temp_files() const {
        return QDir(paths_->private_temp_root()).entryList(QDir::Files);
    }

private Q_SLOTS:
    // Runs once, before the first init. The translations have to be loaded by then because the
    // failure test looks up the expected toast message by its key.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        registry_ = std::make_unique<TempPngRegistry>(*paths_);
    }
    // The registry was built from *paths_, so it is dropped before the next init replaces the
    // paths and the environment.
    void cleanup() { registry_.reset(); }

    void openingAnImageHandsTheViewerAPrivateCopy() {
        test::ToastRecorder window;
        // The opener is not passed to open_image_blob; that it exists during the call is enough
        // for it to record the URL. It must therefore be created before the call and live until
        // the checks are done.
        FakeDesktopOpener desktop;
        QVERIFY(items::open_image_blob(&window, test::pngOf({7, 5}, Qt::red), *registry_));
        // Guards the call to first below, which needs a non-empty list.
        QCOMPARE(desktop.opened.size(), 1);
        const QString path = desktop.opened.first().toLocalFile();
        QVERIFY(QFileInfo(path).fileName().startsWith(u"quarlo_clipboard_open_"_s));
        QCOMPARE(QFileInfo(path).absolutePath(), paths_->private_temp_root());
        QCOMPARE(mode_of(path), 0600);
        QCOMPARE(QImage(path).size(), QSize(7, 5));
        // Success leaves the file on disk, because the viewer may still have to read it; the
        // registry holds its path as pending.
        QCOMPARE(registry_->pending(), QStringList{path});  // deleted in five minutes
        QVERIFY(window.shown.isEmpty());
    }

    // The two rows fail at different stages: the refused image is valid and gets as far as the
    // opener, while the broken bytes are rejected before it is asked.
    void failuresLeaveNothingAndSayWhy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("viewer_accepts");
        QTest::newRow("the viewer refuses") << test::pngOf({2, 2}, Qt::blue) << false;
        QTest::newRow("no image") << QByteArray("not an image") << true;
    }
    void failuresLeaveNothingAndSayWhy() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, viewer_accepts);
        test::ToastRecorder window;
        // The call gets a child widget, not the window itself, so the toast must find its way from
        // the child to the enclosing window.
        QWidget inner(&window);
        FakeDesktopOpener desktop;
        desktop.succeed = viewer_accepts;
        QVERIFY(!items::open_image_blob(&inner, bytes, *registry_));
        // A refusal still counts as one attempt in opened. With undecodable bytes the viewer would
        // accept, yet the list has to stay empty.
        QCOMPARE(desktop.opened.size(), viewer_accepts ? 0 : 1);
        QCOMPARE(temp_files(), QStringList{});
        QVERIFY(registry_->pending().isEmpty());
        QCOMPARE(window.shown.size(), 1);
        QCOMPARE(window.shown.first().message, i18n::get(u"item_card.messages.image_open_failed"_s));
        QCOMPARE(window.shown.first().duration_ms, 1800);
    }

    // This widget has no parent, so there is no window to take the toast. The call must still
    // return false without depending on one.
    void outsideThePanelNoToastIsShown() {
        QWidget lonely;
        FakeDesktopOpener desktop;
        QVERIFY(!items::open_image_blob(&lonely, "junk", *registry_));
    }

    void dragImages_data() {
        QTest::addColumn<Record>("item");
        QTest::addColumn<QSize>("size");
        // The thumbnail is limited to 96 pixels in width and keeps its proportions: 300 by 100
        // scaled by 0.32 gives 96 by 32.
        QTest::newRow("image: its thumbnail")
            << Record{{record::CONTENT_TYPE, u"image"_s},
                      {record::CONTENT_BLOB, test::pngOf({300, 100}, Qt::green)}}
            << QSize(96, 32);
        // Scaling only ever shrinks here; 20 by 10 already fits and is not enlarged.
        QTest::newRow("small image keeps its size")
            << Record{{record::CONTENT_TYPE, u"image"_s},
                      {record::CONTENT_BLOB, test::pngOf({20, 10}, Qt::green)}}
            << QSize(20, 10);
        QTest::newRow("undecodable image: a card")
            << Record{{record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, QByteArray("junk")}}
            << QSize(188, 58);
        QTest::newRow("text") << Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"a b c"_s}}
                              << QSize(188, 58);
        QTest::newRow("link") << Record{{record::CONTENT_TYPE, u"link"_s}, {record::CONTENT_TEXT, u"https://a.example"_s}}
                              << QSize(188, 58);
        // The path need not exist: the test never creates /gone/a.txt, and the card must still be
        // drawn.
        QTest::newRow("files") << Record{{record::CONTENT_TYPE, u"filepath"_s}, {record::CONTENT_TEXT, u"/gone/a.txt"_s}}
                               << QSize(188, 58);
    }
    void dragImages() {
        QFETCH(Record, item);
        QFETCH(QSize, size);
        const QImage image = items::drag_preview_pixmap(item).toImage();
        QCOMPARE(image.size(), size);
        // The expected size doubles as the mark of a card row, since neither thumbnail row expects
        // 188 by 58. The pixel checks would be wrong for the plain green thumbnails.
        if (size == QSize(188, 58)) {
            // A rounded card: transparent corners, the card colour inside.
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            // The point lies near the middle of the width and 8 pixels below the top edge, clear
            // of the rounded corners.
            QCOMPARE(image.pixelColor(100, 8), QColor(u"#1A1D27"_s));
        }
    }
};

}  // namespace test_item_images

QUARLO_TEST_MAIN(test_item_images::TestItemImages)
#include "test_item_images.moc"
