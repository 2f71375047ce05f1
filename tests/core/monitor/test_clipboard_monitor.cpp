#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/file_snapshot_extract.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/store/database.h"
#include "core/store/database_health.h"
#include "core/store/store_routines.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "support/recorded_offer.h"

#include "support/held_store.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/duplicate_normalizer.h"
#include "utils/manual_clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "support/test_suite.h"

namespace test_clipboard_monitor {

using namespace quarlo;
using Content = FakeClipboard::Content;

namespace {

QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A large image that costs little: one bit a pixel, all of them blank.
QByteArray blankImage(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

Content text(const QByteArray& t) {
    return {{QStringLiteral("text/plain"), t}};
}

QByteArray jpeg(int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// The same JPEG declaring another width in its frame header; its pixels stay as they are.
QByteArray jpegDeclaringWidth(QByteArray bytes, quint16 width) {
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width & 0xFF);
    return bytes;
}

// Two frames of 8 x 6, red then blue, written by ImageMagick's convert.
const QByteArray ANIMATED_GIF = QByteArray(
    "\x47\x49\x46\x38\x39\x61\x08\x00\x06\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9"
    "\x04\x00\x14\x00\x00\x00\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03"
    "\x01\x00\x00\x00\x2c\x00\x00\x00\x00\x08\x00\x06\x00\x00\x02\x06\x84\x8f\xa9\xcb\x7d"
    "\x05\x00\x21\xf9\x04\x00\x14\x00\x00\x00\x2c\x00\x00\x00\x00\x08\x00\x06\x00\x80\x00"
    "\x00\xff\x00\x00\x00\x02\x06\x84\x8f\xa9\xcb\x7d\x05\x00\x3b",
    99);

// The GIF declaring a screen of another width in its header.
QByteArray gifDeclaringWidth(quint16 width) {
    QByteArray bytes = ANIMATED_GIF;
    bytes[6] = char(width & 0xFF);
    bytes[7] = char(width >> 8);
    return bytes;
}

bool nearColour(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) < 16 && qAbs(qGreen(a) - qGreen(b)) < 16 && qAbs(qBlue(a) - qBlue(b)) < 16;
}

constexpr qint64 MIB = 1024 * 1024;

// Warnings of capture, as the log would show them. The monitor's thread logs while the test
// installs and removes the recorder, so the handler it passes on to is atomic.
std::mutex warnings_mutex;
QStringList warnings;
std::atomic<QtMessageHandler> previous_handler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && qstrcmp(context.category, "clipboard_monitor") == 0) {
        std::lock_guard lock(warnings_mutex);
        warnings.append(message);
    }
    if (const QtMessageHandler previous = previous_handler.load())
        previous(type, context, message);
}

// Counted under the lock: a copy of the list shares its storage with the one the monitor
// appends to.
qsizetype recordedWarningsWith(const QString& text) {
    std::lock_guard lock(warnings_mutex);
    return warnings.filter(text).size();
}

void clearRecordedWarnings() {
    std::lock_guard lock(warnings_mutex);
    warnings.clear();
}

// Lets held reads go after a delay, unless re-armed or disarmed first: it bounds how long a
// test waits for a read that was meant to be released by hand.
class DelayedRelease {
public:
    explicit DelayedRelease(FakeClipboard& clipboard) : clipboard_(clipboard) {}
    ~DelayedRelease() { disarm(); }
    void arm(std::chrono::milliseconds delay) {
        disarm();
        cancelled_ = false;
        thread_ = std::thread([this, delay] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, delay, [this] { return cancelled_; }))
                clipboard_.release_reads();
        });
    }
    void disarm() {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    FakeClipboard& clipboard_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread thread_;
};

// Runs SQL on the database file over a connection of its own, as another writer would.
void runSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

}  // namespace

// Capture end to end over the fake clipboard, with a real database in a temporary folder.
class TestClipboardMonitor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<FakeForegroundWindow> windows_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::mutex received_mutex_;
    QList<Record> received_;
    QList<ClipboardMonitor::StoreFailure> store_failures_;

    ClipboardMonitor::Services services() {
        return {*db_, *clipboard_, *guard_, *detector_, *settings_, *clock_};
    }
    int received() {
        std::lock_guard lock(received_mutex_);
        return int(received_.size());
    }
    Record last_received() {
        std::lock_guard lock(received_mutex_);
        return received_.last();
    }
    QStringList receivedTexts() {
        std::lock_guard lock(received_mutex_);
        QStringList texts;
        for (const Record& r : received_)
            texts.append(r.value(record::CONTENT_TEXT).toString());
        return texts;
    }
    // A copy in another program, then the wake-up capture gets for it.
    void copy(const Content& content) {
        clipboard_->set_content(content);
        monitor_->notify_clipboard_changed();
    }
    void startMonitor() {
        monitor_ = std::make_unique<ClipboardMonitor>(services(), [this](const Record& r) {
            std::lock_guard lock(received_mutex_);
            received_.append(r);
        });
        monitor_->set_store_failure_callback([this](const ClipboardMonitor::StoreFailure& failure) {
            std::lock_guard lock(received_mutex_);
            store_failures_.append(failure);
        });
        monitor_->set_native_events_active(true);
        monitor_->start();
    }
    QList<ClipboardMonitor::StoreFailure> storeFailures() {
        std::lock_guard lock(received_mutex_);
        return store_failures_;
    }
    // A marker copy that must be stored: everything copied before it has been dealt with.
    static int threadsNamed(const QByteArray& name) {
        int named = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                ++named;
        }
        return named;
    }

    void copyMarkerAndWait(const QByteArray& marker) {
        const int before = received();
        copy(text(marker));
        // Reading a limit-sized copy takes seconds under the sanitizers.
        QTRY_COMPARE_WITH_TIMEOUT(received(), before + 1, 20000);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QString::fromUtf8(marker));
    }
    qint64 rows() { return db_->item_count(); }
    qint64 privacyCount(const QString& reason) {
        qint64 n = 0;
        for (const Record& row : db_->get_privacy_stats())
            if (row.value(record::REASON).toString() == reason)
                n += row.value(record::COUNT).toLongLong();
        return n;
    }

    // Capture running over a store whose header is then overwritten, and a copy it refuses.
    void damageTheStoreAndCopy(const QString& path, const char* copied) {
        startMonitor();
        copyMarkerAndWait("before the damage");
        db_->close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(100, 'x')), qint64(100));
        file.close();
        copy(text(copied));
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(QStringLiteral("config.json")),
                                                    env_->path(QStringLiteral("none.json")));
        clock_ = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        db_ = std::make_unique<Database>(env_->path(QStringLiteral("data/data.db")), *settings_, *clock_);
        db_->init_db();
        clipboard_ = std::make_unique<FakeClipboard>();
        windows_ = std::make_unique<FakeForegroundWindow>();
        detector_ = std::make_unique<SourceAppDetector>(*windows_);
        guard_ = std::make_unique<SelfCopyGuard>();
        received_.clear();
        store_failures_.clear();
    }
    void cleanup() {
        if (clipboard_)
            clipboard_->release_reads();
        monitor_.reset();
        db_.reset();
        env_.reset();
    }

    void whatIsThereAtStartIsNotStoredTheNextCopyIs() {
        clipboard_->set_content(text("already there"));
        startMonitor();
        QTest::qWait(100);
        QCOMPARE(rows(), 0);
        copy(text("fresh copy"));
        QTRY_COMPARE(rows(), 1);
        QTRY_COMPARE(received(), 1);
        const Record r = last_received();
        QCOMPARE(r.value(record::CONTENT_TEXT).toString(), QStringLiteral("fresh copy"));
        QCOMPARE(r.value(record::CONTENT_TYPE).toString(), QStringLiteral("text"));
        QVERIFY(r.contains(QStringLiteral("_history_revision")));
        QVERIFY(r.contains(QStringLiteral("_history_total_count")));
    }

    void sameTextTwiceIsPromotedNotDoubled() {
        startMonitor();
        copy(text("twice"));
        QTRY_COMPARE(received(), 1);
        const qint64 id = last_received().value(record::ID).toLongLong();
        copy(text("twice"));
        QTRY_COMPARE(received(), 2);
        QCOMPARE(rows(), 1);
        QCOMPARE(last_received().value(record::ID).toLongLong(), id);
    }

    void kindsAreRecognised_data() {
        QTest::addColumn<Content>("content");
        QTest::addColumn<QString>("type");
        QTest::newRow("link with blanks around") << text("  https://example.org/a \n") << "link";
        QTest::newRow("word before a link") << text("see https://example.org/a") << "text";
        QTest::newRow("image beats text") << Content{{QStringLiteral("image/png"), png(20, 10)},
                                                     {QStringLiteral("text/plain"), "caption"}} << "image";
        QTest::newRow("oversized image falls back to text")
            << Content{{QStringLiteral("image/png"), png(16385, 1)}, {QStringLiteral("text/plain"), "wide"}} << "text";
    }
    void kindsAreRecognised() {
        QFETCH(Content, content);
        QFETCH(QString, type);
        startMonitor();
        copy(content);
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TYPE).toString(), type);
        if (type == QStringLiteral("link"))
            QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("  https://example.org/a \n"));
    }

    // Image viewers and drawing programs may offer JPEG, GIF or SVG and no PNG: each copy is
    // one image row, kept as PNG; an animated GIF as its first frame, an SVG at its own size.
    void imagesOfferedWithoutPngAreKeptAsPng_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("jpeg") << "image/jpeg" << jpeg(40, 30, QColor(20, 160, 60)) << QSize(40, 30)
                              << QColor(20, 160, 60);
        QTest::newRow("animated gif") << "image/gif" << ANIMATED_GIF << QSize(8, 6) << QColor(Qt::red);
        QTest::newRow("svg with its size") << "image/svg+xml"
                                           << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" "
                                                         "height=\"80\"><rect width=\"120\" height=\"80\" "
                                                         "fill=\"#0000ff\"/></svg>")
                                           << QSize(120, 80) << QColor(Qt::blue);
        QTest::newRow("svg with a view box only") << "image/svg+xml"
                                                  << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                                "viewBox=\"0 0 30 20\"><rect width=\"30\" "
                                                                "height=\"20\" fill=\"#ff0000\"/></svg>")
                                                  << QSize(30, 20) << QColor(Qt::red);
    }
    void imagesOfferedWithoutPngAreKeptAsPng() {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        startMonitor();
        copy({{format, bytes}});
        QTRY_COMPARE(received(), 1);
        QCOMPARE(rows(), 1);
        const Record r = last_received();
        QCOMPARE(r.value(record::CONTENT_TYPE).toString(), QStringLiteral("image"));
        const QByteArray blob = r.value(record::CONTENT_BLOB).toByteArray();
        QVERIFY(blob.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage stored = QImage::fromData(blob, "PNG");
        QCOMPARE(stored.size(), size);
        QVERIFY2(nearColour(stored.pixel(size.width() / 2, size.height() / 2), colour.rgb()),
                 qPrintable(QColor(stored.pixel(size.width() / 2, size.height() / 2)).name()));
    }

    // Too large by its declared size is refused before any pixel is decoded, and said; the
    // text the owner offers beside it is stored instead.
    void imagesDeclaredTooLargeAreRefusedAndLogged_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::newRow("jpeg too wide") << "image/jpeg" << jpegDeclaringWidth(jpeg(40, 30, Qt::green), 20000)
                                       << int(QtInfoMsg) << "Clipboard image too large (20000x30 px, JPEG) - skipped.";
        QTest::newRow("gif too wide") << "image/gif" << gifDeclaringWidth(20000) << int(QtInfoMsg)
                                      << "Clipboard image too large (20000x6 px, GIF) - skipped.";
        QTest::newRow("svg of too many pixels")
            << "image/svg+xml"
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8000\" height=\"6000\"/>")
            << int(QtInfoMsg) << "Clipboard image too large (8000x6000 px, SVG) - skipped.";
        QTest::newRow("gif of too many bytes") << "image/gif" << ANIMATED_GIF + QByteArray(MAX_ITEM_SIZE, '\0')
                                               << int(QtWarningMsg)
                                               << QStringLiteral("Clipboard image too large (%1 B) - skipped.")
                                                      .arg(MAX_ITEM_SIZE + 1);
    }
    void imagesDeclaredTooLargeAreRefusedAndLogged() {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(int, level);
        QFETCH(QString, message);
        startMonitor();
        QTest::ignoreMessage(QtMsgType(level), qPrintable(message));
        copy({{format, bytes}, {QStringLiteral("text/plain"), "caption"}});
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TYPE).toString(), QStringLiteral("text"));
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("caption"));
    }

    // The private-window rule reads the title of the window the copy was made in: the owner
    // program's window in front. A copy made in the background while a private window is in
    // front is not the private window's. Classes and files as Firefox ESR and xclip have them.
    void thePrivateWindowRuleReadsTheOwnersWindow() {
        QVERIFY(settings_->set(QStringLiteral("privacy_skip_private_windows"), true));
        const QStringList navigator{QStringLiteral("Navigator"), QStringLiteral("firefox-esr")};
        windows_->add_window(1, {QString(), 300, {}, 2});
        windows_->add_window(2, {QStringLiteral("Firefox"), 300, {QStringLiteral("firefox-esr"), QStringLiteral("Firefox-esr")}});
        windows_->add_window(3, {QStringLiteral("Example Domain — Mozilla Firefox Private Browsing"), 300, navigator});
        windows_->add_window(4, {QString(), 500, {}});
        windows_->set_process_file_name(300, QStringLiteral("firefox-esr"));
        windows_->set_process_file_name(500, QStringLiteral("xclip"));
        windows_->set_active(3);
        startMonitor();
        windows_->set_clipboard_owner(1);
        copy(text("from the private window"));
        QTRY_COMPARE(privacyCount(QStringLiteral("private_window")), 1);
        windows_->set_clipboard_owner(4);
        copyMarkerAndWait("copied by xclip behind it");
        QCOMPARE(last_received().value(record::SOURCE_APP).toString(), QStringLiteral("Xclip"));
        QCOMPARE(rows(), 1);
    }

    void fileListGetsASnapshotAndHtmlIsKeptAsAFormat() {
        const QString file = env_->path(QStringLiteral("files/report.txt"));
        test::writeFile(file, "contents");
        startMonitor();
        copy({{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file).toEncoded() + "\r\n"}});
        QTRY_COMPARE(received(), 1);
        Record r = last_received();
        QCOMPARE(r.value(record::CONTENT_TYPE).toString(), QStringLiteral("filepath"));
        QCOMPARE(r.value(record::CONTENT_TEXT).toString(), file);
        QVERIFY(!r.value(record::CONTENT_BLOB).toByteArray().isEmpty());

        copy({{QStringLiteral("text/plain"), "bold"}, {QStringLiteral("text/html"), "<b>bold</b>"}});
        QTRY_COMPARE(received(), 2);
        const QList<Record> formats = db_->get_clipboard_formats(last_received().value(record::ID).toLongLong());
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().value(record::FORMAT_NAME).toString(), QStringLiteral("html"));
        QCOMPARE(formats.first().value(record::TEXT_VALUE).toString(), QStringLiteral("<b>bold</b>"));
    }

    // File selections as pcmanfm and Thunar offer them, recorded from the programs, and their
    // GNOME form alone, copied or cut: one file item whose text is the paths and nothing more
    // (pcmanfm ends both lists with a NUL), with a snapshot of the files.
    void fileManagersCopiesAreFileItems_data() {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QStringList>("kept");  // the targets kept of the offer; empty: all
        const QStringList uris = {QStringLiteral("text/uri-list")};
        const QStringList gnome = {QStringLiteral("x-special/gnome-copied-files")};
        QTest::newRow("pcmanfm copy") << "pcmanfm-copy" << QStringList();
        QTest::newRow("pcmanfm cut") << "pcmanfm-cut" << QStringList();
        QTest::newRow("Thunar copy") << "thunar-copy" << QStringList();
        QTest::newRow("Thunar cut") << "thunar-cut" << QStringList();
        QTest::newRow("pcmanfm's URI list alone") << "pcmanfm-copy" << uris;
        QTest::newRow("pcmanfm's GNOME copy alone") << "pcmanfm-copy" << gnome;
        QTest::newRow("pcmanfm's GNOME cut alone") << "pcmanfm-cut" << gnome;
        QTest::newRow("Thunar's GNOME copy alone") << "thunar-copy" << gnome;
        QTest::newRow("Thunar's GNOME cut alone") << "thunar-cut" << gnome;
    }
    void fileManagersCopiesAreFileItems() {
        QFETCH(QString, offer);
        QFETCH(QStringList, kept);
        const QString folder = env_->path(QStringLiteral("copied"));
        QCOMPARE(QUrl::fromLocalFile(folder).toEncoded(), "file://" + QFile::encodeName(folder));
        const QStringList paths = test::make_recorded_files(folder);
        const test::RecordedOffer recorded = test::recorded_offer(offer).moved_to(folder);
        QVERIFY(!recorded.answers.isEmpty());
        Content content;
        for (auto it = recorded.answers.cbegin(); it != recorded.answers.cend(); ++it) {
            if (kept.isEmpty() || kept.contains(it.key()))
                content.insert(it.key(), it.value());
        }
        startMonitor();
        copy(content);
        QTRY_COMPARE(received(), 1);
        const Record item = last_received();
        QCOMPARE(item.value(record::CONTENT_TYPE).toString(), QStringLiteral("filepath"));
        QCOMPARE(item.value(record::CONTENT_TEXT).toString(), paths.join(QLatin1Char('\n')));
        const QStringList entries = snapshot_entry_names(item.value(record::CONTENT_BLOB).toByteArray());
        for (const QString& name : {QStringLiteral("Ordner ü/inner.txt"), QStringLiteral("a file.txt"), QStringLiteral("script.sh")})
            QVERIFY2(entries.contains(name), qPrintable(entries.join(u", ")));
    }

    // Stopping does not wait for the snapshot of a large file: it is cancelled, the item is
    // kept with its paths only, and the log says so.
    void stopDuringASnapshotKeepsThePathsOnly() {
        const QString file = env_->path(QStringLiteral("files/large.bin"));
        test::writeFile(file, test::noiseBytes(64 * MIB));
        startMonitor();
        // The start's own look at the empty clipboard reads nothing and would take the hook.
        QTRY_VERIFY(clipboard_->opens() >= 1);
        QTest::qWait(100);
        std::atomic<bool> read{false};
        clipboard_->run_after_next_read([&read] { read = true; });
        copy({{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file).toEncoded() + "\r\n"}});
        QTRY_VERIFY_WITH_TIMEOUT(read.load(), 20000);
        QTest::qWait(100);
        QTest::ignoreMessage(QtInfoMsg, "File snapshot cancelled at shutdown: the item is kept as paths only.");
        monitor_->stop();
        QCOMPARE(received(), 1);
        const Record r = last_received();
        QCOMPARE(r.value(record::CONTENT_TEXT).toString(), file);
        QVERIFY(r.value(record::CONTENT_BLOB).toByteArray().isEmpty());
        QCOMPARE(rows(), 1);
    }

    void refusalsAreCountedPausedCopiesAreNot() {
        QVERIFY(settings_->set(QStringLiteral("privacy_enabled_patterns"), QVariantList{QStringLiteral("password_like")}));
        startMonitor();
        copy(text("Tr0ub4dor&3"));
        QTRY_COMPARE(privacyCount(QStringLiteral("pattern:password_like")), 1);

        copy({{QStringLiteral("text/plain"), "hunter2"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
        QTRY_COMPARE(privacyCount(QStringLiteral("filtered")), 1);

        pause_clipboard(*settings_, *clock_);
        copy(text("while paused"));
        QTest::qWait(150);
        resume_clipboard(*settings_);
        QTest::qWait(150);
        copy(text("after resume"));
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("after resume"));
        QCOMPARE(rows(), 1);
        QCOMPARE(db_->get_privacy_stats().size(), 2);
    }

    // An image above the limits is dropped for the text beside it, and the log says why in one
    // line at the default level, with its kind and size and nothing of its content.
    void aRefusedImageSaysSoInOneLine_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        QTest::newRow("PNG above the pixel limit")
            << QStringLiteral("image/png") << blankImage(8000, 8000, "PNG") << int(QtInfoMsg)
            << QStringLiteral("Clipboard image too large (8000x8000 px, PNG) - skipped.");
        QTest::newRow("PNG above the edge limit")
            << QStringLiteral("image/png") << blankImage(16385, 2, "PNG") << int(QtInfoMsg)
            << QStringLiteral("Clipboard image too large (16385x2 px, PNG) - skipped.");
        QTest::newRow("bitmap above the pixel limit")
            << QStringLiteral("image/bmp") << blankImage(8000, 8000, "BMP") << int(QtInfoMsg)
            << QStringLiteral("Clipboard image too large (8000x8000 px, BMP) - skipped.");
        // Read just past the largest item: the rest is never asked for.
        QTest::newRow("bitmap above the byte limit")
            << QStringLiteral("image/bmp") << QByteArray("BM").append(QByteArray(MAX_ITEM_SIZE, '\0')) << int(QtWarningMsg)
            << QStringLiteral("Clipboard image too large (%1 B) - skipped.").arg(MAX_ITEM_SIZE + 1);
    }
    void aRefusedImageSaysSoInOneLine() {
        QFETCH(QString, format);
        QFETCH(QByteArray, image);
        QFETCH(int, level);
        QFETCH(QString, line);
        startMonitor();
        QTest::ignoreMessage(QtMsgType(level), qPrintable(line));
        copy({{format, image}, {QStringLiteral("text/plain"), "caption"}});
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TYPE).toString(), QStringLiteral("text"));
    }

    void ownGuardedWriteIsNotCaptured() {
        startMonitor();
        guard_->suppress_clipboard_write(*clipboard_, QStringLiteral("test"), QByteArray("ours"), [&] {
            auto data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("ours"));
            clipboard_->write(std::move(data));
        });
        monitor_->notify_clipboard_changed();
        QTest::qWait(150);
        QCOMPARE(rows(), 0);
        copy(text("ours"));
        QTRY_COMPARE(rows(), 1);
    }

    void withoutSequenceNumbersIdenticalContentIsStoredOnce() {
        clipboard_->set_sequence_available(false);
        startMonitor();
        copy(text("same"));
        QTRY_COMPARE(received(), 1);
        copy(text("same"));
        QTest::qWait(150);
        QCOMPARE(received(), 1);
        copy(text("other"));
        QTRY_COMPARE(received(), 2);
    }

    // Nothing locks the clipboard while capture reads it: a copy made in the middle of a read
    // must be read next, not taken as seen.
    void aCopyDuringTheReadIsNotLost() {
        startMonitor();
        QTest::qWait(100);
        clipboard_->run_after_next_read([this] {
            clipboard_->set_content(text("newer"));
            monitor_->notify_clipboard_changed();
        });
        copy(text("older"));
        QTRY_COMPARE(received(), 2);
        QCOMPARE(rows(), 2);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("newer"));
    }

    // The copy lands between the counter and the open, so the read already holds it: the
    // read at its own counter finds it stored and adds it no second time.
    void aCopyReadBeforeItsCounterIsStoredOnce() {
        startMonitor();
        QTest::qWait(100);
        clipboard_->run_before_next_open([this] {
            clipboard_->set_content(text("newer"));
            monitor_->notify_clipboard_changed();
        });
        copy(text("older"));
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("newer"));
        monitor_->notify_clipboard_changed();
        QTest::qWait(300);
        QCOMPARE(received(), 1);
        // The next copy of the same text is the user's own again.
        copy(text("newer"));
        QTRY_COMPARE(received(), 2);
        QCOMPARE(rows(), 1);
    }

    void busyClipboardIsTriedAgainAtTheNextWake() {
        startMonitor();
        QTRY_VERIFY(clipboard_->opens() >= 1);  // the start has read what was there
        // The worker's first poll is done: a notice during a poll is a next wake of its own.
        QTest::qWait(100);
        clipboard_->fail_next_opens(4);
        const int opened = clipboard_->opens();
        // One notice only (the clipboard's own): a second would be a next wake already.
        clipboard_->set_content(text("busy"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard_->opens(), opened + 4, 20000);
        QTest::qWait(100);
        QCOMPARE(rows(), 0);
        monitor_->notify_clipboard_changed();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 20000);
    }

    // A clipboard text ends at its first NUL; what comes after it is never stored.
    void aTextEndsAtItsFirstNul_data() {
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<QString>("stored");
        QTest::newRow("text after the NUL") << QByteArray("visible\0hidden", 14) << QStringLiteral("visible");
        QTest::newRow("NUL first") << QByteArray("\0hidden", 7) << QString();
        QTest::newRow("blanks before the NUL") << QByteArray(" \n\0hidden", 9) << QString();
    }
    void aTextEndsAtItsFirstNul() {
        QFETCH(QByteArray, copied);
        QFETCH(QString, stored);
        startMonitor();
        copy(text(copied));
        if (stored.isEmpty()) {
            copyMarkerAndWait("marker");
            QCOMPARE(rows(), 1);
            return;
        }
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), stored);
        QVERIFY(db_->find_exact_item(QStringLiteral("text"), stored).has_value());
    }

    // What is stored and hashed is the decoded text, whatever bytes carried it: a byte order
    // mark the decoder drops or bytes it replaces make no row of their own.
    void aTextIsKeptAsDecoded_data() {
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << QByteArray("plain words") << QStringLiteral("plain words");
        QTest::newRow("accents") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QStringLiteral("Grüße");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfmarked") << QStringLiteral("marked");
        QTest::newRow("invalid byte") << QByteArray("bad \xff byte") << QStringLiteral("bad \ufffd byte");
        QTest::newRow("encoded surrogate")
            << QByteArray("half \xed\xa0\x80") << QString::fromUtf8("half \xed\xa0\x80");
    }
    void aTextIsKeptAsDecoded() {
        QFETCH(QByteArray, copied);
        QFETCH(QString, stored);
        startMonitor();
        copy(text(copied));
        QTRY_COMPARE(received(), 1);
        const qint64 id = last_received().value(record::ID).toLongLong();
        const std::optional<Record> row = db_->find_exact_item(QStringLiteral("text"), stored);
        QVERIFY(row);
        QCOMPARE(row->value(record::ID).toLongLong(), id);
        QCOMPARE(row->value(QStringLiteral("content_hash")).toString(),
                 *content_digest(stored, std::nullopt));
        QCOMPARE(row->value(QStringLiteral("normalized_hash")).toString(),
                 normalized_hash(stored, NormalizeOptions{false, true, false, false}));
        // The decoded text copied as its own UTF-8 is the same item.
        copy(text(stored.toUtf8()));
        QTRY_COMPARE(received(), 2);
        QCOMPARE(last_received().value(record::ID).toLongLong(), id);
        QCOMPARE(rows(), 1);
    }

    // A long text's words are indexed after the row is shown: a search by them finds it then,
    // and the history's revision says the results changed.
    void aLongCopyIsFoundByItsWordsAfterItsRow() {
        startMonitor();
        copy(text(QByteArray("Caf\xc3\xa9 au lait ").repeated(6000)));
        QTRY_COMPARE(received(), 1);
        const qint64 id = last_received().value(record::ID).toLongLong();
        const qint64 shown = last_received().value(QStringLiteral("_history_revision")).toLongLong();
        QTRY_COMPARE(db_->get_history_revision(), shown + 1);
        const QList<Record> found = db_->advanced_search_items(QStringLiteral("cafe"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().value(record::ID).toLongLong(), id);
    }

    // Each format is read just past its own limit, however large the copy: a 20 MiB text is
    // refused as too large after 15 MiB, rich formats beyond their budget are not read whole.
    void readsStopJustPastEachLimit_data() {
        QTest::addColumn<Content>("content");
        QTest::addColumn<qint64>("max_read");
        QTest::addColumn<QString>("stored_text");
        QTest::addColumn<int>("formats");
        QTest::newRow("20 MiB of text") << text(QByteArray(20 * MIB, 'x')) << (15 * MIB + 1) << QString() << 0;
        QTest::newRow("6 MiB of HTML")
            << Content{{QStringLiteral("text/plain"), "caption"}, {QStringLiteral("text/html"), QByteArray(6 * MIB, 'h')}}
            << (2 * MIB + 4096 + 1 + 7) << QStringLiteral("caption") << 0;
        QTest::newRow("6 MiB of RTF")
            << Content{{QStringLiteral("text/plain"), "caption"}, {QStringLiteral("text/rtf"), QByteArray(6 * MIB, 'r')}}
            << (2 * MIB + 1 + 7) << QStringLiteral("caption") << 0;
        QTest::newRow("RTF in what HTML leaves")
            << Content{{QStringLiteral("text/plain"), "caption"},
                       {QStringLiteral("text/html"), QByteArray(MIB, 'h')},
                       {QStringLiteral("text/rtf"), QByteArray(MIB + 1, 'r')}}
            << (2 * MIB + 1 + 7 + 1) << QStringLiteral("caption") << 1;
    }
    void readsStopJustPastEachLimit() {
        QFETCH(Content, content);
        QFETCH(qint64, max_read);
        QFETCH(QString, stored_text);
        QFETCH(int, formats);
        startMonitor();
        QTest::qWait(100);
        const qint64 before = clipboard_->bytes_read();
        copy(content);
        if (stored_text.isEmpty()) {
            QTRY_VERIFY(clipboard_->bytes_read() > before);
            const qint64 read = clipboard_->bytes_read() - before;
            copyMarkerAndWait("marker");
            QCOMPARE(rows(), 1);
            QVERIFY2(read <= max_read, qPrintable(QString::number(read)));
            return;
        }
        QTRY_COMPARE(received(), 1);
        const qint64 read = clipboard_->bytes_read() - before;
        QVERIFY2(read <= max_read, qPrintable(QString::number(read)));
        const Record item = last_received();
        QCOMPARE(item.value(record::CONTENT_TEXT).toString(), stored_text);
        QCOMPARE(db_->get_clipboard_formats(item.value(record::ID).toLongLong()).size(), formats);
    }

    // An owner slow to hand over its content holds only the capture thread: start returns at
    // once, a guarded write on the calling thread does not wait for the read, stop cuts the
    // read short, and the guard still keeps the program's own write out.
    void aSlowOwnerHoldsOnlyTheCaptureThread() {
        // Before capture read off the calling thread without the lock, each of these waited
        // for the owner; the delayed release bounds that wait so the test fails, not hangs.
        DelayedRelease release_later(*clipboard_);
        const auto release_in = [&](std::chrono::milliseconds delay) { release_later.arm(delay); };
        const auto cleanup = qScopeGuard([&] { clipboard_->release_reads(); });

        clipboard_->set_content(text("already there"));
        clipboard_->hold_reads();
        release_in(std::chrono::milliseconds(3000));
        QElapsedTimer started;
        started.start();
        startMonitor();
        QVERIFY2(started.elapsed() < 500, qPrintable(QString::number(started.elapsed())));
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        clipboard_->release_reads();
        QTRY_COMPARE(clipboard_->waiting_reads(), 0);

        clipboard_->hold_reads();
        release_in(std::chrono::milliseconds(3000));
        copy(text("from another program"));
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        QElapsedTimer wrote;
        wrote.start();
        guard_->suppress_clipboard_write(*clipboard_, QStringLiteral("test"), QByteArray("ours"), [&] {
            auto data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("ours"));
            clipboard_->write(std::move(data));
        });
        QVERIFY2(wrote.elapsed() < 500, qPrintable(QString::number(wrote.elapsed())));
        clipboard_->release_reads();
        QTRY_COMPARE(received(), 1);
        QCOMPARE(last_received().value(record::CONTENT_TEXT).toString(), QStringLiteral("from another program"));
        monitor_->notify_clipboard_changed();
        copyMarkerAndWait("marker");
        QCOMPARE(rows(), 2);
        QVERIFY(!db_->find_exact_item(QStringLiteral("text"), QStringLiteral("ours")).has_value());

        clipboard_->hold_reads();
        release_in(std::chrono::milliseconds(3000));
        copy(text("never finished"));
        QTRY_COMPARE(clipboard_->waiting_reads(), 1);
        QElapsedTimer stopped;
        stopped.start();
        monitor_->stop();
        QVERIFY2(stopped.elapsed() < 500, qPrintable(QString::number(stopped.elapsed())));
        QCOMPARE(rows(), 2);
    }

    // With the store's writer busy for a second, copies 30 ms apart, each replaced by the
    // next, are still each read before they are gone and stored in the order they were made.
    void copiesAreReadWhileTheStoreIsBusy() {
        startMonitor();
        QTRY_VERIFY(clipboard_->opens() >= 1);
        QStringList copied;
        {
            const test::HeldStore busy(*db_, std::chrono::seconds(1));
            for (int i = 0; i < 20; ++i) {
                copied.append(QStringLiteral("copy %1 while the store is busy").arg(i));
                copy(text(copied.last().toUtf8()));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(received(), 20, 10000);
        QCOMPARE(receivedTexts(), copied);
        QCOMPARE(rows(), 20);
        qint64 previous_id = 0;
        for (const QString& t : copied) {
            const std::optional<Record> row = db_->find_exact_item(QStringLiteral("text"), t);
            QVERIFY(row);
            const qint64 id = row->value(record::ID).toLongLong();
            QVERIFY(id > previous_id);
            previous_id = id;
        }
    }

    // What waits for a busy store is bounded in bytes: a copy beyond the bound is dropped and
    // says so, counted; the copies before and after it are stored once the store is free.
    void aCopyBeyondTheStoreQueueIsDroppedAndSaid() {
        clearRecordedWarnings();
        previous_handler = qInstallMessageHandler(recordWarnings);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous_handler.load()); });
        const auto dropped = [] { return recordedWarningsWith(QStringLiteral("Clipboard item dropped")); };
        const auto dropped_counted = [] { return recordedWarningsWith(QStringLiteral("(1 dropped so far).")); };
        startMonitor();
        QTRY_VERIFY(clipboard_->opens() >= 1);
        // Each held as UTF-8 and as text while it waits: three fifths of the bound.
        const qint64 large = ClipboardMonitor::STORE_QUEUE_BYTES / 5;
        const QByteArray first = "first " + QByteArray(large, 'a');
        const QByteArray second = "second " + QByteArray(large, 'b');
        {
            test::HeldStore busy(*db_, std::chrono::seconds(20));
            qint64 read_before = clipboard_->bytes_read();
            copy(text(first));
            // Reading and checking a copy this large takes seconds under the sanitizers.
            QTRY_VERIFY_WITH_TIMEOUT(clipboard_->bytes_read() >= read_before + first.size(), 20000);
            read_before = clipboard_->bytes_read();
            copy(text(second));
            QTRY_COMPARE_WITH_TIMEOUT(dropped(), 1, 20000);
            QCOMPARE(dropped_counted(), 1);
            copy(text("after the dropped one"));
            QTRY_VERIFY_WITH_TIMEOUT(clipboard_->bytes_read() > read_before + second.size(), 20000);
            QTest::qWait(100);
            busy.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(received(), 2, 20000);
        QCOMPARE(receivedTexts(), QStringList({QString::fromUtf8(first), QStringLiteral("after the dropped one")}));
        QCOMPARE(rows(), 2);
        QCOMPARE(dropped(), 1);
    }

    // A copy the store cannot take is lost: that is a warning, once per kind of failure until a
    // copy is stored again, and a notice for every copy lost.
    void storeFailuresAreLoggedOncePerKindAndEachIsReported() {
        const QString path = env_->path(QStringLiteral("data/data.db"));
        clearRecordedWarnings();
        previous_handler = qInstallMessageHandler(recordWarnings);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous_handler.load()); });
        const auto failing = [&](const QString& kind) {
            return recordedWarningsWith(QStringLiteral("could not be stored: ") + kind);
        };
        startMonitor();
        runSql(path, "CREATE TRIGGER disk_full BEFORE INSERT ON clipboard_items "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
        copy(text("first lost copy"));
        QTRY_COMPARE(failing(QStringLiteral("database or disk is full")), 1);
        copy(text("second lost copy"));
        QTest::qWait(200);
        QCOMPARE(failing(QStringLiteral("database or disk is full")), 1);
        runSql(path, "DROP TRIGGER disk_full; CREATE TRIGGER io_error BEFORE INSERT ON clipboard_items "
                     "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
        copy(text("third lost copy"));
        QTRY_COMPARE(failing(QStringLiteral("disk I/O error")), 1);
        // The warning is written before the callback hears of the same failure.
        QTRY_COMPARE(storeFailures().size(), 3);
        QVERIFY(storeFailures().at(0).error.startsWith(QStringLiteral("database or disk is full")));
        QVERIFY(storeFailures().at(1).error.startsWith(QStringLiteral("database or disk is full")));
        QVERIFY(storeFailures().at(2).error.startsWith(QStringLiteral("disk I/O error")));
        for (const ClipboardMonitor::StoreFailure& failure : storeFailures()) {
            // A trigger's refusal is no full disk nor damage, whatever its words.
            QCOMPARE(failure.kind, StoreFailureKind::Other);
            QVERIFY(!failure.kept);
        }
        QCOMPARE(rows(), 0);

        runSql(path, "DROP TRIGGER io_error;");
        copyMarkerAndWait("stored again");
        runSql(path, "CREATE TRIGGER disk_full BEFORE INSERT ON clipboard_items "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
        copy(text("lost once more"));
        QTRY_COMPARE(failing(QStringLiteral("database or disk is full")), 2);
        QTRY_COMPARE(storeFailures().size(), 4);
        QCOMPARE(rows(), 1);
    }

    // A damaged file: the copy it refuses is kept and capture waits, reading nothing, until
    // the recovery is over; then the kept copy is stored first and what was copied meanwhile
    // after it.
    void aCopyTheDamagedStoreRefusesIsKeptUntilTheRecovery() {
        const QString path = env_->path(QStringLiteral("data/data.db"));
        damageTheStoreAndCopy(path, "kept copy");
        QTRY_COMPARE(storeFailures().size(), 1);
        QCOMPARE(storeFailures().first().kind, StoreFailureKind::Damaged);
        QVERIFY(storeFailures().first().kept);
        copy(text("copied during the recovery"));
        QTest::qWait(200);
        QCOMPARE(storeFailures().size(), 1);

        db_->close();
        start_fresh_database(path);
        db_->init_db();
        const int before = received();
        monitor_->resume_after_recovery();
        QTRY_COMPARE(received(), before + 2);
        QCOMPARE(storeFailures().size(), 1);
        const QList<Record> rows = db_->advanced_search_items({}, {});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(record::CONTENT_TEXT).toString(), QStringLiteral("copied during the recovery"));
        QCOMPARE(rows.at(1).value(record::CONTENT_TEXT).toString(), QStringLiteral("kept copy"));
    }

    // A kept copy that the store refuses once more is reported as lost, not kept again, and
    // capture goes on.
    void aKeptCopyIsTriedOnce() {
        const QString path = env_->path(QStringLiteral("data/data.db"));
        damageTheStoreAndCopy(path, "kept copy");
        QTRY_COMPARE(storeFailures().size(), 1);
        monitor_->resume_after_recovery();
        QTRY_COMPARE(storeFailures().size(), 2);
        QCOMPARE(storeFailures().at(1).kind, StoreFailureKind::Damaged);
        QVERIFY(!storeFailures().at(1).kept);
        monitor_->stop();
        QVERIFY(!monitor_->write_held_now());
    }

    void stopJoinsAndStartTwiceRunsOneWorker() {
        startMonitor();
        monitor_->start();
        // The kernel keeps 15 characters of the thread's name.
        QTRY_COMPARE(threadsNamed("qc-clip-monitor"), 1);
        copy(text("one"));
        QTRY_COMPARE(received(), 1);
        QCOMPARE(threadsNamed("qc-clip-monitor"), 1);
        monitor_->stop();
        QVERIFY(!monitor_->is_running());
        QCOMPARE(threadsNamed("qc-clip-monitor"), 0);
        copy(text("after stop"));
        QTest::qWait(100);
        QCOMPARE(rows(), 1);
        monitor_->start();
        copy(text("again"));
        QTRY_COMPARE(rows(), 2);
        monitor_->stop();
        monitor_->stop();
    }
};

}  // namespace test_clipboard_monitor

QUARLO_TEST_GUILESS_MAIN(test_clipboard_monitor::TestClipboardMonitor)
#include "test_clipboard_monitor.moc"
