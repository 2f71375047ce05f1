// The image editor's window as the item views use it: what opens (Qt's formats and bare
// device-independent bitmaps) and what fails with its exact message, the window's key,
// title, minimum size and deletion on close, and the launcher with its set of open editors.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <QtTest>

#include "support/editor_fixture.h"
#include "support/offscreen_screens.h"
#include "support/test_environment.h"
#include "ui/editor/image_editor_window.h"
#include "ui/items/image_editor_launcher.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_image_editor_window {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes in memory through a QBuffer. The format is given by name because there is no file suffix
// to choose it from.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Appends the value in little-endian order whatever the host's byte order is, as bitmap headers
// require. The length is passed to append() because the bytes may contain zeros, which would end a
// C string.
void put32(QByteArray& data, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    data.append(bytes, 4);
}

void put16(QByteArray& data, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    data.append(bytes, 2);
}

// A 2 x 2 DIB of 32 bits with three colour masks after its 40-byte header, as Windows puts
// a screenshot on the clipboard. Top left red, the rest blue.
QByteArray bitfields_dib() {
    QByteArray dib;
    // The header fields in their fixed order: header size, width, height, planes, bits per pixel,
    // compression, image size, two resolutions and two colour counts.
    put32(dib, 40);
    put32(dib, 2);
    put32(dib, 2);  // bottom-up
    put16(dib, 1);
    put16(dib, 32);
    put32(dib, 3);  // BI_BITFIELDS
    // 2 x 2 pixels of 4 bytes make 16 bytes.
    put32(dib, 16);
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, 0);
    put32(dib, 0);
    // The masks for red, green and blue stand between header and pixels, so the pixels start at 40
    // + 12 = 52, and the whole bitmap is 52 + 16 = 68 bytes long.
    put32(dib, 0x00FF0000);
    put32(dib, 0x0000FF00);
    put32(dib, 0x000000FF);
    const quint32 blue = 0x000000FF;
    const quint32 red = 0x00FF0000;
    // The third value is the first pixel of the second stored row, which is the top left of the
    // picture.
    for (const quint32 pixel : {blue, blue, red, blue})  // bottom row first
        put32(dib, pixel);
    return dib;
}

// A 2 x 1 DIB with the 12-byte core header and 24-bit pixels: red, green.
QByteArray core_dib() {
    QByteArray dib;
    // In the core header width and height are 16-bit fields, unlike those of the 40-byte header.
    put32(dib, 12);
    put16(dib, 2);
    put16(dib, 1);
    put16(dib, 1);
    put16(dib, 24);
    // Two pixels take 6 bytes and the row is filled up to 8. The explicit length matters because
    // the literal begins with a zero byte.
    dib.append("\x00\x00\xff\x00\xff\x00\x00\x00", 8);  // BGR BGR and padding to 4 bytes
    return dib;
}

// A picture of 3 x 2 pixels in one colour. At 24 bits a row takes 9 bytes, padded to 12 in a BMP,
// so a decoder that ignores row padding would go wrong on it.
QImage filled(QImage::Format format, QColor color) {
    QImage image(3, 2, format);
    if (format == QImage::Format_Indexed8) {
        // An indexed image is filled with a palette index, not a colour, so the table must be set
        // first and fill(0) then means its first entry.
        image.setColorTable({color.rgb(), qRgb(0, 0, 0)});
        image.fill(0);
    } else {
        image.fill(color);
    }
    return image;
}

}  // namespace

class TestImageEditorWindow : public QObject {
    Q_OBJECT

private:
    // The settings file and the fixture's folders lie inside env_, which is declared first and so
    // destroyed last.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<test::EditorFixture> fixture_;

    // Counts from Qt's own widget list, hidden windows included, so an editor that the launcher's
    // set has lost track of is still found.
    static int top_level_editors() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += qobject_cast<ImageEditorWindow*>(w) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        fixture_ = std::make_unique<test::EditorFixture>(env_->path(u"roots"_s));
    }

    void opens_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("top_left");
        const QColor orange(255, 128, 0);
        QTest::newRow("PNG") << encoded(filled(QImage::Format_ARGB32, orange), "PNG") << QSize(3, 2) << orange;
        // Dropping the 14-byte file header from a BMP leaves the bare bitmap, header first, as a
        // clipboard carries it.
        QTest::newRow("bare 24-bit DIB")
            << encoded(filled(QImage::Format_RGB32, orange), "BMP").mid(14) << QSize(3, 2) << orange;
        // Here a colour table lies between header and pixels, so the pixel offset must count it.
        QTest::newRow("bare DIB with a palette")
            << encoded(filled(QImage::Format_Indexed8, orange), "BMP").mid(14) << QSize(3, 2) << orange;
        QTest::newRow("bare 32-bit DIB with colour masks") << bitfields_dib() << QSize(2, 2) << QColor(Qt::red);
        QTest::newRow("bare DIB with a core header") << core_dib() << QSize(2, 1) << QColor(Qt::red);
    }
    void opens() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QColor, top_left);
        ImageEditorWindow window(bytes, fixture_->services());
        QCOMPARE(window.image().size(), size);
        // rgb() ignores alpha, so the unused top byte of the 32-bit pixels plays no part.
        QCOMPARE(window.image().pixelColor(0, 0).rgb(), top_left.rgb());
        // Building a window does not show it; the caller decides when.
        QVERIFY(!window.isVisible());
    }

    void nothingDecodesNothingOpens_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("certainly not a picture");
        // 0x14 declares a header of 20 bytes, and all 24 bytes are there, so it is the size itself
        // that is refused.
        QTest::newRow("unknown header size") << QByteArray("\x14\x00\x00\x00 twenty bytes here..", 24);
        // 0x28 declares 40 bytes, but only 10 are present.
        QTest::newRow("header longer than the data") << QByteArray("\x28\x00\x00\x00 short", 10);
        // Offset 14 holds the bits per pixel, changed here from 32 to 8. With zero in the colour
        // count that means a table of 256 entries of 4 bytes, 1024 bytes that would start where
        // the data ends.
        QTest::newRow("palette past the end") << bitfields_dib().left(40).replace(14, 2, QByteArray("\x08\x00", 2));
    }
    void nothingDecodesNothingOpens() {
        QFETCH(QByteArray, bytes);
        try {
            ImageEditorWindow window(bytes, fixture_->services());
            QFAIL("the window was built");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), u"ImageEditorWindow: could not load image from source."_s);
        }
        // A constructor that throws must leave no half-built window among the top-level widgets.
        QCOMPARE(top_level_editors(), 0);
    }

    void bitmapHeaderIsWrappedAsBmpFilesHaveIt() {
        const QByteArray dib = bitfields_dib();
        const std::optional<QByteArray> bmp = ImageEditorWindow::wrap_dib_as_bmp(dib);
        QVERIFY(bmp);
        QCOMPARE(bmp->left(2), QByteArray("BM"));
        // The total file size stands at offset 2: 14 + 68 = 82.
        QCOMPARE(qFromLittleEndian<quint32>(bmp->constData() + 2), quint32(14 + dib.size()));
        // The pixel offset stands at offset 10: 14 + 40 + 12 = 66. Without the 12 bytes of masks,
        // the colours would be read from the masks themselves.
        QCOMPARE(qFromLittleEndian<quint32>(bmp->constData() + 10), quint32(14 + 40 + 12));
        QCOMPARE(bmp->mid(14), dib);
        // Three bytes cannot even hold the four-byte header size, so there is nothing to wrap.
        QVERIFY(!ImageEditorWindow::wrap_dib_as_bmp("abc"));
    }

    void minimumSize_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << QSize(820, 620);
        // The rows fit an area less 32 x 48, held between 480 x 420 and 820 x 620: 800 - 32 = 768
        // and 600 - 48 = 552. On the tiny screen 368 x 252 falls below the floor, so the minimum
        // is larger than the screen.
        QTest::newRow("small screen") << QRect(0, 0, 800, 600) << QSize(768, 552);
        QTest::newRow("tiny screen") << QRect(0, 0, 400, 300) << QSize(480, 420);
        QTest::newRow("no screen") << QRect() << QSize(820, 620);
    }
    void minimumSize() {
        QFETCH(QRect, area);
        QFETCH(QSize, minimum);
        // A null rectangle in the table stands for no screen and becomes an empty optional here.
        const std::optional<QRect> given = area.isNull() ? std::nullopt : std::optional<QRect>(area);
        QCOMPARE(ImageEditorWindow::minimum_size_for(given), minimum);
    }

    void theWindowKeepsItsContract() {
        // Allocated on the heap because the window deletes itself on close; on the stack it would
        // be destroyed twice.
        auto* window = new ImageEditorWindow(encoded(filled(QImage::Format_ARGB32, Qt::red), "PNG"), fixture_->services());
        QCOMPARE(window->windowTitle(), u"Image Editor"_s);
        QCOMPARE(window->property("geometryKey").toString(), u"ImageEditorWindow"_s);
        QCOMPARE(window->minimumSize(), QSize(820, 620));  // the 1920 x 1040 screen
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(window->isWindow());
        QPointer<ImageEditorWindow> alive(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
        // Closing only schedules the deletion, so the event loop has to run before the pointer
        // turns null.
        QTRY_VERIFY(alive.isNull());
    }

    void launcherOpensTracksAndForgetsEditors() {
        ImageEditorLauncher launcher(*settings_, fixture_->clipboard, fixture_->share_service, fixture_->paths);
        const QByteArray png = encoded(filled(QImage::Format_ARGB32, Qt::green), "PNG");

        QWidget* on_top = launcher.present_image_editor(png);
        QVERIFY(on_top && on_top->isVisible());
        QVERIFY(on_top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The set of open editors is static, shared by every launcher, so each editor opened in
        // this test must be gone again by its end.
        QCOMPARE(ImageEditorLauncher::open_editors(), QList<QWidget*>{on_top});

        // The setting is read when an editor opens: the next one lacks the hint.
        QVERIFY(settings_->set(keys::ALWAYS_ON_TOP, false));
        launcher.open_image_editor_deferred(png);
        QCOMPARE(top_level_editors(), 1);  // one turn of the event loop later
        QTRY_COMPARE(top_level_editors(), 2);
        QCOMPARE(ImageEditorLauncher::open_editors().size(), 2);
        QList<QWidget*> others = ImageEditorLauncher::open_editors();
        QVERIFY(others.removeOne(on_top));
        QCOMPARE(others.size(), 1);
        QWidget* plain = others.first();
        QVERIFY(!plain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        on_top->close();
        QTRY_COMPARE(ImageEditorLauncher::open_editors(), QList<QWidget*>{plain});
        // Deleted directly, without close(), and checked without waiting: the set must forget an
        // editor as it is destroyed.
        delete plain;
        QVERIFY(ImageEditorLauncher::open_editors().isEmpty());

        // Announced before the call, since QtTest only matches messages logged afterwards. The
        // test also fails if the message never comes.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"^Image editor failed\\.\\n"_s));
        // The launcher catches the editor's exception, logs it and returns null, so callers need
        // no try block.
        QVERIFY(!launcher.present_image_editor("garbage"));
        QCOMPARE(top_level_editors(), 0);
        QVERIFY(ImageEditorLauncher::open_editors().isEmpty());

        // Deferred openings decode in turn on one worker: once the good one has opened, the
        // bad one before it has been refused.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"^Image editor failed\\.\\n"_s));
        launcher.open_image_editor_deferred("garbage");
        launcher.open_image_editor_deferred(png);
        QTRY_COMPARE(top_level_editors(), 1);
        delete ImageEditorLauncher::open_editors().first();
    }
};

int suite_main(int argc, char** argv) {
    // Set up before QApplication, whose constructor loads the platform plugin that provides the
    // screens. The height of 1040 gives the full 820 x 620 minimum in theWindowKeepsItsContract().
    quarlo::test::OffscreenScreens screens({QRect(0, 0, 1920, 1040)});
    QApplication app(argc, argv);
    TestImageEditorWindow test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_image_editor_window

QUARLO_TEST_RUN(test_image_editor_window::suite_main)

#include "test_image_editor_window.moc"
