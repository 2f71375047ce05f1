// How the edited image leaves the editor window: Copy writes the flattened image to the
// entry's clipboard in every form capture reads and retries once when the clipboard does not
// report it; Save As through the file dialog; Share prepares a PNG on the share worker, and no
// prepared folder outlives its preparation (refused share, closed window, shutdown).

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "canvas_test_support.h"
#include "editor_window_support.h"
#include "support/editor_fixture.h"
#include "support/offscreen_screens.h"
#include "support/test_environment.h"
#include "ui/kit/file_picker_dialog.h"
#include "utils/bidi_text.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_output {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A clipboard that takes every write and never reports an image, as one whose owner lost
// the content at once.
class ForgetfulClipboard : public FakeClipboard {
public:
    // Only the report is overridden. Writes still reach FakeClipboard, so writes() and content()
    // show what the editor tried to put there.
    bool has_image() const override { return false; }
};

// Bytes that can't be decoded give a null image, whose size then fails the callers' comparison
// with the expected one.
QImage decoded(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read();
}

// Keeps the names that contain the share prefix, so other entries in the temporary root don't
// disturb the counts.
QStringList share_folders(const EditorFixture& fixture) {
    return fixture.temp_entries().filter(ImageShareExecutor::FOLDER_PREFIX);
}

}  // namespace

class TestEditorOutput : public QObject {
    Q_OBJECT

private:
    // Declared before the fixture, whose roots lie under this environment's path, so that on
    // destruction the fixture goes first.
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<EditorFixture> fixture_;

    // The caller owns the window, so deletion on close is switched off: otherwise close() would
    // delete an object the unique_ptr still holds. QVERIFY can't be used in a function that
    // returns a value, hence the plain warning when the window isn't exposed.
    std::unique_ptr<ImageEditorWindow> open(const QImage& image, ImageEditorServices services) {
        auto window = std::make_unique<ImageEditorWindow>(image, services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1200, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }
    std::unique_ptr<ImageEditorWindow> open(const QImage& image) {
        return open(image, fixture_->services());
    }

    // Places "Hi" as a live text item through the text tool.
    static void place_live_text(ImageEditorWindow* window) {
        // The answer is set up before the canvas is clicked, because that click is what asks for
        // the text. The single undo step then shows that the item has been placed.
        control<QToolButton>(window, "tool_text")->click();
        answer_next_text(u"Hi"_s);
        QTest::mouseClick(canvas_of(window), Qt::LeftButton, {}, QPoint(20, 30));
        QTRY_COMPARE(canvas_of(window)->undo_steps(), 1);
    }

    // Runs a preparation of the executor to its end: every one queued before it is done too.
    void drain_share_worker() {
        // The tiny image makes a cheap last job. submit() returns null once the executor is shut
        // down, so the pointer is checked before the wait.
        const std::shared_ptr<ImageShareExecutor::Job> marker =
            fixture_->executor.submit(solid_image(2, 2, Qt::red));
        QVERIFY(marker);
        QTRY_VERIFY(marker->finished());
    }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Each test gets fresh roots and a fresh clipboard, sheet and executor, so write counts and
    // folder counts start from zero. The environment comes first because the fixture is built on
    // its path.
    void init() {
        env_ = std::make_unique<TestEnvironment>();
        fixture_ = std::make_unique<EditorFixture>(env_->path(u"roots"_s));
    }
    void cleanup() { fixture_.reset(); }

    void copyWritesTheFlattenedImageInEveryForm() {
        auto window = open(pattern_image(120, 80));
        place_live_text(window.get());
        // Converted so that both sides of the later comparison with the decoded PNG are in a plain
        // ARGB format.
        const QImage expected = canvas_of(window.get())->flattened_image().convertToFormat(QImage::Format_ARGB32);
        // Proves that the text changed pixels. Without this, a copy that left the text out could
        // pass the comparison below.
        QVERIFY(differing_pixels(expected, window->image()) > 0);

        // The text dialog has closed: the editor is the active window again.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
        // One write only: this clipboard reports the image, so the retry isn't used.
        QCOMPARE(fixture_->clipboard.writes(), 1);
        const FakeClipboard::Content content = fixture_->clipboard.content();
        // The PNG has to match pixel for pixel, while the bitmap is checked only for being
        // decodable at the right size.
        QCOMPARE(differing_pixels(decoded(content.value(u"image/png"_s), "PNG"), expected), 0);
        QCOMPARE(decoded(content.value(u"image/bmp"_s), "BMP").size(), QSize(120, 80));
        QCOMPARE(status_of(window.get()), u"  "_s + editor_text(u"notifications.image_copied"_s) +
                                              editor_text(u"image_editor.status.undo_remaining"_s, {{u"count"_s, 1}}));
        auto* flash = window->findChild<QLabel*>(u"imageEditorFlash"_s);
        QVERIFY(flash && flash->isVisible());
        QCOMPARE(flash->text(), editor_text(u"notifications.image_copied"_s));
        // The tolerance of one pixel covers integer rounding when the label's or window's width is
        // halved.
        QVERIFY(flash->y() == 60 && qAbs(flash->geometry().center().x() - window->width() / 2) <= 1);
        // Waits until the label is no longer a child of the window, which is stricter than waiting
        // for it to be hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QLabel*>(u"imageEditorFlash"_s), 3000);

        // The text item stays live, and the item's own image is untouched.
        QCOMPARE(canvas_of(window.get())->undo_steps(), 1);
        QCOMPARE(differing_pixels(window->image(), pattern_image(120, 80)), 0);
    }

    void copyRetriesOnceThenReportsFailure() {
        ForgetfulClipboard clipboard;
        // The local clipboard replaces the fixture's and is declared before the window, so it
        // outlives the window that uses it.
        auto window = open(pattern_image(30, 20), {clipboard, fixture_->share_service, fixture_->executor});
        // Has to be registered before the click. It also makes the warning compulsory, since
        // QtTest fails a test whose expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Image editor copy failed: clipboard did not report image data.");
        control<QPushButton>(window.get(), "imageEditorCopy")->click();
        QCOMPARE(clipboard.writes(), 2);
        // The retry is the plain image with the bitmap form capture reads.
        const FakeClipboard::Content content = clipboard.content();
        QCOMPARE(decoded(content.value(u"image/png"_s), "PNG").size(), QSize(30, 20));
        QCOMPARE(decoded(content.value(u"image/bmp"_s), "BMP").size(), QSize(30, 20));
        // Nothing was edited, so the status carries no undo count after the message, unlike in the
        // successful copy above.
        QCOMPARE(status_of(window.get()), u"  "_s + editor_text(u"image_editor.copy_failed"_s));
        QVERIFY(!window->findChild<QLabel*>(u"imageEditorFlash"_s));
    }

    // The file dialog's answers: the name typed and the filter chosen.
    void saveAsThroughTheDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("no suffix, PNG filter") << u"shot"_s << u"PNG Image (*.png)"_s << u"shot.png"_s
                                               << QByteArray("png");
        QTest::newRow("no suffix, JPEG filter") << u"shot"_s << u"JPEG Image (*.jpg *.jpeg)"_s << u"shot.jpg"_s
                                                << QByteArray("jpeg");
        // The typed suffix is kept with its capitals and decides the format: "shot.TIF" is written
        // as TIFF although the PNG filter is chosen.
        QTest::newRow("capital suffix wins over the filter")
            << u"shot.TIF"_s << u"PNG Image (*.png)"_s << u"shot.TIF"_s << QByteArray("tiff");
    }
    void saveAsThroughTheDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        const QString folder = env_->path(u"saved"_s);
        QVERIFY(QDir().mkpath(folder));
        auto window = open(transparent_image(64, 48));
        // Set up before the shortcut is sent, because the dialog has to be answered while
        // keyClick() is still running. The file is read right after that call, with no further
        // wait.
        answer_dialog<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), editor_text(u"image_editor.save_as"_s));
            QCOMPARE(dialog->selectedNameFilter(), u"PNG Image (*.png)"_s);
            QCOMPARE(dialog->nameFilters().size(), 5);
            dialog->setDirectory(folder);
            dialog->selectNameFilter(filter);
            dialog->selectFile(typed);
            // QFileDialog declares accept() protected, so the call goes through QDialog, where it
            // is public. Being virtual, it still runs the file dialog's own handling of the name
            // and suffix.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        const QString path = QDir(folder).filePath(written);
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(64, 48));
        // JPEG has no alpha channel, so the transparent corner comes back opaque there, while PNG
        // and TIFF keep it at 0.
        QCOMPARE(image.pixelColor(0, 0).alpha(), format == "jpeg" ? 255 : 0);
        QCOMPARE(status_of(window.get()),
                 u"  "_s + editor_text(u"image_editor.status.saved"_s, {{u"path"_s, path_run(path)}}));
    }

    void refusedSaveShowsTheMessageAndKeepsTheFile() {
        const QString path = env_->path(u"saved/wide.webp"_s);
        writeFile(path, "the earlier file");
        // WebP allows at most 16383 pixels a side, so a width of 16384 is one too many and the
        // encoding has to fail. The height of 2 keeps the image small.
        auto window = open(solid_image(16384, 2, Qt::blue));
        answer_dialog<QFileDialog>([path](QFileDialog* dialog) {
            QVERIFY(qobject_cast<FilePickerDialog*>(dialog));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        // The dialog asks before replacing the file.
        answer_dialog_when([](QDialog* dialog) { return qobject_cast<QMessageBox*>(dialog) && dialog->windowTitle() == editor_text(u"image_editor.save_as"_s); },
                           [](QDialog* dialog) { static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click(); });
        // The click below leads through three dialogs: the file dialog, the question about
        // replacing the file and the failure message. The answers to all of them are in place
        // before it, and the last one collects its texts here.
        QStringList texts;
        answer_message_titled(editor_text(u"image_editor.save_failed_title"_s), &texts);
        control<QPushButton>(window.get(), "imageEditorSave")->click();
        QVERIFY(texts.contains(editor_text(u"image_editor.save_failed_body"_s, {{u"path"_s, path_run(path)}})));
        // The user agreed to the replacement, yet the old bytes must still be there: a failed
        // encoding may not truncate or remove the file.
        QCOMPARE(readFile(path), QByteArray("the earlier file"));
    }

    // What the share sheet answers, and what the user and the temporary root then see.
    void share_data() {
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("show_error");
        QTest::addColumn<QString>("status_key");
        QTest::addColumn<int>("folders_left");
        QTest::newRow("sheet refused") << true << u"share_unavailable"_s << u"image_editor.status.share_failed"_s
                                       << 0;
        QTest::newRow("sheet shown: the service owns the folder")
            << true << QString() << u"image_editor.status.share_opened"_s << 1;
    }
    void share() {
        QFETCH(bool, identity);
        QFETCH(QString, show_error);
        QFETCH(QString, status_key);
        QFETCH(int, folders_left);
        fixture_->sheet.set_package_identity(identity);
        // An empty column leaves the fake sheet's result as it is, which is the case where the
        // sheet is shown.
        if (!show_error.isEmpty())
            fixture_->sheet.set_show_result(ShareResult::failed(show_error));
        auto window = open(pattern_image(50, 40));
        auto* button = control<QPushButton>(window.get(), "imageEditorShare");
        button->click();
        // A second press while the preparation runs starts nothing.
        QVERIFY(!button->isEnabled());
        // click() on a disabled button does nothing, so this can't queue a second job. The count
        // of one shown sheet further down confirms it.
        button->click();
        QCOMPARE(status_of(window.get()), u"  "_s + editor_text(u"image_editor.status.share_preparing"_s));
        // The button coming back marks the end of the preparation, so the status and the folders
        // are looked at only after this.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(status_of(window.get()), u"  "_s + editor_text(status_key));
        QCOMPARE(share_folders(*fixture_).size(), folders_left);
        // The refused row ends here, as it has no folder or file left to inspect.
        if (folders_left == 0)
            return;
        QCOMPARE(fixture_->sheet.shown().size(), 1);
        const QString file = fixture_->sheet.shown().first().payload.payload.file_path;
        QCOMPARE(QFileInfo(file).fileName(), u"Quarlo Clipboard Image.png"_s);
        // Ties the path handed to the sheet to the one folder found on disk: the file lies
        // directly in it, under the private temporary root.
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(fixture_->paths.private_temp_root()).filePath(share_folders(*fixture_).first()));
        QCOMPARE(differing_pixels(QImage(file), pattern_image(50, 40)), 0);
    }

    // Without a share sheet Share is disabled, says why, and prepares nothing.
    void withoutAShareSheetShareIsDisabled() {
        // Set before the window opens, since the button is expected to be disabled from the start.
        fixture_->sheet.set_package_identity(false);
        auto window = open(pattern_image(50, 40));
        auto* button = control<QPushButton>(window.get(), "imageEditorShare");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), editor_text(u"item_card.messages.share_requires_install"_s));
        button->click();
        QVERIFY(status_of(window.get()) != u"  "_s + editor_text(u"image_editor.status.share_preparing"_s));
        // Had the click queued a job despite the disabled button, it would be done by now, so the
        // empty folder list below isn't just a matter of looking too early.
        drain_share_worker();
        QVERIFY(share_folders(*fixture_).isEmpty());
        QVERIFY(fixture_->sheet.shown().isEmpty());
    }

    void closingDuringAPreparationLeavesNoFolder() {
        // Three million pixels give the worker enough to do that the window is likely to close
        // while the job is still in progress.
        auto window = open(pattern_image(2000, 1500));
        control<QPushButton>(window.get(), "imageEditorShare")->click();
        window->close();
        // Closing alone keeps the object alive, as open() turned deletion on close off. The reset
        // destroys it before the worker is waited for.
        window.reset();
        drain_share_worker();
        // Polls instead of checking once, so that a folder removed slightly after the marker job
        // finishes is still accepted.
        QTRY_VERIFY(share_folders(*fixture_).isEmpty());
        QVERIFY(fixture_->sheet.shown().isEmpty());
    }

    void shutdownDropsRunningAndQueuedPreparations() {
        // The large image goes first to keep the worker busy, so that the small one has to wait
        // behind it. Holding both jobs lets their state be read after the shutdown.
        const std::shared_ptr<ImageShareExecutor::Job> running = fixture_->executor.submit(pattern_image(2000, 1500));
        const std::shared_ptr<ImageShareExecutor::Job> queued = fixture_->executor.submit(pattern_image(10, 10));
        QVERIFY(running && queued);
        fixture_->executor.shutdown();
        // Checked without waiting: when shutdown() returns, both jobs must already count as
        // finished, and neither may carry a payload.
        QVERIFY(running->finished() && queued->finished());
        QVERIFY(!running->payload() && !queued->payload());
        QVERIFY(share_folders(*fixture_).isEmpty());
        // A submission after the shutdown is turned down with a null pointer instead of a job that
        // would never finish.
        QVERIFY(!fixture_->executor.submit(pattern_image(10, 10)));
    }

    void preparationFailures_data() {
        QTest::addColumn<bool>("null_image");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing to encode") << true << u"image_encode_failed"_s;
        QTest::newRow("no temporary root") << false << u"no private temporary folder"_s;
    }
    void preparationFailures() {
        QFETCH(bool, null_image);
        QFETCH(QString, error);
        // Each row breaks one condition only: a null image with a valid root, or a valid 4 x 4
        // image with an empty root. The message can then be traced to that condition.
        const QString root = null_image ? fixture_->paths.private_temp_root() : QString();
        try {
            ImageShareExecutor::prepare_editor_share(null_image ? QImage() : pattern_image(4, 4), root);
            // Reached only if nothing was thrown, so a preparation that succeeds counts as a
            // failure of the test.
            QFAIL("prepared");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QVERIFY(share_folders(*fixture_).isEmpty());
    }
};

int suite_main(int argc, char** argv) {
    // Built before the application so that the screen layout is in place when the platform plugin
    // starts. Its 1920 x 1040 area has room for the 1200 x 800 windows. The test object comes last
    // and is destroyed first, while the QApplication that its widgets depend on still exists.
    OffscreenScreens screens({QRect(0, 0, 1920, 1040)});
    QApplication app(argc, argv);
    TestEditorOutput test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_editor_output

QUARLO_TEST_RUN(test_editor_output::suite_main)

#include "test_editor_output.moc"
