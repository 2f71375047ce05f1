/*
 * Checks how raw clipboard bytes become usable data: where the pixels of a DIB begin, how a BMP
 * passes through a DIB to PNG, which bitmaps are refused, and what is left of HTML without its
 * transport header. Bitmap input is built in memory, as a bare header from dibHeader or as a
 * complete BMP written by QImage. Qt Test runs a slot once per row of the _data function named
 * after it, so a new case is a new row.
 */
#include "core/capture/clipboard_conversions.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <QtTest>

#include <stdexcept>
#include "support/test_suite.h"

namespace test_clipboard_conversions {

using namespace quarlo;

namespace {

// A DIB header of `size` bytes with the given fields; the rest zero.
QByteArray dibHeader(quint32 size, quint16 bits, quint32 compression = 0, quint32 coloursUsed = 0,
                     qint32 width = 2, qint32 height = 2) {
    // Even a declared size of 8 yields 12 bytes, so that row gets past the length check, which
    // refuses 11 bytes, and reaches the check of the size field.
    QByteArray h(qMax<quint32>(size, 12), '\0');
    qToLittleEndian<quint32>(size, h.data());
    // The 12-byte core header keeps width and height in 16 bits, headers from 40 bytes on in 32
    // bits. For other sizes, such as 8 or 16, nothing but the size field is filled in.
    if (size == 12) {
        qToLittleEndian<quint16>(quint16(width), h.data() + 4);
        qToLittleEndian<quint16>(quint16(height), h.data() + 6);
        qToLittleEndian<quint16>(1, h.data() + 8);
        qToLittleEndian<quint16>(bits, h.data() + 10);
    } else if (size >= 40) {
        qToLittleEndian<qint32>(width, h.data() + 4);
        qToLittleEndian<qint32>(height, h.data() + 8);
        qToLittleEndian<quint16>(1, h.data() + 12);
        qToLittleEndian<quint16>(bits, h.data() + 14);
        qToLittleEndian<quint32>(compression, h.data() + 16);
        qToLittleEndian<quint32>(coloursUsed, h.data() + 32);
    }
    return h;
}

QByteArray bmpOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace

class TestClipboardConversions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pixelOffset_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("error");
        // Eight bits mean 256 palette entries, 3 bytes apiece after a core header: 12 + 256 * 3 =
        // 780.
        QTest::newRow("core header, 8 bits") << dibHeader(12, 8) + QByteArray(800, '\0') << qint64(12 + 768) << QString();
        // Three 4-byte colour masks follow the header here, four with the alpha mask in the next
        // row: 40 + 12 = 52 and 40 + 16 = 56.
        QTest::newRow("bit fields, 32 bits") << dibHeader(40, 32, 3) + QByteArray(40, '\0') << qint64(52) << QString();
        QTest::newRow("alpha bit fields") << dibHeader(40, 32, 6) + QByteArray(40, '\0') << qint64(56) << QString();
        QTest::newRow("colours used") << dibHeader(40, 8, 0, 16) + QByteArray(80, '\0') << qint64(40 + 64) << QString();
        QTest::newRow("v5 header ignores masks") << dibHeader(124, 32, 3) + QByteArray(16, '\0') << qint64(124) << QString();
        QTest::newRow("too short") << QByteArray(11, '\0') << qint64(0) << QStringLiteral("DIB header is too short.");
        QTest::newRow("header size too small") << dibHeader(8, 8) << qint64(0) << QStringLiteral("Invalid DIB header size.");
        QTest::newRow("header larger than data") << dibHeader(40, 24).left(20) << qint64(0) << QStringLiteral("Invalid DIB header size.");
        QTest::newRow("incomplete info header") << dibHeader(16, 24).leftJustified(30, '\0') << qint64(0) << QStringLiteral("Incomplete BITMAPINFOHEADER.");
        // A full palette would end at 40 + 256 * 4 = 1064, but the data stops at 40.
        QTest::newRow("palette past the end") << dibHeader(40, 8) << qint64(0) << QStringLiteral("DIB pixel offset exceeds payload size.");
    }
    void pixelOffset() {
        QFETCH(QByteArray, dib);
        QFETCH(qint64, offset);
        QFETCH(QString, error);
        // A call that returns needs an empty error and a call that throws needs the row's exact
        // message, so an unexpected throw fails against the empty text.
        try {
            QCOMPARE(dib_pixel_offset(dib), offset);
            QVERIFY(error.isEmpty());
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void bitmapsConvertToPng_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit") << int(QImage::Format_ARGB32);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("8-bit palette") << int(QImage::Format_Indexed8);
    }
    void bitmapsConvertToPng() {
        QFETCH(int, format);
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 50));
        // The odd pixel in one corner gives a flipped image away. A width of 5 forces row padding:
        // 15 bytes of 24-bit pixels take up 16.
        image.setPixelColor(0, 0, QColor(0, 0, 255));
        image = image.convertToFormat(QImage::Format(format));
        const std::optional<QByteArray> png = dib_to_png(bmp_file_to_dib(bmpOf(image)));
        QVERIFY(png);
        const QImage back = QImage::fromData(*png, "PNG");
        QCOMPARE(back.size(), QSize(5, 3));
        QCOMPARE(back.pixelColor(0, 0).rgb(), QColor(0, 0, 255).rgb());
        QCOMPARE(back.pixelColor(4, 2).rgb(), QColor(200, 10, 50).rgb());
    }

    void oversizedOrBrokenBitmapsAreRefused_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::newRow("edge past limit") << dibHeader(40, 24, 0, 0, 20000, 1) + QByteArray(64, '\0');
        // Both edges are half as long as the refused one above, but together they make 100 million
        // pixels.
        QTest::newRow("too many pixels") << dibHeader(40, 24, 0, 0, 10000, 10000) + QByteArray(64, '\0');
        QTest::newRow("zero width") << dibHeader(40, 24, 0, 0, 0, 5) + QByteArray(64, '\0');
        // The explicit length keeps the NULs inside: 4 bytes for a header size of 40, 39 of text
        // and the literal's own NUL make 44. The letters then stand where width and height are
        // read.
        QTest::newRow("garbage") << QByteArray("\x28\0\0\0garbage garbage garbage garbage garbage", 44);
    }
    void oversizedOrBrokenBitmapsAreRefused() {
        QFETCH(QByteArray, dib);
        QVERIFY(!dib_to_png(dib));
    }

    void htmlHeaderBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("html");
        const QByteArray doc = "<html><body><!--StartFragment--><b>x</b><!--EndFragment--></body></html>";
        // These fields add up to 105 bytes, the number StartHTML names, so the document begins
        // right after them.
        QByteArray header = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000000\r\n"
                            "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";
        header = header.leftJustified(105, ' ');
        QByteArray full = header + doc;
        // Ten digits replace ten digits, so the length stays at 177 (105 + 72) and the offset
        // written remains true. The two NULs added in the row below lie past it and must be cut
        // off.
        full.replace("EndHTML:0000000000", QByteArray("EndHTML:" + QByteArray::number(full.size()).rightJustified(10, '0')));
        QTest::newRow("valid offsets keep the whole document") << full + QByteArray(2, '\0') << QString::fromLatin1(doc);
        QTest::newRow("invalid range keeps everything")
            << QByteArray("StartHTML:50\r\nEndHTML:10\r\n<p>a</p>") << QStringLiteral("StartHTML:50\r\nEndHTML:10\r\n<p>a</p>");
        // Markers match in either case, and the text ends at the first end marker, inner line
        // breaks kept.
        QTest::newRow("markers without offsets")
            << QByteArray("Version:1\r\n<html><!--startfragment-->\n<i>y</i>\n<!--ENDFRAGMENT--><!--EndFragment-->")
            << QStringLiteral("\n<i>y</i>\n");
        QTest::newRow("plain html") << QByteArray("<p>caf\xC3\xA9</p>") << QStringLiteral("<p>café</p>");
        QTest::newRow("bad utf-8 replaced") << QByteArray("<p>\xFF</p>") << QStringLiteral("<p>\uFFFD</p>");
    }
    void htmlHeaderBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, html);
        QCOMPARE(strip_html_transport_header(bytes), html);
    }

    void htmlHeaderText() {
        QCOMPARE(strip_html_transport_header(QStringLiteral("x<!--StartFragment-->a<!--EndFragment-->y")),
                 QStringLiteral("a"));
        // Offset 12 points at the line break behind the number itself, yet the expected text
        // starts at the HTML tag.
        QCOMPARE(strip_html_transport_header(QStringLiteral("StartHTML:12\r\n<HTML><p>b</p></HTML>")),
                 QStringLiteral("<HTML><p>b</p></HTML>"));
        QCOMPARE(strip_html_transport_header(QStringLiteral("<p>c</p>") + QChar(0)), QStringLiteral("<p>c</p>"));
    }
};

}  // namespace test_clipboard_conversions

QUARLO_TEST_GUILESS_MAIN(test_clipboard_conversions::TestClipboardConversions)
#include "test_clipboard_conversions.moc"
