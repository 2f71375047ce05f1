/*
 * Checks the icons of ui_icon and official_x_icon by drawing them to images and reading pixels
 * back. The helpers turn an icon into a 32-bit image, then measure where it has ink, whether ink
 * reaches the edge and which colour it has. Expected positions follow from a 24-unit grid scaled
 * to the pixel size, so at 48 px one unit is two pixels. Cache behaviour is seen through pixmap
 * keys instead, because a redrawn picture looks the same but has a new key.
 */
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QtTest>

#include "icon_names.h"
#include "ui/kit/icons.h"
#include "support/test_suite.h"

namespace test_icons {

using namespace quarlo;

namespace {

// The fixed format matters: images compare pixel by pixel, and ARGB32 stores colours not
// multiplied by alpha, so a half-covered edge pixel still reports the ink's own colour.
QImage image_of(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// One colour serves all three states, so only the shape can differ between two drawings.
QImage drawing(const QString& name, int size = 48) {
    const QString c = QStringLiteral("#FFFFFF");
    return image_of(ui_icon(name, c, c, c, size), size);
}

// The box around every pixel with any coverage.
QRect painted_box(const QImage& image) {
    // Starts null, and uniting with a null rectangle gives the other one, so a fully transparent
    // image returns an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool solid_on_edge(const QImage& image) {
    // The width bounds both axes, so the image must be square.
    const int last = image.width() - 1;
    for (int i = 0; i <= last; ++i)
        for (const QPoint& p : {QPoint(i, 0), QPoint(i, last), QPoint(0, i), QPoint(last, i)})
            if (qAlpha(image.pixel(p)) == 255)
                return true;
    return false;
}

// True when the image shows ink and every mostly covered pixel has `color`'s hue.
bool drawn_in(const QImage& image, const QColor& color) {
    int solid = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Faint edge pixels are skipped because their colour loses precision when alpha is
            // divided out; the tolerance of 2 below absorbs the rounding that is left.
            if (qAlpha(p) < 128)
                continue;
            ++solid;
            if (qAbs(qRed(p) - color.red()) > 2 || qAbs(qGreen(p) - color.green()) > 2 ||
                qAbs(qBlue(p) - color.blue()) > 2)
                return false;
        }
    return solid > 0;
}

// Equal keys mean the same stored pixmap came back; a new drawing gets a new key even when its
// pixels match.
qint64 pixmap_key(const QString& name, const QString& color = QStringLiteral("#123456")) {
    return ui_icon(name, color, color, color).pixmap(24).cacheKey();
}

}  // namespace

// Qt Test runs a slot once per row added by the slot of the same name ending in _data.
class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modesAreDrawnInTheirColours_data() {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("colors");  // normal, active and selected, disabled
        QTest::newRow("defaults") << ui_icon(QStringLiteral("trash")) << 24
                                  << QStringList{QStringLiteral("#A0A4B8"),
                                                 QStringLiteral("#F2F3F7"),
                                                 QStringLiteral("#555A70")};
        QTest::newRow("given colours and size")
            << ui_icon(QStringLiteral("search"), QStringLiteral("#FF0000"),
                       QStringLiteral("#00FF00"), QStringLiteral("#0000FF"), 16)
            << 16
            << QStringList{QStringLiteral("#FF0000"), QStringLiteral("#00FF00"),
                           QStringLiteral("#0000FF")};
    }
    void modesAreDrawnInTheirColours() {
        QFETCH(QIcon, icon);
        QFETCH(int, size);
        QFETCH(QStringList, colors);
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(size, size)});
        // Active and selected share the second colour, so three colours cover four modes.
        const QList<std::pair<QIcon::Mode, QString>> modes{{QIcon::Normal, colors[0]},
                                                           {QIcon::Active, colors[1]},
                                                           {QIcon::Selected, colors[1]},
                                                           {QIcon::Disabled, colors[2]}};
        for (const auto& [mode, color] : modes) {
            const QImage image = image_of(icon, size, mode);
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY2(drawn_in(image, QColor::fromString(color)), qPrintable(color));
        }
    }

    // The middle line of "blur" runs along y = 12 units with a 1.8-unit pen.
    void penScalesWithTheSize_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("24 px") << 24;
        QTest::newRow("48 px") << 48;
        QTest::newRow("96 px") << 96;
    }
    void penScalesWithTheSize() {
        QFETCH(int, size);
        const QImage image = drawing(QStringLiteral("blur"), size);
        const int x = size / 2;
        double coverage = 0;
        double moment = 0;
        // Adds up coverage down the centre column, in a window wide enough for this line alone. At
        // 24 px the stroke spans 11.1 to 12.9, so rows 11 and 12 hold 0.9 each: the coverage is
        // 1.8 and the weighted centre is (0.9 * 11.5 + 0.9 * 12.5) / 1.8 = 12.
        for (int y = size / 2 - size / 8; y < size / 2 + size / 8; ++y) {
            const double a = qAlpha(image.pixel(x, y)) / 255.0;
            coverage += a;
            moment += a * (y + 0.5);
        }
        // Must come before the division below, since it ends the test when the column is blank.
        QVERIFY2(qAbs(coverage - 1.8 * size / 24) < 0.1, qPrintable(QString::number(coverage)));
        QVERIFY(qAbs(moment / coverage - size / 2.0) < 0.05);
        const QRect box = painted_box(image);
        const double unit = size / 24.0;
        // The line runs from 5 to 19 units and its ends reach half a pen, 0.9, further: 8.2 to
        // 39.8 px at 48 px. QRect::right() is the last pixel inside, hence the + 1.
        QVERIFY(qAbs(box.left() - (5 - 0.9) * unit) <= 1);
        QVERIFY(qAbs(box.right() + 1 - (19 + 0.9) * unit) <= 1);
    }

    void unknownNamesDrawTheCentredCircle() {
        const QImage circle = drawing(QStringLiteral("no-such-icon"));
        QCOMPARE(drawing(QString()), circle);
        QCOMPARE(drawing(QStringLiteral("TRASH")), circle);
        // A 12-unit circle centred in the grid: 24 px across at 48 px, plus half the pen.
        QCOMPARE(painted_box(circle), QRect(QPoint(10, 10), QPoint(37, 37)));
        // The circle is an outline: its centre stays clear, while the stroke, about 10.2 to 13.8
        // px from the top, fully covers row 11.
        QCOMPARE(qAlpha(circle.pixel(24, 24)), 0);
        QCOMPARE(qAlpha(circle.pixel(24, 11)), 255);
    }

    // Every name of the table has a drawing of its own, and no stroke is cut off at the edge
    // (a cut stroke leaves fully covered pixels on the outermost ring).
    void everyNameHasItsOwnDrawingInsideTheBox() {
        const QImage fallback = drawing(QStringLiteral("no-such-icon"));
        QSet<QByteArray> seen;
        for (const QString& name : test::icon_names()) {
            const QImage image = drawing(name);
            QVERIFY2(image != fallback, qPrintable(name));
            QVERIFY2(!painted_box(image).isEmpty(), qPrintable(name));
            QVERIFY2(!solid_on_edge(image), qPrintable(name));
            // Copies the pixels, as the image is gone after this pass, and lets the set compare
            // drawings by content.
            seen.insert(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(seen.size(), test::icon_names().size());
    }

    void filledShapesHaveNoHoles() {
        const QImage dots = drawing(QStringLiteral("more"));
        QCOMPARE(qAlpha(dots.pixel(12, 24)), 255);  // dot centre (6, 12)
        const QImage pin = drawing(QStringLiteral("pin"));
        const QImage pin_filled = drawing(QStringLiteral("pin_filled"));
        // The same pixel, at (12, 10) units, tells the outlined pin from the filled one.
        QCOMPARE(qAlpha(pin.pixel(24, 20)), 0);
        QCOMPARE(qAlpha(pin_filled.pixel(24, 20)), 255);
        QCOMPARE(qAlpha(drawing(QStringLiteral("pixelate")).pixel(14, 14)), 255);
    }

    void aRequestIsDrawnOnceAndColoursAreKeptAsWritten() {
        // These names are not in the table; each is still cached under its own name, and no other
        // test uses them, so the first request is a new one.
        const qint64 first = pixmap_key(QStringLiteral("once"));
        QCOMPARE(pixmap_key(QStringLiteral("once")), first);
        const qint64 short_form = pixmap_key(QStringLiteral("spelled"), QStringLiteral("#FFF"));
        // Both spellings mean white, yet they form separate entries; the last comparison shows
        // that their pixels agree.
        const qint64 long_form = pixmap_key(QStringLiteral("spelled"), QStringLiteral("#ffffff"));
        QVERIFY(short_form != long_form);
        QCOMPARE(pixmap_key(QStringLiteral("spelled"), QStringLiteral("#FFF")), short_form);
        QCOMPARE(drawing(QStringLiteral("x_social")),
                 image_of(ui_icon(QStringLiteral("x_social"), QStringLiteral("#FFF"),
                                  QStringLiteral("#FFF"), QStringLiteral("#FFF"), 48),
                          48));
    }

    void theCacheKeeps256AndDropsTheLeastRecentlyUsed() {
        const auto other = [](int i) { return QStringLiteral("lru-other-%1").arg(i); };
        const qint64 first = pixmap_key(QStringLiteral("lru-first"));
        const qint64 oldest_other = pixmap_key(other(0));
        // The first name plus others 0 to 254 make 256 entries, which pushes out whatever earlier
        // tests left.
        for (int i = 1; i < 255; ++i)
            pixmap_key(other(i));
        // Full with ours: a hit makes "lru-first" the most recent, so the next entry drops
        // the oldest other one instead.
        QCOMPARE(pixmap_key(QStringLiteral("lru-first")), first);
        pixmap_key(other(255));
        QCOMPARE(pixmap_key(QStringLiteral("lru-first")), first);
        // Asking for the dropped entry draws it again under a new key.
        QVERIFY(pixmap_key(other(0)) != oldest_other);
        // 256 new names after its last use are enough to push out the first one.
        for (int i = 256; i < 512; ++i)
            pixmap_key(other(i));
        QVERIFY(pixmap_key(QStringLiteral("lru-first")) != first);
    }

    void xMarkIsInsetByTheClampedRatio_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<int>>("insets");  // at 16, 20, 24 and 32 px
        // The inset is size times ratio, rounded: 0.2 gives 3.2, 4, 4.8 and 6.4, so 3, 4, 5 and 6.
        QTest::newRow("tray") << 0.2 << QList<int>{3, 4, 5, 6};
        QTest::newRow("clamped to 0.35") << 1.0 << QList<int>{6, 7, 8, 11};
        QTest::newRow("at least one pixel") << 0.05 << QList<int>{1, 1, 1, 2};
        // At 20 px the product is exactly 2.5, which goes to 2; rounding halves up would give 3.
        QTest::newRow("ties to even") << 0.125 << QList<int>{2, 2, 3, 4};
    }
    void xMarkIsInsetByTheClampedRatio() {
        QFETCH(double, ratio);
        QFETCH(QList<int>, insets);
        const QIcon icon = official_x_icon(ratio);
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{QSize(16, 16), QSize(20, 20), QSize(24, 24), QSize(32, 32)}));
        for (int i = 0; i < insets.size(); ++i) {
            const int size = icon.availableSizes()[i].width();
            const int inset = insets[i];
            const QImage image = image_of(icon, size);
            QCOMPARE(image.size(), QSize(size, size));
            // The mark must touch the inset square on all four sides, so both its size and its
            // centring are checked.
            QCOMPARE(painted_box(image), QRect(inset, inset, size - 2 * inset, size - 2 * inset));
            QVERIFY(drawn_in(image, Qt::white));
        }
        // A repeated ratio returns the same icon, not a newly built one.
        QCOMPARE(official_x_icon(ratio).cacheKey(), icon.cacheKey());
    }

    void xMarkWithoutPaddingIsTheScalableFile_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -0.5;
    }
    void xMarkWithoutPaddingIsTheScalableFile() {
        QFETCH(double, ratio);
        const QIcon icon = official_x_icon(ratio);
        QVERIFY(!icon.isNull());
        // A scalable icon lists no fixed sizes, which sets it apart from the padded one with its
        // four pixmaps.
        QVERIFY(icon.availableSizes().isEmpty());
        const QImage large = image_of(icon, 64);
        QCOMPARE(large.size(), QSize(64, 64));
        QCOMPARE(painted_box(large), QRect(0, 0, 64, 64));
    }
};

}  // namespace test_icons

QUARLO_TEST_MAIN(test_icons::TestIcons)
#include "test_icons.moc"
