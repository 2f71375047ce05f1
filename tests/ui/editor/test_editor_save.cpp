// The editor's Save As formats: which of them this Qt can write, how a chosen name and filter
// become the file written (no file ever carries another image format's suffix), and the
// writing itself: every format decodes under its suffix, JPEG turns transparency white, and a
// refused or failed write leaves an existing file exactly as it was.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

#include "support/test_environment.h"
#include "ui/editor/save_formats.h"
#include "utils/paths.h"
#include "utils/session_umask.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_save {

using namespace quarlo;
using namespace quarlo::editor;
using namespace Qt::Literals::StringLiterals;

namespace {

// An unknown id ends the whole run through qFatal. That does not return, so the function needs no
// value after the loop.
SaveFormat format_named(const QString& id) {
    for (const SaveFormat& format : SAVE_FORMATS) {
        if (format.id == id)
            return format;
    }
    qFatal("no format %s", qPrintable(id));
}

// Keeps the order of the ids given, which matters because the first offered format is the fallback
// when a filter is not recognised.
QList<SaveFormat> formats(const QStringList& ids) {
    QList<SaveFormat> list;
    for (const QString& id : ids)
        list.append(format_named(id));
    return list;
}

// Reduces formats to their ids, so order and content can be compared with a plain string list.
QStringList ids(const QList<SaveFormat>& list) {
    QStringList names;
    for (const SaveFormat& format : list)
        names.append(format.id);
    return names;
}

// Opaque blue with a fully transparent top-left quarter and a half-transparent red square of
// 10 px in the bottom-right corner.
QImage transparent_corner_image() {
    // 40 x 30 pixels with three regions that the tests probe: (3, 3) is transparent, (35, 25)
    // half-transparent red, and (39, 0) and (0, 29) opaque blue. Moving a boundary means moving
    // those probes.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(20, 60, 200));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x < 20 && y < 15)
                image.setPixelColor(x, y, Qt::transparent);
            else if (x >= 30 && y >= 20)
                image.setPixelColor(x, y, QColor(255, 0, 0, 128));
        }
    }
    return image;
}

// Qt's own suffixes of image formats, and those of the offered formats.
const QSet<QString> KNOWN_SUFFIXES = {u"png"_s, u"jpg"_s,  u"jpeg"_s, u"bmp"_s, u"webp"_s,
                                      u"tiff"_s, u"tif"_s, u"gif"_s,  u"ico"_s, u"svg"_s};

}  // namespace

// Covers the format choice first, on made-up lists of writers and names, and then the writing on
// real files. Tests that write use the folder of env_, which is new for each of them, so they can
// demand the exact list of files left in it.
class TestEditorSave : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;

private Q_SLOTS:
    // Several expectations are English filter texts written out in full, so the language is fixed
    // before any test runs.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Called before every test function and every data row, so a file written by one row is not
    // there for the next.
    void init() { env_ = std::make_unique<test::TestEnvironment>(); }

    void offeredFormats_data() {
        // The suffixes a Qt build claims to write. The expected result comes in the editor's own
        // order, not in this one: "bmp" leads the first list, yet PNG is offered first.
        QTest::addColumn<QList<QByteArray>>("writers");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("all five") << QList<QByteArray>{"bmp", "jpeg", "jpg", "png", "tif", "tiff", "webp"}
                                  << QStringList{u"png"_s, u"jpeg"_s, u"bmp"_s, u"webp"_s, u"tiff"_s};
        // One of a format's suffixes is enough, in upper or lower case: "TIF" alone brings in
        // TIFF.
        QTest::newRow("by suffix only, any case") << QList<QByteArray>{"PNG", "JPEG", "TIF"}
                                                  << QStringList{u"png"_s, u"jpeg"_s, u"tiff"_s};
        // "jpg" alone is enough for JPEG, and a writer for a format the editor does not offer,
        // here GIF, adds nothing.
        QTest::newRow("no WebP or TIFF writer") << QList<QByteArray>{"png", "jpg", "bmp", "gif"}
                                                << QStringList{u"png"_s, u"jpeg"_s, u"bmp"_s};
        QTest::newRow("none") << QList<QByteArray>{} << QStringList{};
    }
    void offeredFormats() {
        QFETCH(QList<QByteArray>, writers);
        QFETCH(QStringList, offered);
        QCOMPARE(ids(supported_save_formats(writers)), offered);
    }

    void thisQtOffersAllFiveInOrder() {
        // Called without a list, so the writers of the running Qt count. WebP and TIFF come from
        // the Qt Image Formats plugins; the test fails where they are not installed.
        QCOMPARE(ids(supported_save_formats()), (QStringList{u"png"_s, u"jpeg"_s, u"bmp"_s, u"webp"_s, u"tiff"_s}));
        // Entries are joined by ";;", the separator QFileDialog expects, in the order of the
        // offered formats.
        QCOMPARE(save_filter_string(), u"PNG Image (*.png);;JPEG Image (*.jpg *.jpeg);;BMP Image (*.bmp);;"
                                       "WebP Image (*.webp);;TIFF Image (*.tiff *.tif)"_s);
    }

    void filtersMatchTranslatedAndEnglishTexts() {
        i18n::init(paths::locale_dir(), u"de"_s);
        // Goes back to English even when a comparison below fails and returns early. Otherwise the
        // tests that follow would meet German filter texts.
        const auto restore = qScopeGuard([] { i18n::init(paths::locale_dir(), u"en"_s); });
        const QList<SaveFormat> offered = supported_save_formats();
        QCOMPARE(save_filter_text(format_named(u"jpeg"_s)), u"JPEG-Bild (*.jpg *.jpeg)"_s);
        QCOMPARE(save_format_from_filter(u"JPEG-Bild (*.jpg *.jpeg)"_s, offered)->id, u"jpeg"_s);
        // The English text is still recognised while German is active.
        QCOMPARE(save_format_from_filter(u"TIFF Image (*.tiff *.tif)"_s, offered)->id, u"tiff"_s);
        // A filter that matches no format gives an empty result, not a default. The fallback to
        // the first offered format is made in normalize_save_target.
        QVERIFY(!save_format_from_filter(u"All files (*)"_s, offered));
    }

    void target_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("format");
        const QStringList all{u"png"_s, u"jpeg"_s, u"bmp"_s, u"webp"_s, u"tiff"_s};
        // Stands for a Qt without a WebP writer, while KNOWN_SUFFIXES still lists "webp" as an
        // image suffix. That difference is what the rows "WebP without its writer" depend on.
        const QStringList no_webp{u"png"_s, u"jpeg"_s, u"bmp"_s, u"tiff"_s};
        const QString png = u"PNG Image (*.png)"_s;
        const QString bmp = u"BMP Image (*.bmp)"_s;
        const QString jpeg = u"JPEG Image (*.jpg *.jpeg)"_s;
        QTest::newRow("no suffix: the filter's extension") << u"/d/shot"_s << png << all << u"/d/shot.png"_s << u"png"_s;
        // Of a format's two suffixes the first is appended, so the JPEG filter gives ".jpg" and
        // not ".jpeg".
        QTest::newRow("no suffix, JPEG filter") << u"/d/shot"_s << jpeg << all << u"/d/shot.jpg"_s << u"jpeg"_s;
        // A suffix of an offered format decides the format against the chosen filter, and the path
        // stays as typed, capitals included.
        QTest::newRow("suffix beats the filter, any case") << u"/d/SHOT.JPG"_s << png << all << u"/d/SHOT.JPG"_s << u"jpeg"_s;
        QTest::newRow("second suffix of a format") << u"/d/a.tif"_s << png << all << u"/d/a.tif"_s << u"tiff"_s;
        // ".txt" is no image suffix, so it misleads nobody about the picture format. The name
        // stays and the filter alone decides: BMP data in notes.txt.
        QTest::newRow("foreign suffix stays") << u"/d/notes.txt"_s << bmp << all << u"/d/notes.txt"_s << u"bmp"_s;
        QTest::newRow("unknown filter: the first offered") << u"/d/notes.txt"_s << u"All files (*)"_s << all
                                                           << u"/d/notes.txt"_s << u"png"_s;
        // Only the file name is searched for a suffix. The dot in "v1.2" does not count, so ".png"
        // is appended.
        QTest::newRow("dot in the folder only") << u"/d/v1.2/shot"_s << png << all << u"/d/v1.2/shot.png"_s << u"png"_s;
        // "gif" is a known image suffix but not an offered format. Keeping the name would put PNG
        // data under a GIF suffix, so the extension is added behind it: a.gif.png.
        QTest::newRow("GIF is no PNG") << u"/d/a.gif"_s << png << all << u"/d/a.gif.png"_s << u"png"_s;
        QTest::newRow("ICO is no JPEG") << u"/d/a.ico"_s << jpeg << all << u"/d/a.ico.jpg"_s << u"jpeg"_s;
        QTest::newRow("WebP without its writer") << u"/d/a.webp"_s << png << no_webp << u"/d/a.webp.png"_s << u"png"_s;
        QTest::newRow("WebP without its writer, BMP filter") << u"/d/a.webp"_s << bmp << no_webp << u"/d/a.webp.bmp"_s
                                                             << u"bmp"_s;
        QTest::newRow("WebP with its writer") << u"/d/a.webp"_s << png << all << u"/d/a.webp"_s << u"webp"_s;
    }
    void target() {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(QStringList, offered);
        QFETCH(QString, written);
        QFETCH(QString, format);
        // Both the offered formats and the known suffixes are passed in, so these rows give the
        // same result whatever plugins are installed.
        const SaveTarget target = normalize_save_target(path, filter, formats(offered), KNOWN_SUFFIXES);
        QCOMPARE(target.path, written);
        // Checked before the next line dereferences it; with nothing offered the format is empty.
        QVERIFY(target.format);
        QCOMPARE(target.format->id, format);
    }

    void targetUsesThisQtsFormats() {
        QCOMPARE(normalize_save_target(u"/d/a.gif"_s, u"PNG Image (*.png)"_s).path, u"/d/a.gif.png"_s);
        // "pbm" is not in KNOWN_SUFFIXES, but Qt itself handles that format. The row shows that
        // the default set of known suffixes goes beyond the list in this test.
        QCOMPARE(normalize_save_target(u"/d/a.pbm"_s, u"PNG Image (*.png)"_s).path, u"/d/a.pbm.png"_s);
        QCOMPARE(normalize_save_target(u"/d/a.webp"_s, u"PNG Image (*.png)"_s).format->id, u"webp"_s);
        // With no format offered there is nothing to fall back on, and the target comes back
        // without one.
        QVERIFY(!normalize_save_target(u"/d/a"_s, {}, {}, KNOWN_SUFFIXES).format);
    }

    void everyFormatDecodesUnderItsSuffix_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("read_as");
        // False for JPEG and BMP. Only JPEG then has its colours checked; for BMP the format and
        // size are enough.
        QTest::addColumn<bool>("keeps_alpha");
        QTest::newRow("png") << u"png"_s << u"a.png"_s << QByteArray("png") << true;
        QTest::newRow("jpeg") << u"jpeg"_s << u"a.jpg"_s << QByteArray("jpeg") << false;
        QTest::newRow("bmp") << u"bmp"_s << u"a.bmp"_s << QByteArray("bmp") << false;
        QTest::newRow("webp") << u"webp"_s << u"a.webp"_s << QByteArray("webp") << true;
        QTest::newRow("tiff") << u"tiff"_s << u"a.tif"_s << QByteArray("tiff") << true;
    }
    void everyFormatDecodesUnderItsSuffix() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QByteArray, read_as);
        QFETCH(bool, keeps_alpha);
        const QString folder = env_->path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + name;
        QVERIFY(save_image_with_format(transparent_corner_image(), path, format_named(id)));
        QImageReader reader(path);
        QCOMPARE(reader.format(), read_as);
        const QImage back = reader.read();
        QCOMPARE(back.size(), QSize(40, 30));
        const QColor corner = back.pixelColor(3, 3);
        if (keeps_alpha) {
            QCOMPARE(corner.alpha(), 0);
        } else if (id == u"jpeg"_s) {
            // Transparent parts became white, the half-transparent red pixel pink.
            QVERIFY2(corner.red() > 245 && corner.green() > 245 && corner.blue() > 245,
                     qPrintable(corner.name()));
            // Red at alpha 128 over white leaves green at 255 x 127 / 255 = 127. The bounds of 90
            // and 170 lie about 40 to either side, as room for JPEG's losses.
            const QColor pink = back.pixelColor(35, 25);
            QVERIFY2(pink.red() > 230 && pink.green() > 90 && pink.green() < 170, qPrintable(pink.name()));
        }
        // Hidden entries are listed as well, so a temporary file left beside the result would fail
        // the comparison.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
    }

    void flatteningOnWhiteComposites() {
        const QImage flat = flatten_on_white(transparent_corner_image());
        QCOMPARE(flat.format(), QImage::Format_RGB32);
        QCOMPARE(flat.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(flat.pixelColor(39, 0), QColor(20, 60, 200));
        // Half-transparent red on white: red stays 255, green and blue become 255 x (255 - 128) /
        // 255 = 127. The opaque blue probed before and after this line must come through
        // unchanged.
        QCOMPARE(flat.pixelColor(39, 29), QColor(255, 127, 127));
        QCOMPARE(flat.pixelColor(0, 29), QColor(20, 60, 200));
    }

    // Qt's WebP writer refuses images wider than 16383 px after it has emptied the file.
    void refusedWriteLeavesTheOldFile() {
        const QString path = env_->path(u"out/keep.webp"_s);
        const QByteArray before = "an earlier picture, byte for byte";
        test::writeFile(path, before);
        // One pixel past the limit, so the writer refuses although the picture is valid and only 2
        // pixels high.
        QImage wide(16384, 2, QImage::Format_ARGB32);
        wide.fill(Qt::green);
        QVERIFY(!save_image_with_format(wide, path, format_named(u"webp"_s)));
        QCOMPARE(test::readFile(path), before);
        // The refused attempt may leave no temporary file behind either.
        QCOMPARE(QDir(env_->path(u"out"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"keep.webp"_s});
    }

    // A saved picture is the user's to attach or share: a new file takes the session's umask,
    // a file it replaces keeps its mode.
    void aSavedImageTakesTheSessionUmask() {
        // As the program starts under a session umask of 022.
        const mode_t before = ::umask(022);
        // Called with the umask already at 022, as at a program start. The order matters, because
        // 0644 below is expected from the session's umask and not from the private one.
        make_new_files_private();
        // Both settings belong to the whole process, so they are put back even when a check
        // returns early; later tests would otherwise create files under them.
        const auto restore = qScopeGuard([before] {
            ::umask(before);
            set_session_umask(std::nullopt);
        });
        const QString folder = env_->path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        // Gives only the permission bits, without the file type. A file that cannot be examined
        // gives -1, which equals no expected mode.
        const auto mode = [](const QString& path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        for (const char* id : {"png", "jpeg"}) {
            const QString path = folder + u"/new."_s + QLatin1String(id);
            QVERIFY(save_image_with_format(transparent_corner_image(), path, format_named(QLatin1String(id))));
            // 0666 without the bits of umask 022 is 0644: the others may read the picture, which a
            // private umask would prevent.
            QCOMPARE(mode(path), 0644);
        }
        const QString kept = folder + u"/kept.png"_s;
        test::writeFile(kept, "an earlier picture");
        // 0640 differs from the 0644 a new file gets, so the check can tell a kept mode from a
        // fresh one. chmod sets it exactly, as it is not subject to the umask.
        QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0640) == 0);
        QVERIFY(save_image_with_format(transparent_corner_image(), kept, format_named(u"png"_s)));
        QCOMPARE(mode(kept), 0640);
    }

    void unwritableFolderFails() {
        const QString folder = env_->path(u"locked"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Write permission returns on every way out, the skip included, so that the folder can be
        // emptied when the environment is cleared away.
        const auto restore = qScopeGuard([folder] { QFile::setPermissions(folder, QFileDevice::ReadOwner |
                                                                                  QFileDevice::WriteOwner |
                                                                                  QFileDevice::ExeOwner); });
        // A privileged user may write regardless of the folder's mode. The refusal expected below
        // would then not happen, so the test is skipped.
        if (QFileInfo(folder).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!save_image_with_format(transparent_corner_image(), folder + u"/a.png"_s, format_named(u"png"_s)));
        QVERIFY(QDir(folder).isEmpty());
    }
};

// The saving code works on QImage alone, so a QGuiApplication is enough and no widgets are needed.
// qExec returns the number of failed tests, 0 when all pass.
int suite_main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TestEditorSave test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_editor_save

QUARLO_TEST_RUN(test_editor_save::suite_main)

#include "test_editor_save.moc"
