#include "platform/clipboard_access.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

using namespace quarlo;

namespace {

// Puts `bytes` on the clipboard from another process, as a user's copy would.
void xclipIn(const QByteArray& target, const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), QString::fromLatin1(target),
                                      QStringLiteral("-i")});
    QVERIFY(p.waitForStarted());
    p.write(bytes);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
}

// Reads the clipboard from another process while our event loop keeps serving it.
QByteArray xclipOut(const QByteArray& target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                      QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QString::fromLatin1(target)});
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return p.readAllStandardOutput();
}

// Everything a reader reports, taken off the interface thread as capture does.
struct ReadResult {
    QStringList formats;
    QHash<QString, QByteArray> data;
};

ReadResult readOffThread(ClipboardAccess& clipboard, const QStringList& formats) {
    ReadResult result;
    std::unique_ptr<QThread> thread(QThread::create([&clipboard, &result, formats] {
        std::unique_ptr<ClipboardReader> reader = clipboard.open();
        if (!reader)
            return;
        result.formats = reader->formats();
        for (const QString& format : formats) {
            if (std::optional<QByteArray> bytes = reader->data(format))
                result.data.insert(format, *bytes);
        }
    }));
    thread->start();
    while (!thread->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    return result;
}

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ClipboardAccess> clipboard_;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clipboard_ = create_clipboard_access();
    }

    void foreignCopiesAreNoticedOnceAndReadOffThread_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("UTF8_STRING") << QStringLiteral("text/plain")
                              << QByteArray("héllo\nwörld");
        QTest::newRow("html") << QByteArray("text/html") << QStringLiteral("text/html")
                              << QByteArray("<b>bold</b>");
        QTest::newRow("rtf") << QByteArray("text/rtf") << QStringLiteral("text/rtf")
                             << QByteArray("{\\rtf1 hi}");
        QTest::newRow("file list") << QByteArray("text/uri-list") << QStringLiteral("text/uri-list")
                                   << QByteArray("file:///tmp/a%20b.txt\r\n");
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30, 255));
        QTest::newRow("image") << QByteArray("image/png") << QStringLiteral("image/png") << pngOf(image);
        QTest::newRow("large text, incremental") << QByteArray("UTF8_STRING") << QStringLiteral("text/plain")
                                                 << QByteArray(3 * 1024 * 1024, 'x');
    }
    void foreignCopiesAreNoticedOnceAndReadOffThread() {
        QFETCH(QByteArray, target);
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        const quint64 before = clipboard_->sequence_number().value();
        xclipIn(target, bytes);
        QVERIFY(changed.wait(5000));
        QTest::qWait(100);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        const ReadResult read = readOffThread(*clipboard_, {format});
        QVERIFY2(read.formats.contains(format), qPrintable(read.formats.join(QLatin1Char(','))));
        QCOMPARE(read.data.value(format), bytes);
    }

    void ourWritesAreServedToOthersAndCounted() {
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        const quint64 before = clipboard_->sequence_number().value();
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("ours ✓"));
        data->setHtml(QStringLiteral("<i>ours</i>"));
        data->setData(QStringLiteral("text/rtf"), "{\\rtf1 ours}");
        QVERIFY(clipboard_->write(std::move(data)));
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(xclipOut("UTF8_STRING"), QByteArray("ours ✓"));
        QCOMPARE(xclipOut("text/html"), QByteArray("<i>ours</i>"));
        QCOMPARE(xclipOut("text/rtf"), QByteArray("{\\rtf1 ours}"));
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain"), QStringLiteral("text/html")});
        QCOMPARE(read.data.value(QStringLiteral("text/plain")), QByteArray("ours ✓"));
        QCOMPARE(read.data.value(QStringLiteral("text/html")), QByteArray("<i>ours</i>"));
        QCOMPARE(clipboard_->sequence_number().value(), before + 1);
    }

    void secretHintIsReported() {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("hunter2"));
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QVERIFY(clipboard_->write(std::move(data)));
        bool secret = false;
        std::unique_ptr<QThread> thread(QThread::create([this, &secret] { secret = clipboard_->open()->is_secret(); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QVERIFY(secret);
        QCOMPARE(xclipOut("x-kde-passwordManagerHint"), QByteArray("secret"));
    }

    void ourImageIsOfferedAsPng() {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        auto data = std::make_unique<QMimeData>();
        data->setImageData(image);
        QVERIFY(clipboard_->write(std::move(data)));
        QVERIFY(clipboard_->has_image());
        const QImage back = QImage::fromData(xclipOut("image/png"), "PNG");
        QCOMPARE(back.size(), image.size());
        QCOMPARE(back.pixelColor(3, 3), QColor(Qt::red));
    }

    // An owner that takes the selection and never answers costs the reader one time-out and
    // never stalls the interface thread.
    void hungOwnerCostsOneTimeOutNotTheInterface() {
        xcb_connection_t* hung = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(hung));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(hung)).data;
        const xcb_window_t window = xcb_generate_id(hung);
        xcb_create_window(hung, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(hung, xcb_intern_atom(hung, 0, 9, "CLIPBOARD"), nullptr), &std::free);
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        xcb_set_selection_owner(hung, window, atom->atom, XCB_CURRENT_TIME);
        xcb_flush(hung);
        QVERIFY(changed.wait(5000));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        const ReadResult read = readOffThread(*clipboard_, {QStringLiteral("text/plain"), QStringLiteral("text/html")});
        const qint64 ms = elapsed.elapsed();
        QVERIFY(read.formats.isEmpty());
        QVERIFY(read.data.isEmpty());
        QVERIFY2(ms < 2500, qPrintable(QString::number(ms)));
        QVERIFY2(ticks > ms / 20 / 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(ms)));
        xcb_disconnect(hung);
    }
};

QTEST_MAIN(TestX11Clipboard)
#include "test_x11_clipboard.moc"
