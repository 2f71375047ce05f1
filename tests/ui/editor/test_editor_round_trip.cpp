// The editor as the program assembles it, on a real X display: capture on the real clipboard
// and a real database, copies made with xclip, the editor opened on a stored row as the
// item's "Edit Image" opens it, and the file dialog answered in its name field. An edit copied
// from the editor comes back as a new row; Save As writes every offered format; Share is
// disabled where no share sheet exists and leaves no folder behind.

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "canvas_test_support.h"
#include "core/capture/clipboard_conversions.h"
#include "core/capture/clipboard_monitor.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/capture/windows_event_bridge.h"
#include "core/share/windows_share_service.h"
#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "editor_window_support.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "platform/foreground_window.h"
#include "platform/session_events.h"
#include "platform/share_sheet.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "ui/editor/image_share_executor.h"
#include "ui/items/image_editor_launcher.h"
#include "utils/bidi_text.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_round_trip {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Decodes through QImageReader, so the format is found from the bytes themselves. Bytes that do
// not decode give a null image, which the size comparison in the caller then refuses. QBuffer
// ignores setData once it is open, hence the order here.
QImage decoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

// A copy from another program: xclip's parent exits once its child owns the selection.
void xclip_in(const QByteArray& bytes, const QString& target) {
    // QVERIFY and QCOMPARE return from this helper only. A failed copy is recorded, but the
    // calling test runs on and has to notice the missing row itself.
    QProcess p;
    p.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, target, u"-i"_s});
    QVERIFY(p.waitForStarted());
    p.write(bytes);
    // Closing the channel gives xclip its end of input. Without it xclip would go on reading and
    // not take the selection.
    p.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    // Events are pumped here instead of blocking in waitForFinished, so this process still
    // receives clipboard notices and can answer requests for a selection it owns while xclip is at
    // work. The wait is limited to 20 seconds.
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCOMPARE(p.exitCode(), 0);
}

// Enters `path` in the save dialog titled `title` once it shows and presses Return in it.
// In process: keys typed from outside reach whichever window holds the X focus, which a
// loaded machine hands to the dialog late.
void answer_save_dialog(const QString& title, const QString& path) {
    // Arms the answer and returns, so callers do this before the click that opens the dialog. They
    // read the result right after that click, without waiting.
    answer_dialog_when(
        [title](QDialog* dialog) { return qobject_cast<QFileDialog*>(dialog) && dialog->windowTitle() == title; },
        [path](QDialog* dialog) {
            // This is the object name of the name field in Qt's own widget file dialog. A native
            // dialog has no such child, and the check below would fail.
            auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
}

// Whether every `block` x `block` square of `area` holds one colour.
bool uniform_blocks(const QImage& image, const QRect& area, int block) {
    // bottom() and right() are inclusive, so adding 1 gives the exclusive edge. With top 24,
    // height 96 and block 12, the last square starts at 108, since 108 + 12 = 120 = 119 + 1. A
    // remainder narrower than a block is not examined.
    for (int top = area.top(); top + block <= area.bottom() + 1; top += block) {
        for (int left = area.left(); left + block <= area.right() + 1; left += block) {
            const QRgb first = image.pixel(left, top);
            for (int y = top; y < top + block; ++y) {
                for (int x = left; x < left + block; ++x) {
                    if (image.pixel(x, y) != first)
                        return false;
                }
            }
        }
    }
    // Also reached when the area is smaller than one block and nothing was compared, so pass an
    // area of at least one block, best a multiple of it.
    return true;
}

}  // namespace

// Runs all tests on one set of services built in initTestCase. The database keeps its rows from
// test to test, so tests compare row counts with one taken just before the step and do not expect
// absolute numbers. The members are declared in the order they are built: each comes after those
// passed to it, and destruction runs the other way round.
class TestEditorRoundTrip : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<ForegroundWindow> foreground_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<SessionEvents> session_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::unique_ptr<WindowsEventBridge> bridge_;
    std::unique_ptr<WindowsShareService> shares_;
    std::unique_ptr<ImageEditorLauncher> launcher_;

    qint64 rows() { return db_->item_count(); }
    // The rows, newest first.
    QList<Record> items() {
        // The largest id counts as the newest row, whatever order the database returns. The tests
        // rely on first() being the row that was just captured.
        QList<Record> all = db_->get_all_items();
        std::sort(all.begin(), all.end(), [](const Record& a, const Record& b) {
            return a.value(record::ID).toLongLong() > b.value(record::ID).toLongLong();
        });
        return all;
    }
    QStringList share_folders() const {
        // Hidden entries are listed too, so a folder whose name starts with a dot would also be
        // found. The filter keeps names that contain the prefix.
        return QDir(app_paths().private_temp_root())
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
            .filter(ImageShareExecutor::FOLDER_PREFIX);
    }

    // Copies the PNG with xclip, waits for its row and opens the editor on the row's bytes.
    ImageEditorWindow* capture_and_edit(const QByteArray& png) {
        // Counted before the copy, because capture may store the row while xclip_in is still
        // pumping events.
        const qint64 before = rows();
        xclip_in(png, u"image/png"_s);
        // The QTRY macros contain a plain return, which does not compile in a function that
        // returns a pointer; the lambda gives them a void function. A timeout leaves only the
        // lambda, with the failure recorded.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 20000); }();
        const Record row = items().first();
        if (row.value(record::CONTENT_TYPE).toString() != u"image"_s)
            return nullptr;
        // Remembers the editors that are open already. The new one is then found as the window
        // missing from this list, so the order of open_editors() does not matter.
        const QList<QWidget*> open = ImageEditorLauncher::open_editors();
        launcher_->open_image_editor_deferred(row.value(record::CONTENT_BLOB).toByteArray());
        // The launcher opens the editor later, from the event loop, so its window has to be waited
        // for.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(ImageEditorLauncher::open_editors().size(), open.size() + 1, 20000); }();
        ImageEditorWindow* window = nullptr;
        for (QWidget* editor : ImageEditorLauncher::open_editors()) {
            if (!open.contains(editor))
                window = qobject_cast<ImageEditorWindow*>(editor);
        }
        // A window that is not exposed in time gives only a warning and is still returned. Callers
        // check for nullptr, which means no image row or no editor window.
        if (window && !QTest::qWaitForWindowExposed(window))
            qWarning("editor not exposed");
        return window;
    }

private Q_SLOTS:
    void initTestCase() {
        // xclip talks to the X server's selection. Under another platform plugin, such as
        // offscreen, Qt's clipboard would not be that selection and no copy would arrive.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // As the program's start allows: images up to capture's pixel limit decode.
        QImageReader::setAllocationLimit(int(MAX_IMAGE_PIXELS * 4 / (1024 * 1024) + 1));
        env_ = std::make_unique<TestEnvironment>();
        i18n::init(paths::locale_dir(), u"en"_s);
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"none.json"_s));
        db_ = std::make_unique<Database>(env_->path(u"data.db"_s), *settings_, system_clock());
        db_->init_db();
        clipboard_ = create_clipboard_access();
        foreground_ = create_foreground_window();
        detector_ = std::make_unique<SourceAppDetector>(*foreground_);
        guard_ = std::make_unique<SelfCopyGuard>();
        session_ = create_session_events();
        // The callback for new records does nothing; the tests find new rows by polling the
        // database.
        monitor_ = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{*db_, *clipboard_, *guard_, *detector_, *settings_, system_clock()},
            [](const Record&) {});
        monitor_->start();
        bridge_ = std::make_unique<WindowsEventBridge>(*clipboard_, *session_);
        // Connected before the bridge starts at the end of this block, so a change reported right
        // after the start already reaches the monitor. The result of start() then tells the
        // monitor whether native events can be counted on.
        connect(bridge_.get(), &WindowsEventBridge::clipboard_changed, this,
                [this] { monitor_->notify_clipboard_changed(); });
        monitor_->set_native_events_active(bridge_->start());
        shares_ = std::make_unique<WindowsShareService>(share_sheet());
        launcher_ = std::make_unique<ImageEditorLauncher>(*settings_, *clipboard_, *shares_, app_paths());
    }
    // QtTest calls this after every test function and every data row, failed ones included, so an
    // editor left open does not reach the next one.
    void cleanup() {
        for (QWidget* editor : ImageEditorLauncher::open_editors())
            delete editor;
    }
    void cleanupTestCase() {
        launcher_->shutdown();
        // The bridge goes before the monitor: the connected lambda dereferences monitor_, and a
        // clipboard change arriving in between would use a null pointer.
        bridge_.reset();
        monitor_.reset();
    }

    void copiedEditBecomesANewRow() {
        ImageEditorWindow* window = capture_and_edit(test::pngOf(pattern_image(400, 300)));
        QVERIFY(window);
        const Record original = items().first();
        Canvas* canvas = canvas_of(window);
        // The drags below are given in image pixels, which match mouse distances only at a zoom of
        // 1.
        QCOMPARE(canvas->zoom(), 1.0);

        // No tool is chosen first, so this also shows that a new editor starts with crop. Both
        // ends count: 20 to 339 is 320 columns, 10 to 249 is 240 rows.
        drag(canvas, QPoint(20, 10), QPoint(339, 249));  // crop to 320 x 240
        QCOMPARE(window->image().size(), QSize(320, 240));
        control<QToolButton>(window, "tool_arrow")->click();
        drag(canvas, QPoint(30, 220), QPoint(140, 150));
        trigger(window, "tool_pixelate");
        drag(canvas, QPoint(180, 24), QPoint(299, 119));
        // The same area as the drag, in pixels of the cropped image: 180 to 299 is 120 wide, 24 to
        // 119 is 96 high. Both are multiples of 12, so 10 x 8 whole blocks are compared.
        const QRect pixelated(180, 24, 120, 96);
        QVERIFY(uniform_blocks(window->image(), pixelated, 12));

        const qint64 before = rows();
        control<QPushButton>(window, "imageEditorCopy")->click();
        auto* flash = window->findChild<QLabel*>(u"imageEditorFlash"_s);
        QVERIFY(flash && flash->text() == editor_text(u"notifications.image_copied"_s));
        // The new row arrives the long way round, from the editor to the X clipboard and from
        // there through the monitor into the database, so it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 20000);
        const Record copied = items().first();
        QCOMPARE(copied.value(record::CONTENT_TYPE).toString(), u"image"_s);
        const QImage stored = decoded(copied.value(record::CONTENT_BLOB).toByteArray()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(stored.size(), QSize(320, 240));
        QVERIFY(uniform_blocks(stored, pixelated, 12));
        // Not one pixel may differ, so the way through clipboard and database has to be lossless.
        // The conversion to ARGB32 above gives the stored picture an alpha channel format fit for
        // comparing.
        QCOMPARE(differing_pixels(stored, window->image()), 0);
        // The row the editor came from is as it was.
        const std::optional<Record> source = db_->get_item(original.value(record::ID).toLongLong());
        QVERIFY(source);
        QCOMPARE(source->value(record::CONTENT_BLOB).toByteArray(), original.value(record::CONTENT_BLOB).toByteArray());
        // Counted again at the end, so a second row for the same copy, arriving since the wait
        // ended, would show.
        QCOMPARE(rows(), before + 1);
    }

    void saveAsWritesEveryOfferedFormat_data() {
        QTest::addColumn<QString>("name");
        // The name QImageReader gives the format found in the file, which need not equal the
        // suffix: edit.jpg reads back as "jpeg".
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << u"edit.png"_s << QByteArray("png");
        QTest::newRow("jpeg") << u"edit.jpg"_s << QByteArray("jpeg");
        QTest::newRow("bmp") << u"edit.bmp"_s << QByteArray("bmp");
        QTest::newRow("webp") << u"edit.webp"_s << QByteArray("webp");
        QTest::newRow("tiff") << u"edit.tiff"_s << QByteArray("tiff");
    }
    void saveAsWritesEveryOfferedFormat() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QImage picture = pattern_image(240, 160).convertToFormat(QImage::Format_ARGB32);
        // One pixel tells the rows' pictures apart, so capture stores each as a new row.
        picture.setPixelColor(239, 159, QColor(qHash(name) % 256, 0, 0));
        // Makes the top-left 60 x 40 pixels transparent. The crop below starts at (0, 0), so the
        // pixel (5, 5) probed in the saved file lies in this block.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x)
                picture.setPixelColor(x, y, Qt::transparent);
        }
        ImageEditorWindow* window = capture_and_edit(test::pngOf(picture));
        QVERIFY(window);
        drag(canvas_of(window), QPoint(0, 0), QPoint(199, 119));  // the edited size: 200 x 120
        const QString path = env_->path(u"saved/"_s + name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        answer_save_dialog(editor_text(u"image_editor.save_as"_s), path);
        control<QPushButton>(window, "imageEditorSave")->click();
        // The message is checked as a whole: two leading spaces, the saved text with the path,
        // then the undo count. That count is 1 because the crop is the only edit.
        QCOMPARE(status_of(window), u"  "_s + editor_text(u"image_editor.status.saved"_s, {{u"path"_s, path_run(path)}}) +
                                        editor_text(u"image_editor.status.undo_remaining"_s, {{u"count"_s, 1}}));
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(200, 120));
        const QColor corner = image.pixelColor(5, 5);
        // JPEG has no alpha, so the transparent corner has to be white, with a margin of 10 per
        // channel for its lossy coding. The corner of a BMP is left unchecked; the other formats
        // must keep it fully transparent.
        if (format == "jpeg")
            QVERIFY2(corner.red() > 245 && corner.green() > 245 && corner.blue() > 245, qPrintable(corner.name()));
        else if (format != "bmp")
            QCOMPARE(corner.alpha(), 0);
    }

    void refusedSaveKeepsTheFile() {
        const QString path = env_->path(u"saved/wide.webp"_s);
        writeFile(path, "an earlier picture, byte for byte");
        // One pixel wider than WebP's limit of 16383. PNG has no such limit, so the picture can
        // still be copied, captured and opened.
        QImage wide(16384, 8, QImage::Format_ARGB32);
        wide.fill(QColor(40, 90, 200));
        ImageEditorWindow* window = capture_and_edit(test::pngOf(wide));
        QVERIFY(window);
        const QString title = editor_text(u"image_editor.save_as"_s);
        // Three answers are armed before the one click that needs them: the file name, the
        // question about replacing, and the failure message. The first two dialogs share a title,
        // so their predicates tell them apart by type.
        answer_save_dialog(title, path);
        // The dialog asks before replacing the file.
        answer_dialog_when([title](QDialog* dialog) { return qobject_cast<QMessageBox*>(dialog) && dialog->windowTitle() == title; },
                           [](QDialog* dialog) { static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click(); });
        QStringList texts;
        answer_message_titled(editor_text(u"image_editor.save_failed_title"_s), &texts);
        control<QPushButton>(window, "imageEditorSave")->click();
        QVERIFY(texts.contains(editor_text(u"image_editor.save_failed_body"_s, {{u"path"_s, path_run(path)}})));
        QCOMPARE(readFile(path), QByteArray("an earlier picture, byte for byte"));
    }

    // This system has no share sheet: Share is disabled and says so, and nothing is prepared.
    void shareIsDisabledAndPreparesNothing() {
        ImageEditorWindow* window = capture_and_edit(test::pngOf(pattern_image(300, 200)));
        QVERIFY(window);
        auto* share = control<QPushButton>(window, "imageEditorShare");
        QVERIFY(!share->isEnabled());
        QCOMPARE(share->toolTip(), editor_text(u"item_card.messages.share_requires_install"_s));
        // A disabled button ignores click(), so neither the status nor the folder list may change.
        share->click();
        QVERIFY(status_of(window) != u"  "_s + editor_text(u"image_editor.status.share_preparing"_s));
        QVERIFY(share_folders().isEmpty());
    }

    void largeImageOpensAndUndecodableBytesOpenNothing() {
        // At 4 bytes a pixel this picture takes 144,000,000 bytes, about 137 MiB. That is more
        // than the 128 MB Qt 6 allows by default, so it decodes only because initTestCase raised
        // the limit.
        QImage big(6000, 6000, QImage::Format_RGB32);
        for (int y = 0; y < 6000; ++y) {
            auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
            for (int x = 0; x < 6000; ++x)
                line[x] = qRgb(x % 256, y % 256, (x / 64 + y / 64) % 2 ? 200 : 40);
        }
        ImageEditorWindow* window = capture_and_edit(test::pngOf(big));
        QVERIFY(window);
        QCOMPARE(window->image().size(), QSize(6000, 6000));
        // Closed here and not left to cleanup(), because the last check of this test wants no
        // editor open at all.
        delete window;

        // Announces the critical message and demands it: the test fails if it does not come. Only
        // its first line is fixed; the text after the line break may vary.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"^Image editor failed\\.\\n"_s));
        launcher_->open_image_editor_deferred("\x89PNG but nothing after it");
        // Opening is deferred, so an empty list right after the call would prove nothing. The
        // second gives an editor time to appear.
        QTest::qWait(1000);
        QVERIFY(ImageEditorLauncher::open_editors().isEmpty());
    }
};

}  // namespace test_editor_round_trip

QUARLO_TEST_MAIN(test_editor_round_trip::TestEditorRoundTrip)
#include "test_editor_round_trip.moc"
