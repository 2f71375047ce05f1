#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/file_snapshot_extract.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/capture/windows_event_bridge.h"
#include "core/store/database.h"
#include "platform/clipboard_access.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_session_events.h"
#include "platform/foreground_window.h"
#include "support/held_store.h"
#include "support/png_bytes.h"
#include "support/recorded_offer.h"
#include "support/test_environment.h"
#include "utils/clock.h"
#include "utils/config_manager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QHash>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>
#include "support/test_suite.h"

namespace test_capture_x11 {

using namespace quarlo;

namespace {

const QString PROBE_TITLE = QStringLiteral("Capture Probe");
const char OWN_CLIPBOARD_ARG[] = "--own-clipboard";
const char WINDOW_AS_ARG[] = "--window-as";
// Two frames of 64 x 48, the first #c8285a, written by ImageMagick's convert.
const char GIF_64_BY_48[] =
    "R0lGODlhQAAwAPAAAMgoWgAAACH5BAAAAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAAQAAwAAACOYSPqcvtD6OctNq"
    "Ls968+w+G4kiW5omm6sq27gvH8kzX9o3n+s73/g8MCofEovGITCqXzKbzCY0mCwAh+QQACgAAACwAAAAAQAAwAIAAAP8"
    "AAAACOYSPqcvtD6OctNqLs968+w+G4kiW5omm6sq27gvH8kzX9o3n+s73/g8MCofEovGITCqXzKbzCY0mCwA7";

// Puts `bytes` on the clipboard from another process, as a user's copy would; xclip's
// parent exits once its child owns the selection.
void xclipIn(const QByteArray& bytes, const QString& target = QStringLiteral("UTF8_STRING")) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), target, QStringLiteral("-i")});
    QVERIFY(p.waitForStarted());
    p.write(bytes);
    p.closeWriteChannel();
    // The event loop keeps running meanwhile, as the program's would.
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCOMPARE(p.state(), QProcess::NotRunning);
    QCOMPARE(p.exitCode(), 0);
}

// The helper mode of this binary: owns the clipboard with a text and its HTML in one offer
// (xclip offers one target per process) until another program takes it over.
int ownClipboard(int argc, char** argv) {
    if (argc < 4)
        return 2;
    QGuiApplication app(argc, argv);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(argv[2]));
    data->setHtml(QString::fromUtf8(argv[3]));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 1;
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    std::fputs("owned\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// The helper mode that stands in for another program: a window of class INSTANCE, CLASS
// (measured on the real program) titled TITLE, which with a TEXT also owns the clipboard, as
// that program does. Prints "shown" once it is, and runs until its input closes.
int windowAs(int argc, char** argv) {
    if (argc < 5)
        return 2;
    ::setenv("RESOURCE_NAME", argv[2], 1);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(argv[3]));
    QRasterWindow window;
    window.setTitle(QString::fromUtf8(argv[4]));
    window.resize(200, 120);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (argc > 5) {
        auto* data = new QMimeData;
        data->setText(QString::fromUtf8(argv[5]));
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// Messages of capture and the store that tell of a failure, whatever their level.
std::mutex failures_mutex;
QStringList failures;
QtMessageHandler previous_handler = nullptr;

void recordFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool failed = type != QtDebugMsg && type != QtInfoMsg;
    const bool capture_error = qstrcmp(context.category, "clipboard_monitor") == 0 &&
                               (message.contains(QStringLiteral("error")) || message.contains(QStringLiteral("failed")) ||
                                message.contains(QStringLiteral("raised")) || message.contains(QStringLiteral("not stored")));
    if (failed || capture_error) {
        std::lock_guard lock(failures_mutex);
        failures.append(message);
    }
    if (previous_handler)
        previous_handler(type, context, message);
}

}  // namespace

// Capture assembled as the program does it, on the real X11 clipboard with copies made by
// other processes, a real database in a temporary folder and a window manager running.
class TestCaptureX11 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> probe_;
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<ForegroundWindow> foreground_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::unique_ptr<FakeSessionEvents> session_;
    std::unique_ptr<WindowsEventBridge> bridge_;
    std::unique_ptr<QTemporaryDir> memory_;
    std::mutex received_mutex_;
    QList<Record> received_;
    QList<std::chrono::steady_clock::time_point> received_at_;

    QList<Record> received() {
        std::lock_guard lock(received_mutex_);
        return received_;
    }
    QList<std::chrono::steady_clock::time_point> receivedAt() {
        std::lock_guard lock(received_mutex_);
        return received_at_;
    }
    QStringList receivedTexts() {
        QStringList texts;
        for (const Record& item : received())
            texts.append(item.value(record::CONTENT_TEXT).toString());
        return texts;
    }
    int receivedCount() { return int(received().size()); }
    Record lastReceived() { return received().last(); }
    qint64 rows() { return db_->item_count(); }
    qint64 privacyCount(const QString& reason) {
        qint64 n = 0;
        for (const Record& row : db_->get_privacy_stats())
            if (row.value(record::REASON).toString() == reason)
                n += row.value(record::COUNT).toLongLong();
        return n;
    }
    // A copy from another process, returned once this program has noticed it.
    void copy(const QByteArray& bytes, const QString& target = QStringLiteral("UTF8_STRING")) {
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        xclipIn(bytes, target);
        QVERIFY(!changed.isEmpty() || changed.wait(5000));
    }
    // A marker copy that must be stored: everything copied before it has been dealt with.
    void copyMarkerAndWait(const QByteArray& marker) {
        const int before = receivedCount();
        copy(marker);
        QTRY_COMPARE(receivedCount(), before + 1);
        QCOMPARE(lastReceived().value(record::CONTENT_TEXT).toString(), QString::fromUtf8(marker));
    }

    // Capture as the program assembles it, storing into the database at `db_path`.
    void startCapture(const QString& db_path) {
        db_ = std::make_unique<Database>(db_path, *settings_, system_clock());
        db_->init_db();
        guard_ = std::make_unique<SelfCopyGuard>();
        {
            std::lock_guard lock(received_mutex_);
            received_.clear();
            received_at_.clear();
        }
        monitor_ = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{*db_, *clipboard_, *guard_, *detector_, *settings_, system_clock()},
            [this](const Record& item) {
                std::lock_guard lock(received_mutex_);
                received_.append(item);
                received_at_.append(std::chrono::steady_clock::now());
            });
        monitor_->start();
        session_ = std::make_unique<FakeSessionEvents>();
        bridge_ = std::make_unique<WindowsEventBridge>(*clipboard_, *session_);
        connect(bridge_.get(), &WindowsEventBridge::clipboard_changed, this,
                [this] { monitor_->notify_clipboard_changed(); });
        monitor_->set_native_events_active(bridge_->start());
    }
    void bringProbeToFront() {
        probe_->activateWindow();
        QTRY_VERIFY(foreground_->active_window() == WindowId(probe_->winId()));
    }
    void stopCapture() {
        bridge_.reset();
        session_.reset();
        monitor_.reset();
        db_.reset();
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clipboard_ = create_clipboard_access();
        foreground_ = create_foreground_window();
        // The probe stands for another program's window: this process's own windows would
        // be passed over.
        detector_ = std::make_unique<SourceAppDetector>(*foreground_, std::nullopt);
        // The copies are made while this window is active, so it is their source.
        probe_ = std::make_unique<QWidget>();
        probe_->setWindowTitle(PROBE_TITLE);
        probe_->resize(240, 120);
        probe_->show();
        QVERIFY(QTest::qWaitForWindowExposed(probe_.get()));
        probe_->activateWindow();
        QTRY_VERIFY(foreground_->active_window() == WindowId(probe_->winId()));
    }

    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                    env_->path(QStringLiteral("none.json")));
        startCapture(env_->path(QStringLiteral("data/data.db")));
    }

    void cleanup() {
        stopCapture();
        memory_.reset();
        settings_.reset();
        env_.reset();
    }

    // xclip makes the copy while the probe window is in front: the copy is not the probe's,
    // and since the xclip that connected has exited, whose it is stays unknown.
    void textIsStoredOnceFromItsOwnerAndPromotedWhenCopiedAgain() {
        copy("first words");
        QTRY_COMPARE(receivedCount(), 1);
        const Record first = lastReceived();
        QCOMPARE(rows(), 1);
        QCOMPARE(first.value(record::CONTENT_TYPE).toString(), QStringLiteral("text"));
        QCOMPARE(first.value(record::CONTENT_TEXT).toString(), QStringLiteral("first words"));
        QCOMPARE(first.value(record::SOURCE_APP).toString(), QStringLiteral("Unknown"));

        QTest::qWait(1100);  // stored times have whole seconds
        copy("first words");
        QTRY_COMPARE(receivedCount(), 2);
        const Record again = lastReceived();
        QCOMPARE(rows(), 1);
        QCOMPARE(again.value(record::ID), first.value(record::ID));
        QVERIFY2(again.value(record::UPDATED_AT).toString() > first.value(record::UPDATED_AT).toString(),
                 qPrintable(again.value(record::UPDATED_AT).toString()));
    }

    void kindsAreRecognised_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("url alone") << QStringLiteral("UTF8_STRING") << QByteArray("https://example.org/page?q=1")
                                   << QStringLiteral("link");
        QTest::newRow("url inside a sentence") << QStringLiteral("UTF8_STRING")
                                               << QByteArray("read https://example.org/page") << QStringLiteral("text");
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 90));
        QTest::newRow("png image") << QStringLiteral("image/png") << test::pngOf(image)
                                   << QStringLiteral("image");
        // Owners that offer only this one image type (xclip lists the target it was given).
        QByteArray jpeg;
        QBuffer jpeg_buffer(&jpeg);
        jpeg_buffer.open(QIODevice::WriteOnly);
        image.save(&jpeg_buffer, "JPEG");
        QTest::newRow("jpeg image alone") << QStringLiteral("image/jpeg") << jpeg << QStringLiteral("image");
        QTest::newRow("gif image alone") << QStringLiteral("image/gif") << QByteArray::fromBase64(GIF_64_BY_48)
                                         << QStringLiteral("image");
        QTest::newRow("svg image alone") << QStringLiteral("image/svg+xml")
                                         << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" "
                                                       "height=\"48\"><rect width=\"64\" height=\"48\" "
                                                       "fill=\"#c8285a\"/></svg>")
                                         << QStringLiteral("image");
    }
    void kindsAreRecognised() {
        QFETCH(QString, target);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        copy(bytes, target);
        QTRY_COMPARE(receivedCount(), 1);
        const Record item = lastReceived();
        QCOMPARE(item.value(record::CONTENT_TYPE).toString(), type);
        if (type == QStringLiteral("image")) {
            const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
            QVERIFY(blob.startsWith("\x89PNG\r\n\x1a\n"));
            QCOMPARE(QImage::fromData(blob, "PNG").size(), QSize(64, 48));
        } else {
            QCOMPARE(item.value(record::CONTENT_TEXT).toString(), QString::fromUtf8(bytes));
        }
        QCOMPARE(rows(), 1);
    }

    // A copy is named after the program that owns the clipboard, not a title and not the
    // probe window in front. The stand-ins carry the classes the real programs' windows carry
    // (measured under Xvfb with jwm on Debian 12).
    void copiesAreNamedAfterTheProgramOwningTheClipboard_data() {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::newRow("pcmanfm") << "pcmanfm" << "Pcmanfm" << "src" << "PCManFM";
        QTest::newRow("xterm titled notes") << "xterm" << "XTerm" << "notes" << "XTerm";
        QTest::newRow("firefox esr") << "Navigator" << "firefox-esr" << QStringLiteral("Example Domain — Mozilla Firefox")
                                     << "Firefox";
        QTest::newRow("chromium") << "chromium (/tmp/chr)" << "Chromium" << "Example Domain - Chromium" << "Chromium";
    }
    void copiesAreNamedAfterTheProgramOwningTheClipboard() {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(WINDOW_AS_ARG), instance, windowClass, title, QStringLiteral("copied words")});
        QVERIFY(owner.waitForStarted());
        const auto quit = qScopeGuard([&owner] {
            owner.closeWriteChannel();
            owner.waitForFinished(5000);
        });
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("shown"));
        QTRY_COMPARE(receivedCount(), 1);
        QCOMPARE(lastReceived().value(record::CONTENT_TEXT).toString(), QStringLiteral("copied words"));
        QCOMPARE(lastReceived().value(record::SOURCE_APP).toString(), source);
    }

    // xclip copies in the background while a browser window is in front: the copy is not the
    // browser's.
    void aBackgroundCopyIsNotTheFrontWindows() {
        QProcess browser;
        browser.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(WINDOW_AS_ARG), QStringLiteral("Navigator"), QStringLiteral("firefox-esr"),
                       QStringLiteral("Example Domain — Mozilla Firefox")});
        QVERIFY(browser.waitForStarted());
        const auto quit = qScopeGuard([this, &browser] {
            browser.closeWriteChannel();
            browser.waitForFinished(5000);
            bringProbeToFront();
        });
        QVERIFY(browser.waitForReadyRead(10000));
        QTRY_COMPARE(foreground_->window_class(foreground_->active_window().value_or(0)),
                     (QStringList{QStringLiteral("Navigator"), QStringLiteral("firefox-esr")}));
        copy("copied behind the browser");
        QTRY_COMPARE(receivedCount(), 1);
        QCOMPARE(lastReceived().value(record::SOURCE_APP).toString(), QStringLiteral("Unknown"));
    }

    // Each text is read as a target its owner listed, by that target's encoding. xclip lists
    // TARGETS and the one target it was given, and answers any target asked with its bytes.
    void aTextIsReadAsATargetItsOwnerOffered_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("STRING only, Latin-1") << QStringLiteral("STRING") << QByteArray("caf\xe9 na\xefve");
        QTest::newRow("UTF8_STRING only") << QStringLiteral("UTF8_STRING") << QByteArray("caf\xc3\xa9 na\xc3\xafve");
        QTest::newRow("text/plain;charset=utf-8 only")
            << QStringLiteral("text/plain;charset=utf-8") << QByteArray("caf\xc3\xa9 na\xc3\xafve");
    }
    void aTextIsReadAsATargetItsOwnerOffered() {
        QFETCH(QString, target);
        QFETCH(QByteArray, bytes);
        copy(bytes, target);
        QTRY_COMPARE(receivedCount(), 1);
        QCOMPARE(lastReceived().value(record::CONTENT_TEXT).toString(), QStringLiteral("café naïve"));
        QCOMPARE(rows(), 1);
    }

    void fileListIsStoredWithASnapshot() {
        const QString file = env_->path(QStringLiteral("files/quarterly report.txt"));
        test::writeFile(file, "figures");
        copy(QUrl::fromLocalFile(file).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
        QTRY_COMPARE(receivedCount(), 1);
        const Record item = lastReceived();
        QCOMPARE(item.value(record::CONTENT_TYPE).toString(), QStringLiteral("filepath"));
        QCOMPARE(item.value(record::CONTENT_TEXT).toString(), file);
        QVERIFY(!item.value(record::CONTENT_BLOB).toByteArray().isEmpty());
    }

    // What real programs offered, their targets and bytes as recorded from them, served by an
    // owner of their own whose window carries the program's class: the file copies of pcmanfm
    // and Thunar are file items whose text is the paths alone (pcmanfm ends its lists with a
    // NUL), with a snapshot; the browsers' selections are texts with their HTML, their image
    // copies images; KeePassXC's password is refused; xcutsel's Latin-1 STRING is read as such.
    void realProgramsOffersAreStoredAsTheyMeantThem_data() {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("type");    // empty: nothing stored, the copy is a secret
        QTest::addColumn<QString>("text");    // for file items: the recorded files' paths
        QTest::addColumn<QString>("html");    // a part of the HTML kept; empty: none kept
        QTest::addColumn<QString>("source");  // empty: the recording does not name the program
        const QString files = QStringLiteral("filepath");
        QTest::newRow("pcmanfm copy") << "pcmanfm-copy" << files << QString() << QString() << "PCManFM";
        QTest::newRow("pcmanfm cut") << "pcmanfm-cut" << files << QString() << QString() << "PCManFM";
        QTest::newRow("Thunar copy") << "thunar-copy" << files << QString() << QString() << "Thunar";
        // Firefox's text/plain spells "é" as "\u00e9": the UTF-8 targets are the text.
        QTest::newRow("Firefox selection")
            << "firefox-html" << "text" << QStringLiteral("\nQuarterly notes\n\nCafé bold move and a link.\n\nred box\n")
            << "<b>bold move</b>" << "Firefox";
        // The HTML of an image copy is kept with it, as the program offered both.
        QTest::newRow("Firefox image") << "firefox-image" << "image" << QString()
                                       << "src=\"file:///tmp/rec/pic.png\"" << "Firefox";
        QTest::newRow("Chromium selection") << "chromium-html" << "text"
                                            << QStringLiteral("Quarterly notes\nCafé bold move and a link.\n\nred box")
                                            << "<b>bold move</b>" << "Chromium";
        QTest::newRow("Chromium image") << "chromium-image" << "image" << QString()
                                        << "src=\"file:///tmp/rec/pic.png\"" << "Chromium";
        QTest::newRow("KeePassXC password") << "keepassxc-password" << QString() << QString() << QString() << QString();
        QTest::newRow("xcutsel Latin-1 STRING") << "xcutsel-latin1" << "text" << QStringLiteral("café naïve")
                                                << QString() << "XCutsel";
    }
    void realProgramsOffersAreStoredAsTheyMeantThem() {
        QFETCH(QString, offer);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(QString, source);
        const QString folder = env_->path(QStringLiteral("copied"));
        const QStringList paths = test::make_recorded_files(folder);
        QProcess owner;
        owner.start(QStringLiteral(QUARLO_RECORDED_OFFER_OWNER),
                    {test::recorded_offer_folder(offer), test::RECORDED_FILES_FOLDER, folder});
        const auto end_owner = qScopeGuard([&] {
            owner.kill();
            owner.waitForFinished(5000);
        });
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("owned"));
        if (type.isEmpty()) {
            QTRY_COMPARE(privacyCount(QStringLiteral("filtered")), 1);
            QTest::qWait(300);
            QCOMPARE(receivedCount(), 0);
            QCOMPARE(rows(), 0);
            return;
        }
        QTRY_COMPARE(receivedCount(), 1);
        const Record item = lastReceived();
        QCOMPARE(item.value(record::CONTENT_TYPE).toString(), type);
        if (type == QStringLiteral("filepath")) {
            QCOMPARE(item.value(record::CONTENT_TEXT).toString(), paths.join(QLatin1Char('\n')));
            QVERIFY(snapshot_entry_names(item.value(record::CONTENT_BLOB).toByteArray()).contains(QStringLiteral("script.sh")));
        } else if (type == QStringLiteral("image")) {
            // The picture the program offered as PNG (Firefox's colours went through its colour
            // management): the same pixels.
            const QImage stored = QImage::fromData(item.value(record::CONTENT_BLOB).toByteArray(), "PNG");
            const QImage offered =
                QImage::fromData(test::recorded_offer(offer).answers.value(QStringLiteral("image/png")), "PNG");
            QCOMPARE(stored.size(), QSize(64, 48));
            QCOMPARE(stored.convertToFormat(QImage::Format_ARGB32), offered.convertToFormat(QImage::Format_ARGB32));
        } else {
            QCOMPARE(item.value(record::CONTENT_TEXT).toString(), text);
        }
        QString kept_html;
        for (const Record& format : db_->get_clipboard_formats(item.value(record::ID).toLongLong())) {
            if (format.value(record::FORMAT_NAME).toString() == QStringLiteral("html"))
                kept_html = format.value(record::TEXT_VALUE).toString();
        }
        QVERIFY2(html.isEmpty() ? kept_html.isEmpty() : kept_html.contains(html), qPrintable(kept_html));
        if (!source.isEmpty())
            QCOMPARE(item.value(record::SOURCE_APP).toString(), source);
        QCOMPARE(rows(), 1);
    }

    void htmlCopiedWithItsTextIsKeptAsAFormat() {
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(OWN_CLIPBOARD_ARG), QStringLiteral("bold move"),
                     QStringLiteral("<b>bold</b> move")});
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("owned"));
        QTRY_COMPARE(receivedCount(), 1);
        const Record item = lastReceived();
        QCOMPARE(item.value(record::CONTENT_TYPE).toString(), QStringLiteral("text"));
        QCOMPARE(item.value(record::CONTENT_TEXT).toString(), QStringLiteral("bold move"));
        const QList<Record> formats = db_->get_clipboard_formats(item.value(record::ID).toLongLong());
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().value(record::FORMAT_NAME).toString(), QStringLiteral("html"));
        QCOMPARE(formats.first().value(record::TEXT_VALUE).toString(), QStringLiteral("<b>bold</b> move"));
        copy("takes the clipboard back");
        QVERIFY(owner.waitForFinished(10000));
    }

    void passwordLikeTextIsRefusedAndCounted() {
        QVERIFY(settings_->set(QStringLiteral("privacy_enabled_patterns"), QVariantList{QStringLiteral("password_like")}));
        copy("Tr0ub4dor&3x");
        QTRY_COMPARE(privacyCount(QStringLiteral("pattern:password_like")), 1);
        QCOMPARE(rows(), 0);
        QCOMPARE(receivedCount(), 0);
    }

    void pausedCopiesAreNeitherStoredNorCountedNorTakenUpAtResume() {
        QVERIFY(settings_->set(QStringLiteral("privacy_enabled_patterns"), QVariantList{QStringLiteral("password_like")}));
        QVERIFY(pause_clipboard(*settings_, system_clock()).paused);
        copy("copied while paused");
        copy("Tr0ub4dor&3x");
        QTest::qWait(300);
        QVERIFY(!resume_clipboard(*settings_).paused);
        QTest::qWait(300);
        QCOMPARE(rows(), 0);
        copyMarkerAndWait("after resume");
        QCOMPARE(rows(), 1);
        QVERIFY(db_->get_privacy_stats().isEmpty());
    }

    void ownGuardedWriteIsNotCaptured() {
        FakeAppPaths paths(env_->path(QStringLiteral("roots")));
        PayloadWriter writer(*clipboard_, *guard_, paths);
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        QVERIFY(writer.apply_item_to_clipboard(
            {{record::ID, 7}, {record::CONTENT_TYPE, QStringLiteral("text")}, {record::CONTENT_TEXT, QStringLiteral("our own")}}));
        QVERIFY(changed.count() >= 1 || changed.wait(5000));
        QTest::qWait(300);
        copyMarkerAndWait("someone else's");
        QCOMPARE(rows(), 1);
    }

    void twoHundredPacedCopiesAreEachStoredOnce() {
        constexpr int COPIES = 200;
        // Each copy waits for the one before it to be stored: how fast a loaded machine reads
        // is not what this checks (a copy replaced before it is read is lost by design).
        for (int i = 0; i < COPIES; ++i) {
            copy("paced copy " + QByteArray::number(i));
            QTRY_COMPARE(receivedCount(), i + 1);
        }
        QTest::qWait(300);
        QCOMPARE(receivedCount(), COPIES);
        QCOMPARE(rows(), COPIES);
        QSet<QString> texts;
        for (const Record& item : received())
            texts.insert(item.value(record::CONTENT_TEXT).toString());
        QCOMPARE(texts.size(), COPIES);
        for (int i = 0; i < COPIES; ++i)
            QVERIFY2(texts.contains(QStringLiteral("paced copy %1").arg(i)), qPrintable(QString::number(i)));
    }

    // Tk takes the clipboard at its first copy and only changes what it serves at the next
    // ones: each copy is still stored once, soon, and nothing more while it keeps the last.
    void copiesOfAnOwnerThatKeepsTheClipboardAreEachStored() {
        const QStringList texts = {QStringLiteral("tk copy one"), QStringLiteral("tk copy two"),
                                   QStringLiteral("tk copy three")};
        QProcess tk;
        tk.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(QUARLO_TK_OWNER), QStringLiteral("--every"),
                             QStringLiteral("1.5"), QStringLiteral("--hold"), QStringLiteral("20")} +
                     texts);
        QVERIFY(tk.waitForStarted());
        QList<double> copied_at;
        QByteArray output;
        const auto take_output = [&] {
            output += tk.readAllStandardOutput();
            for (qsizetype end; (end = output.indexOf('\n')) >= 0; output.remove(0, end + 1)) {
                const QList<QByteArray> words = output.left(end).split(' ');
                if (words.size() == 3 && words[0] == "copied")
                    copied_at.append(words[2].toDouble());
            }
        };
        QTRY_VERIFY2_WITH_TIMEOUT((take_output(), copied_at.size() == texts.size()),
                                  tk.readAllStandardError().constData(), 20000);
        QVERIFY2(tk.waitForFinished(40000), "the Tk owner did not end");
        QCOMPARE(tk.exitCode(), 0);
        QCOMPARE(receivedTexts(), texts);
        QCOMPARE(rows(), qint64(texts.size()));
        const QList<std::chrono::steady_clock::time_point> at = receivedAt();
        for (int i = 0; i < texts.size(); ++i) {
            const double copy_s = copied_at[i];
            const double stored_s = std::chrono::duration<double>(at[i].time_since_epoch()).count();
            QVERIFY2(stored_s - copy_s < 2.0, qPrintable(QStringLiteral("%1 stored %2 s after its copy")
                                                              .arg(texts[i]).arg(stored_s - copy_s)));
        }
    }

    // A busy program answers late: a Tk owner busy for 3 s after its copy is still read, once.
    void aCopyWhoseOwnerAnswersLateIsStored() {
        QProcess tk;
        tk.start(QStringLiteral("python3"), {QStringLiteral(QUARLO_TK_OWNER), QStringLiteral("--busy"), QStringLiteral("3"),
                                             QStringLiteral("--hold"), QStringLiteral("2"), QStringLiteral("answered late")});
        QVERIFY(tk.waitForStarted());
        QVERIFY2(tk.waitForFinished(30000), "the Tk owner did not end");
        QCOMPARE(tk.exitCode(), 0);
        QTRY_COMPARE(receivedCount(), 1);
        QCOMPARE(receivedTexts(), QStringList{QStringLiteral("answered late")});
        QCOMPARE(rows(), 1);
    }

    // While capture waits for a slow owner, the next copy is read at once, and what the slow
    // owner answers after it lost the clipboard is never stored.
    void theNextCopyEndsTheWaitForASlowOwner() {
        QProcess tk;
        tk.start(QStringLiteral("python3"), {QStringLiteral(QUARLO_TK_OWNER), QStringLiteral("--busy"), QStringLiteral("4"),
                                             QStringLiteral("--hold"), QStringLiteral("1"), QStringLiteral("replaced while busy")});
        QVERIFY(tk.waitForStarted());
        QVERIFY(tk.waitForReadyRead(10000));
        QVERIFY(tk.readLine().startsWith("copied 0 "));
        // Past the second an owner used to be given.
        QTest::qWait(1500);
        QElapsedTimer since;
        since.start();
        copy("the next copy");
        QTRY_COMPARE(receivedCount(), 1);
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed())));
        QVERIFY2(tk.waitForFinished(30000), "the Tk owner did not end");
        QTest::qWait(500);
        QCOMPARE(receivedTexts(), QStringList{QStringLiteral("the next copy")});
        QCOMPARE(rows(), 1);
    }

    // With the store's writer held busy for a second, twenty copies 30 ms apart, each gone
    // once the next is made, are each stored, in order.
    void copiesWhileTheStoreIsBusyAreEachStoredInOrder() {
        constexpr int COPIES = 20;
        QProcess owner;
        const auto end_owner = qScopeGuard([&] {
            owner.kill();
            owner.waitForFinished();
        });
        {
            const test::HeldStore busy(*db_, std::chrono::seconds(1));
            owner.start(QStringLiteral(QUARLO_SLOW_OWNER), {QStringLiteral("series"), QString::number(COPIES),
                                                             QStringLiteral("30")});
            QVERIFY(owner.waitForStarted());
        }
        QTRY_COMPARE_WITH_TIMEOUT(receivedCount(), COPIES, 10000);
        QStringList expected;
        for (int i = 0; i < COPIES; ++i)
            expected.append(QStringLiteral("series copy %1").arg(i));
        QCOMPARE(receivedTexts(), expected);
        QCOMPARE(rows(), qint64(COPIES));
    }

    // Capture hears of a copy on its own connection and reads it on its own thread: copies
    // that live 150 ms are stored while the interface thread is blocked 300 ms of every 400.
    void copiesAreStoredWhileTheInterfaceThreadIsBusy() {
        constexpr int COPIES = 50;
        // The database in memory: on a loaded machine a flush to disk can take longer than
        // these copies live, and the disk is not what this is about.
        memory_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quarlo-capture-XXXXXX"));
        if (memory_->isValid()) {
            stopCapture();
            startCapture(memory_->filePath(QStringLiteral("data.db")));
        }
        bool blocking = true;
        QTimer blocker;
        blocker.setSingleShot(true);
        connect(&blocker, &QTimer::timeout, &blocker, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (blocking)
                blocker.start(100);
        });
        QProcess owner;
        owner.start(QStringLiteral(QUARLO_SLOW_OWNER), {QStringLiteral("series"), QString::number(COPIES),
                                                         QStringLiteral("150")});
        QVERIFY(owner.waitForStarted());
        const auto end_owner = qScopeGuard([&] {
            owner.kill();
            owner.waitForFinished();
        });
        blocker.start(0);
        // By the clock: QTRY counts its waits, and each one here lasts up to 300 ms longer.
        QElapsedTimer waited;
        waited.start();
        while (receivedCount() < COPIES && waited.elapsed() < 30000)
            QTest::qWait(50);
        blocking = false;
        QTest::qWait(500);
        QStringList expected;
        for (int i = 0; i < COPIES; ++i)
            expected.append(QStringLiteral("series copy %1").arg(i));
        QCOMPARE(receivedTexts(), expected);
        QCOMPARE(rows(), qint64(COPIES));
    }

    void aBurstStoresNothingTwiceAndEndsWithTheLastCopy() {
        constexpr int COPIES = 50;
        {
            std::lock_guard lock(failures_mutex);
            failures.clear();
        }
        QLoggingCategory::setFilterRules(QStringLiteral("clipboard_monitor.debug=true"));
        previous_handler = qInstallMessageHandler(recordFailures);
        for (int i = 0; i < COPIES; ++i)
            xclipIn("burst copy " + QByteArray::number(i));
        const QString last = QStringLiteral("burst copy %1").arg(COPIES - 1);
        QTRY_VERIFY_WITH_TIMEOUT(db_->find_exact_item(QStringLiteral("text"), last).has_value(), 10000);
        QTest::qWait(500);
        qInstallMessageHandler(previous_handler);
        QLoggingCategory::setFilterRules(QString());

        // A copy read just before its own change notice is read again for it and promoted:
        // the same row, never a second one.
        const QList<Record> items = received();
        QHash<QString, qint64> row_of_text;
        for (const Record& item : items) {
            const QString text = item.value(record::CONTENT_TEXT).toString();
            const qint64 id = item.value(record::ID).toLongLong();
            QCOMPARE(row_of_text.value(text, id), id);
            row_of_text.insert(text, id);
        }
        QCOMPARE(rows(), qint64(row_of_text.size()));
        QCOMPARE(items.last().value(record::CONTENT_TEXT).toString(), last);
        std::lock_guard lock(failures_mutex);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

int suite_main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], OWN_CLIPBOARD_ARG) == 0)
        return ownClipboard(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], WINDOW_AS_ARG) == 0)
        return windowAs(argc, argv);
    QApplication app(argc, argv);
    TestCaptureX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_capture_x11

QUARLO_TEST_RUN(test_capture_x11::suite_main)

#include "test_capture_x11.moc"
