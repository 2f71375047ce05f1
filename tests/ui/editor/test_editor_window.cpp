// The editor window around its canvas: what it loads and how large it opens, how the toolbars
// follow the window's width, tool selection (the current tool's button stays on), the option
// controls reaching the canvas, undo and redo with the status text, zoom (every choice of the
// zoom box acts; steps; fit; the centre of the view stays put), pan, and the transforms.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "canvas_test_support.h"
#include "editor_window_support.h"
#include "support/editor_fixture.h"
#include "support/offscreen_screens.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_window {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QString txt(const QString& key, const QVariantMap& values = {}) {
    return editor_text(key, values);
}

// The zoom box's entry showing `text`, chosen as the user does.
void choose_zoom(QWidget* window, const QString& text) {
    // Returns when `text` is not an entry: QVERIFY2 marks the test failed but leaves only this
    // helper, so the calling test still runs its next line.
    auto* box = control<NoWheelComboBox>(window, "imageEditorZoom");
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Qt sends `activated` only for a choice made by the user, and `setCurrentIndex` sends no
    // change signal when the index is already current. The signal is therefore emitted by hand,
    // which makes picking the entry already shown count as a choice too.
    Q_EMIT box->activated(index);
}

// Call this only from a `_data` slot, since the column and rows go into the table of the test
// being prepared. The column name has to match the variable that the test fetches.
void add_direction_rows() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// Gives the image position, in image pixels, under the middle of the viewport. The centre is
// mapped into the canvas and divided by the zoom: canvas point (600, 400) at zoom 2 is image point
// (300, 200). The conversion to QPointF comes before the division because dividing a QPoint would
// round to whole pixels.
QPointF image_point_at_view_centre(QWidget* window) {
    QWidget* viewport = view_of(window)->viewport();
    Canvas* canvas = canvas_of(window);
    return QPointF(canvas->mapFrom(viewport, viewport->rect().center())) / canvas->zoom();
}

}  // namespace

// Qt Test calls the private slots in their declared order and feeds each one the rows of the slot
// with the same name plus `_data`. The class carries Q_OBJECT in a source file, so the generated
// .moc file has to be included after it, at the end.
class TestEditorWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<EditorFixture> fixture_;

    // Built and shown; deleted by the test's end.
    std::unique_ptr<ImageEditorWindow> open(const QImage& image, QSize size = QSize(1200, 800)) {
        auto window = std::make_unique<ImageEditorWindow>(image, fixture_->services());
        // The unique_ptr owns the window. If closing also deleted it, the pointer would delete it
        // a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(size);
        window->show();
        // A window that is not exposed in time gives only a warning; the test goes on and fails
        // later if it really depends on the window being shown.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }

    // Picks a tool as the window offers it. A tool with a QToolButton of its own is clicked, and
    // any other goes through `trigger` under the same `tool_` name. `name` is kept in a variable
    // because `constData()` points into it.
    void select(QWidget* window, const QString& tool) {
        const QByteArray name = (u"tool_"_s + tool).toLatin1();
        if (auto* button = window->findChild<QToolButton*>(QString::fromLatin1(name)))
            button->click();
        else
            trigger(window, name.constData());
    }

private Q_SLOTS:
    // Runs once before all tests and loads the English texts.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Runs before every test, and before every data row of a test, so each starts with a new
    // environment and new services and no row sees what an earlier one left behind.
    void init() {
        env_ = std::make_unique<TestEnvironment>();
        fixture_ = std::make_unique<EditorFixture>(env_->path(u"roots"_s));
    }

    void loadsEverySource_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("image") << u"image"_s << true;
        QTest::newRow("pixmap") << u"pixmap"_s << true;
        QTest::newRow("PNG bytes") << u"bytes"_s << true;
        QTest::newRow("PNG file") << u"file"_s << true;
        QTest::newRow("bare bitmap file: no fallback for files") << u"dib file"_s << false;
        QTest::newRow("missing file") << u"missing"_s << false;
        QTest::newRow("empty image") << u"empty"_s << false;
    }
    void loadsEverySource() {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        // The sides differ, so swapped width and height would show in the size check, and the
        // pixel read later, (4, 2), is the last one of the last row.
        QImage picture(5, 3, QImage::Format_ARGB32);
        picture.fill(QColor(250, 100, 10));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        writeFile(env_->path(u"a.png"_s), test::pngOf(picture));
        // The first 14 bytes of a BMP are its file header. Dropping them leaves the bare bitmap,
        // the info header followed by the pixels, which has no signature to recognise the format
        // by.
        writeFile(env_->path(u"a.bin"_s), bmp.mid(14));
        // One source variable takes a picture, a pixmap, encoded bytes or a path, and the type
        // assigned decides how the window loads it. A kind not named in the chain ends in the last
        // branch, so a misspelt row would test the empty image.
        ImageSource source;
        if (kind == u"image"_s)
            source = picture;
        else if (kind == u"pixmap"_s)
            source = QPixmap::fromImage(picture);
        else if (kind == u"bytes"_s)
            source = test::pngOf(picture);
        else if (kind == u"file"_s)
            source = env_->path(u"a.png"_s);
        else if (kind == u"dib file"_s)
            source = env_->path(u"a.bin"_s);
        else if (kind == u"missing"_s)
            source = env_->path(u"none.png"_s);
        else
            source = QImage();
        // The constructor reports a failed load by throwing, so both outcomes are checked. If a
        // row that must fail opens instead, `QVERIFY(opens)` catches it; if a row that must open
        // throws, the check in the handler fails and shows the exception's text.
        try {
            ImageEditorWindow window(source, fixture_->services());
            QVERIFY(opens);
            QCOMPARE(window.image().size(), QSize(5, 3));
            QCOMPARE(window.image().pixelColor(4, 2), QColor(250, 100, 10));
            QCOMPARE(status_of(&window), u"  "_s + txt(u"image_editor.status.ready"_s, {{u"width"_s, 5}, {u"height"_s, 3}}));
        } catch (const std::runtime_error& e) {
            QVERIFY2(!opens, e.what());
            QCOMPARE(QByteArray(e.what()), QByteArray(ImageEditorWindow::LOAD_FAILED));
        }
    }

    // The screen is 1920 x 1040 available.
    void firstSize_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("window");
        // 85 % of 1920 is 1632 and 85 % of 1040 is 884; the 3000 x 2000 image would need more than
        // either.
        QTest::newRow("large image: 85 % of the screen") << QSize(3000, 2000) << QSize(1632, 884);
        QTest::newRow("small image: the minimum") << QSize(100, 80) << QSize(820, 620);
        // The window is 24 px wider and 120 px higher than the image: 1000 + 24 = 1024 and 600 +
        // 120 = 720. Both lie between the minimum and the 85 % limit, so neither bound takes
        // effect.
        QTest::newRow("medium image: room for the bars") << QSize(1000, 600) << QSize(1024, 720);
    }
    void firstSize() {
        QFETCH(QSize, image);
        QFETCH(QSize, window);
        // The window is neither shown nor resized here, so the size compared is the one its
        // constructor chose.
        ImageEditorWindow editor(solid_image(image.width(), image.height(), Qt::gray), fixture_->services());
        QCOMPARE(editor.size(), window);
        QCOMPARE(editor.minimumSize(), QSize(820, 620));
    }

    // There are two thresholds, each tested on both sides: icons appear from 1040 px, and the wide
    // layout begins at 1800 px. From 1040 to 1799 the tool buttons have icons while the rest of
    // the toolbar is still compact.
    void densityFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("icons");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1000") << 1000 << false << false;
        QTest::newRow("1039") << 1039 << false << false;
        QTest::newRow("1040") << 1040 << true << false;
        QTest::newRow("1500") << 1500 << true << false;
        QTest::newRow("1799") << 1799 << true << false;
        QTest::newRow("1800") << 1800 << true << true;
    }
    void densityFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(bool, icons);
        QFETCH(bool, wide);
        // From the other end, so that every row crosses its thresholds.
        auto window = open(solid_image(400, 300, Qt::gray), QSize(wide ? 1000 : 1800, 700));
        // The brush options belong to the brush. With the crop tool they would be hidden, and the
        // labels inside them would count as invisible at every width.
        select(window.get(), u"brush"_s);
        window->resize(width, 700);
        QTRY_COMPARE(window->width(), width);
        // The toolbars lay out again on the next turn of the event loop.
        QTest::qWait(50);
        for (const char* name : {"tool_crop", "tool_text", "imageEditorShapes", "imageEditorPrivacy"}) {
            auto* button = control<QToolButton>(window.get(), name);
            QCOMPARE(button->toolButtonStyle(), icons ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
            // The tighter padding goes with the text-only style, so it depends on the 1040 px
            // threshold and not on `wide`.
            QCOMPARE(button->styleSheet().contains(u"padding: 4px 7px"_s), !icons);
        }
        for (const char* name : {"imageEditorUndo", "imageEditorRedo", "imageEditorTransform", "imageEditorZoom"})
            QCOMPARE(control(window.get(), name)->isVisible(), wide);
        // The More button takes the place of the controls hidden above, so exactly one of the two
        // is visible at any width.
        auto* more = control<QToolButton>(window.get(), "imageEditorMore");
        QCOMPARE(more->isVisible(), !wide);
        auto* color = control<QToolButton>(window.get(), "imageEditorColor");
        QVERIFY(color->isVisible());
        // The compact toolbar gives these two buttons fixed widths. In the wide one the colour
        // button also carries text, so only a lower bound is checked.
        if (!wide) {
            QCOMPARE(more->width(), 82);
            QCOMPARE(more->toolButtonStyle(), Qt::ToolButtonTextOnly);
            QCOMPARE(color->width(), 34);
            QCOMPARE(color->toolButtonStyle(), Qt::ToolButtonIconOnly);
        } else {
            QCOMPARE(color->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QVERIFY(color->width() > 34);
        }
        // The labels are counted because a loop over an empty list would pass without checking
        // anything.
        int labels = 0;
        for (QLabel* label : control(window.get(), "imageEditorBrushOptions")->findChildren<QLabel*>()) {
            QCOMPARE(label->isVisible(), wide);
            ++labels;
        }
        QCOMPARE(labels, 3);
        for (const char* name : {"imageEditorCopy", "imageEditorShare", "imageEditorSave", "imageEditorClose"}) {
            auto* button = control<QPushButton>(window.get(), name);
            QCOMPARE(button->minimumWidth(), wide ? 72 : 64);
            // The minimum alone does not show that the layout respects it, so the real width is
            // compared as well.
            QVERIFY(button->width() >= button->minimumWidth());
            QCOMPARE(button->styleSheet().contains(u"padding: 4px 8px"_s), !wide);
        }
    }

    void currentToolButtonStaysOn() {
        auto window = open(pattern_image(200, 120));
        auto* crop = control<QToolButton>(window.get(), "tool_crop");
        QVERIFY(crop->isChecked());
        const QString ready = status_of(window.get());
        // A plain checkable button would switch itself off when clicked again. Crop is already the
        // current tool, so its button has to stay on and the status must not change.
        crop->click();
        QVERIFY(crop->isChecked());
        QCOMPARE(status_of(window.get()), ready);
        // The canvas kept its tool: a drag crops.
        drag(canvas_of(window.get()), QPoint(10, 10), QPoint(109, 59));
        // Both ends of the drag belong to the crop: from 10 to 109 is 100 px and from 10 to 59 is
        // 50 px.
        QCOMPARE(window->image().size(), QSize(100, 50));

        auto* copy = control<QPushButton>(window.get(), "imageEditorCopy");
        // Leaves Copy looking pressed without clicking it, as `setDown` sends no signal. Choosing
        // another tool has to release it.
        copy->setDown(true);
        auto* arrow = control<QToolButton>(window.get(), "tool_arrow");
        arrow->click();
        QVERIFY(arrow->isChecked());
        QVERIFY(!crop->isChecked());
        QVERIFY(!copy->isDown());
        QVERIFY(status_of(window.get()).startsWith(
            u"  "_s + txt(u"image_editor.status.tool_selected"_s,
                         {{u"tool"_s, txt(u"image_editor.tools.arrow"_s)}, {u"hint"_s, txt(u"image_editor.hints.arrow"_s)}})));
        arrow->click();
        QVERIFY(arrow->isChecked());
    }

    // The entries of a group have no toolbar button of their own, so the group's button stands in
    // for them: it is checked and takes the entry's name. Going from ellipse to pixelate to text
    // shows that one choice unchecks the buttons of the other groups and the single tools.
    void groupEntriesNameTheirButton() {
        auto window = open(pattern_image(200, 120));
        auto* shapes = control<QToolButton>(window.get(), "imageEditorShapes");
        auto* privacy = control<QToolButton>(window.get(), "imageEditorPrivacy");
        QCOMPARE(shapes->text(), txt(u"image_editor.groups.shapes"_s));
        select(window.get(), u"ellipse"_s);
        QVERIFY(shapes->isChecked());
        QVERIFY(!control<QToolButton>(window.get(), "tool_crop")->isChecked());
        QCOMPARE(shapes->text(), txt(u"image_editor.tools.ellipse"_s));
        // The accessible name has to follow the text, or a screen reader would go on announcing
        // the earlier tool.
        QCOMPARE(shapes->accessibleName(), shapes->text());
        select(window.get(), u"pixelate"_s);
        QVERIFY(privacy->isChecked());
        QVERIFY(!shapes->isChecked());
        QCOMPARE(privacy->text(), txt(u"image_editor.tools.pixelate"_s));
        QCOMPARE(shapes->text(), txt(u"image_editor.tools.ellipse"_s));  // kept until another shape
        select(window.get(), u"text"_s);
        QVERIFY(!privacy->isChecked());
        QVERIFY(control<QToolButton>(window.get(), "tool_text")->isChecked());
    }

    // The three flags say which option controls a tool shows. Fill appears only for the two closed
    // shapes, and always together with the brush options; crop, the privacy tools and the eraser
    // show none.
    void toolOptions_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("brush");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("fill");
        QTest::newRow("crop") << u"crop"_s << false << false << false;
        QTest::newRow("arrow") << u"arrow"_s << true << false << false;
        QTest::newRow("brush") << u"brush"_s << true << false << false;
        QTest::newRow("text") << u"text"_s << false << true << false;
        QTest::newRow("rectangle") << u"rectangle"_s << true << false << true;
        QTest::newRow("ellipse") << u"ellipse"_s << true << false << true;
        QTest::newRow("line") << u"line"_s << true << false << false;
        QTest::newRow("highlight") << u"highlight"_s << true << false << false;
        QTest::newRow("blur") << u"blur"_s << false << false << false;
        QTest::newRow("pixelate") << u"pixelate"_s << false << false << false;
        QTest::newRow("eraser") << u"eraser"_s << false << false << false;
    }
    void toolOptions() {
        QFETCH(QString, tool);
        QFETCH(bool, brush);
        QFETCH(bool, text);
        QFETCH(bool, fill);
        auto window = open(pattern_image(200, 120));
        // Another tool is chosen first so that the row's own tool is a real change. Crop is
        // current when the window opens, so its row goes through arrow.
        select(window.get(), tool == u"crop"_s ? u"arrow"_s : u"crop"_s);
        select(window.get(), tool);
        QTRY_COMPARE(control(window.get(), "imageEditorBrushOptions")->isVisible(), brush);
        QTRY_COMPARE(control(window.get(), "imageEditorTextOptions")->isVisible(), text);
        QTRY_COMPARE(control(window.get(), "imageEditorFill")->isVisible(), fill);
    }

    // Size, opacity, colour and fill, as a drawn shape shows them.
    void optionsReachTheCanvas() {
        auto window = open(solid_image(200, 120, Qt::white));
        select(window.get(), u"rectangle"_s);
        // The options are set before the drag, since the test looks at the pixels of the shape
        // drawn afterwards.
        control<QSpinBox>(window.get(), "imageEditorBrushSize")->setValue(12);
        control<QSpinBox>(window.get(), "imageEditorOpacity")->setValue(50);
        control<QCheckBox>(window.get(), "imageEditorFill")->setChecked(true);
        trigger(window.get(), "color_blue");
        const QImage swatch = control<QToolButton>(window.get(), "imageEditorColor")->icon().pixmap(18, 18).toImage();
        QCOMPARE(swatch.pixelColor(9, 9).name(), u"#2d7dff"_s);
        // The corner of the swatch is transparent and its centre is blue, so the icon is a shape
        // that leaves its corners free and not a full square.
        QCOMPARE(swatch.pixelColor(0, 0).alpha(), 0);

        // The copy has its own pixels, so it keeps the blank picture for the comparison whatever
        // the drag does to the window's image.
        const QImage before = window->image().copy();
        drag(canvas_of(window.get()), QPoint(40, 30), QPoint(160, 90));
        // The smallest rectangle around the changed pixels. Its sides should be at 40 - 6 = 34 and
        // 160 + 6 = 166; one pixel either way allows for smoothed edges.
        const QRect painted = changed_region(before, window->image());
        // The 12 px pen reaches 6 px outside the dragged rectangle.
        QVERIFY2(qAbs(painted.left() - 34) <= 1 && qAbs(painted.right() - 166) <= 1, qPrintable(u"%1"_s.arg(painted.left())));
        // The pen half opaque, blue over white; the fill at the tool's lighter share of it.
        const auto near = [](QColor c, int r, int g, int b) {
            return qAbs(c.red() - r) <= 2 && qAbs(c.green() - g) <= 2 && qAbs(c.blue() - b) <= 2;
        };
        // Only the pen covers x = 36, between 34 and the rectangle's side at 40. #2d7dff is (45,
        // 125, 255), and half of it over white gives (150, 190, 255). Further in, the pen would
        // lie over the fill and the colour would be a mix of both.
        const QColor edge = window->image().pixelColor(36, 60);  // the pen's outer half
        QVERIFY2(near(edge, 150, 190, 255), qPrintable(edge.name()));
        // Far from the pen, so only the fill shows. The expected colour is blue at about 0.157
        // over white: 255 - 210 x 0.157 = 222 and 255 - 130 x 0.157 = 235. That is a little under
        // a third of the 50 % opacity.
        const QColor inside = window->image().pixelColor(100, 60);
        QVERIFY2(near(inside, 222, 235, 255), qPrintable(inside.name()));
    }

    void textOptions() {
        auto window = open(solid_image(400, 200, Qt::black));
        select(window.get(), u"text"_s);
        // The answer is prepared before the click, because the click is what asks for the text.
        answer_next_text(u"Hello"_s);
        QTest::mouseClick(canvas_of(window.get()), Qt::LeftButton, {}, QPoint(40, 100));
        QTRY_VERIFY(status_of(window.get()).contains(u"Hello"_s));
        auto* size = control<QSpinBox>(window.get(), "imageEditorTextSize");
        QCOMPARE(size->value(), 18);
        const QImage small = canvas_of(window.get())->flattened_image();
        // The text is still an item on the canvas and not part of `window->image()`. The
        // difference between that image and the flattened one is therefore the box around the
        // text.
        const QRect small_box = changed_region(window->image(), small);

        // The size box resizes the selected item at once.
        size->setValue(48);
        const QImage large = canvas_of(window.get())->flattened_image();
        // From 18 to 48 the size grows about 2.7 times, so more than double the height is sure to
        // be reached without depending on the exact shape of the font.
        QVERIFY(changed_region(window->image(), large).height() > small_box.height() * 2);

        // The canvas's own size change only shows in the box.
        window->_on_canvas_size_changed(30);
        QCOMPARE(size->value(), 30);
        QCOMPARE(differing_pixels(canvas_of(window.get())->flattened_image(), large), 0);

        // The colour button: the platform's dialog recolours the selected item.
        auto* color = control<QPushButton>(window.get(), "imageEditorTextColor");
        // The button shows the text colour as its background and picks black or white lettering to
        // stay readable: black on this yellow, white on the dark blue and black again on the light
        // grey below.
        QVERIFY(color->styleSheet().contains(u"#ffff00"_s) && color->styleSheet().contains(u"color: black"_s));
        // Prepared before the click, because the handler has to be waiting when the dialog opens.
        // A failed comparison inside it leaves only the lambda, so `accept()` is then not reached.
        answer_dialog<QColorDialog>([](QColorDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), editor_text(u"image_editor.pick_text_color"_s));
            QCOMPARE(dialog->currentColor(), QColor(0xFF, 0xFF, 0x00));
            dialog->setCurrentColor(QColor(0x10, 0x10, 0x80));
            dialog->accept();
        });
        color->click();
        QVERIFY(color->styleSheet().contains(u"#101080"_s) && color->styleSheet().contains(u"color: white"_s));
        const QImage blue = canvas_of(window.get())->flattened_image();
        // Smoothed edges blend the colour with the black background, so the search needs just one
        // pixel of the exact colour and stops at the first.
        bool found = false;
        for (int y = 0; y < blue.height() && !found; ++y) {
            for (int x = 0; x < blue.width() && !found; ++x)
                found = blue.pixelColor(x, y) == QColor(0x10, 0x10, 0x80);
        }
        QVERIFY(found);

        // Reports a colour as the canvas would; only the button's look is checked.
        window->_on_canvas_color_changed(QColor(0xEE, 0xEE, 0xEE));
        QVERIFY(color->styleSheet().contains(u"#eeeeee"_s) && color->styleSheet().contains(u"color: black"_s));
    }

    // Below 1800 px the toolbar is compact and hides Undo and Redo; whenever it turns wide
    // again they show the history's state, in the More menu too.
    void undoRedoKeepTheHistoryAcrossWidths_data() {
        QTest::addColumn<QString>("steps");  // c a crop, u undo
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        QTest::newRow("nothing done") << u""_s << false << false;
        QTest::newRow("one crop") << u"c"_s << true << false;
        QTest::newRow("crop undone") << u"cu"_s << false << true;
    }
    void undoRedoKeepTheHistoryAcrossWidths() {
        QFETCH(QString, steps);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        // Starts compact, so the crop and the undo happen while the two buttons are hidden and
        // cannot be seen to follow them.
        auto window = open(pattern_image(200, 120), QSize(1000, 700));
        for (const QChar step : steps) {
            if (step == u'c')
                drag(canvas_of(window.get()), QPoint(0, 0), QPoint(99, 49));
            else
                QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        }
        auto* undo_button = control<QPushButton>(window.get(), "imageEditorUndo");
        auto* redo_button = control<QPushButton>(window.get(), "imageEditorRedo");
        // The second 1800 matters: it shows that the state also survives going back to compact. At
        // 1000 only the entries of the More menu are checked, as the buttons are hidden there.
        for (const int width : {1800, 1000, 1800}) {
            window->resize(width, 700);
            QTRY_COMPARE(window->width(), width);
            if (width == 1800) {
                // Waits, because the toolbar changes its layout only some time after the resize.
                QTRY_VERIFY(undo_button->isVisible());
                QCOMPARE(undo_button->isEnabled(), undo);
                QCOMPARE(redo_button->isEnabled(), redo);
            }
            QCOMPARE(window->findChild<QAction*>(u"more_undo"_s)->isEnabled(), undo);
            QCOMPARE(window->findChild<QAction*>(u"more_redo"_s)->isEnabled(), redo);
        }
    }

    void undoRedoAndStatus() {
        // Wide enough for the toolbar to show Undo and Redo.
        auto window = open(pattern_image(200, 120), QSize(1800, 800));
        auto* undo = control<QPushButton>(window.get(), "imageEditorUndo");
        auto* redo = control<QPushButton>(window.get(), "imageEditorRedo");
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        drag(canvas_of(window.get()), QPoint(0, 0), QPoint(99, 49));
        // The status joins what was done and how many undo steps remain, with nothing added in
        // between.
        const QString remaining = txt(u"image_editor.status.undo_remaining"_s, {{u"count"_s, 1}});
        QCOMPARE(status_of(window.get()),
                 u"  "_s + txt(u"image_editor.status.cropped"_s, {{u"width"_s, 100}, {u"height"_s, 50}}) + remaining);
        QVERIFY(undo->isEnabled() && !redo->isEnabled());

        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->image().size(), QSize(200, 120));
        QCOMPARE(status_of(window.get()), u"  "_s + txt(u"image_editor.status.undo_done"_s, {{u"count"_s, 0}}));
        QVERIFY(!undo->isEnabled() && redo->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(window->image().size(), QSize(100, 50));
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z is a second shortcut for redo beside Ctrl+Y. The undo just before it
        // restores 200 x 120, so 100 x 50 shows that this one acted as well.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->image().size(), QSize(100, 50));

        // A focused spin box leaves the shortcut to the window.
        select(window.get(), u"brush"_s);
        auto* size = control<QSpinBox>(window.get(), "imageEditorBrushSize");
        size->setFocus();
        QTRY_VERIFY(size->hasFocus());
        // A spin box's editor has an undo of its own on Ctrl+Z. The picture returning to 200 x 120
        // shows that the window got the key instead.
        QTest::keyClick(size, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->image().size(), QSize(200, 120));

        // The More menu's entries follow the same state.
        auto* more_undo = window->findChild<QAction*>(u"more_undo"_s);
        auto* more_redo = window->findChild<QAction*>(u"more_redo"_s);
        QVERIFY(!more_undo->isEnabled() && more_redo->isEnabled());
        // Using the entry itself also shows that it is connected: the crop comes back and the two
        // entries swap their states.
        more_redo->trigger();
        QCOMPARE(window->image().size(), QSize(100, 50));
        QVERIFY(more_undo->isEnabled() && !more_redo->isEnabled());
    }

    // Fault: the zoom box reacted only to a change of the entry shown, so "100%" after a fit
    // did nothing.
    void everyZoomChoiceActs() {
        auto window = open(pattern_image(2400, 1600), QSize(1800, 900));
        Canvas* canvas = canvas_of(window.get());
        auto* box = control<NoWheelComboBox>(window.get(), "imageEditorZoom");
        QCOMPARE(box->currentText(), u"100%"_s);
        // Ctrl+0 fits the picture to the view but leaves "100%" in the box. Choosing "100%" next
        // is then a choice without a change of entry, the case this test is about.
        QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
        const double fit = canvas->zoom();
        // The picture is larger than the view, so the fit has to be below 1; otherwise the return
        // to 100 % would prove nothing.
        QVERIFY2(fit > 0.25 && fit < 1.0, qPrintable(QString::number(fit)));
        QCOMPARE(box->currentText(), u"100%"_s);
        choose_zoom(window.get(), u"100%"_s);
        QCOMPARE(canvas->zoom(), 1.0);

        choose_zoom(window.get(), txt(u"image_editor.fit"_s));
        QCOMPARE(canvas->zoom(), fit);
        // Choosing fit a second time has to give the same zoom and not shrink the picture further.
        choose_zoom(window.get(), txt(u"image_editor.fit"_s));
        QCOMPARE(canvas->zoom(), fit);
        trigger(window.get(), "zoom_100");
        QCOMPARE(canvas->zoom(), 1.0);
        QCOMPARE(box->currentText(), u"100%"_s);
        choose_zoom(window.get(), u"400%"_s);
        QCOMPARE(canvas->zoom(), 4.0);
    }

    // A zoom between two steps goes to the nearest step in the given direction: 0.37 becomes 0.5
    // or 0.25. A zoom already on a step moves to the next one, and at 0.25 and 4.0 the outward
    // direction changes nothing.
    void zoomSteps_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("to");
        QTest::newRow("0.37 in") << 0.37 << 1 << 0.5;
        QTest::newRow("0.37 out") << 0.37 << -1 << 0.25;
        QTest::newRow("on a step in") << 1.0 << 1 << 1.5;
        QTest::newRow("on a step out") << 1.0 << -1 << 0.75;
        QTest::newRow("top stays") << 4.0 << 1 << 4.0;
        QTest::newRow("bottom stays") << 0.25 << -1 << 0.25;
        QTest::newRow("between 2 and 4 in") << 3.0 << 1 << 4.0;
    }
    void zoomSteps() {
        QFETCH(double, from);
        QFETCH(int, direction);
        QFETCH(double, to);
        QCOMPARE(ImageEditorWindow::step_zoom_from(from, direction), to);
    }

    void zoomShortcuts() {
        auto window = open(pattern_image(2400, 1600), QSize(1800, 900));
        Canvas* canvas = canvas_of(window.get());
        auto* box = control<NoWheelComboBox>(window.get(), "imageEditorZoom");
        QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
        // The checks that follow need a fit below 0.5, because the first step in has to land on 50
        // %.
        QVERIFY(canvas->zoom() < 0.5);
        QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(canvas->zoom(), 0.5);
        QCOMPARE(box->currentText(), u"50%"_s);
        // On many keyboards plus is Shift and the equals key, so Ctrl with the plain equals key
        // zooms in too. The keypad's plus, sent next, carries an extra modifier and has to work as
        // well.
        QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(canvas->zoom(), 0.75);
        QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(canvas->zoom(), 1.0);
        QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(canvas->zoom(), 0.75);
        QCOMPARE(box->currentText(), u"75%"_s);
        // Six presses go past the steps left above 75 %, so the last ones also show that the zoom
        // stays at 400 %.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(canvas->zoom(), 4.0);
        QCOMPARE(box->currentText(), u"400%"_s);
    }

    // The view mirrors in a right-to-left window (its scroll bar at the left); the image and
    // what zoom and pan do to it do not.
    void zoomKeepsTheCentreOfTheView_data() { add_direction_rows(); }
    void zoomKeepsTheCentreOfTheView() {
        QFETCH(Qt::LayoutDirection, direction);
        auto window = open(pattern_image(2400, 1600), QSize(1200, 800));
        window->setLayoutDirection(direction);
        QScrollArea* view = view_of(window.get());
        // The scroll bars are set after the direction, and well away from their ends, so that the
        // view has room to keep its centre.
        view->horizontalScrollBar()->setValue(700);
        view->verticalScrollBar()->setValue(500);
        const QPointF centre = image_point_at_view_centre(window.get());
        // Two steps in and two out, each compared with the first centre and not the one before, so
        // small errors that add up are noticed. One image pixel is allowed because scroll bars
        // move in whole pixels.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Plus, Qt::ControlModifier},
                                             std::pair{Qt::Key_Plus, Qt::ControlModifier},
                                             std::pair{Qt::Key_Minus, Qt::ControlModifier},
                                             std::pair{Qt::Key_Minus, Qt::ControlModifier}}) {
            QTest::keyClick(window.get(), key, modifiers);
            const QPointF now = image_point_at_view_centre(window.get());
            QVERIFY2(qAbs(now.x() - centre.x()) <= 1.0 && qAbs(now.y() - centre.y()) <= 1.0,
                     qPrintable(u"%1,%2 became %3,%4 at %5"_s.arg(centre.x()).arg(centre.y()).arg(now.x()).arg(now.y())
                                    .arg(canvas_of(window.get())->zoom())));
        }
    }

    void panMovesTheImageWithThePointer_data() { add_direction_rows(); }
    void panMovesTheImageWithThePointer() {
        QFETCH(Qt::LayoutDirection, direction);
        auto window = open(pattern_image(2400, 1600), QSize(1200, 800));
        window->setLayoutDirection(direction);
        QScrollArea* view = view_of(window.get());
        view->horizontalScrollBar()->setValue(300);
        view->verticalScrollBar()->setValue(300);
        Canvas* canvas = canvas_of(window.get());
        const QPoint before = canvas->pos();
        // The signal is sent directly, as if the pointer had been dragged 40 px right and 25 px
        // up. The canvas has to move by just that much, and starting at 300 leaves room to scroll
        // either way.
        Q_EMIT canvas->pan_requested(QPoint(40, -25));
        QCOMPARE(canvas->pos(), before + QPoint(40, -25));
        // Only the window is mirrored. The canvas keeps its own direction, or the picture and its
        // coordinates could be mirrored with the window.
        QCOMPARE(canvas->layoutDirection(), Qt::LeftToRight);
        const QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // The middle of the scroll bar is mapped into the view so that it can be compared with the
        // middle of the viewport. It has to lie to the left exactly when the direction is right to
        // left.
        QCOMPARE(bar->mapTo(view, bar->rect().center()).x() < view->viewport()->geometry().center().x(),
                 direction == Qt::RightToLeft);
    }

    void transforms() {
        QImage source = solid_image(60, 40, Qt::white);
        // One red corner makes each transform visible, and the unequal sides show a quarter turn.
        // The corner goes from (0, 0) to (39, 0) by turning right, back by turning left, to (59,
        // 0) by the horizontal flip and to (59, 39) by the vertical one.
        source.setPixelColor(0, 0, Qt::red);
        auto window = open(source);
        trigger(window.get(), "rotate_right");
        QCOMPARE(window->image().size(), QSize(40, 60));
        QCOMPARE(window->image().pixelColor(39, 0), QColor(Qt::red));
        QVERIFY(status_of(window.get()).startsWith(u"  "_s + txt(u"image_editor.status.rotated"_s)));
        trigger(window.get(), "rotate_left");
        QCOMPARE(window->image().pixelColor(0, 0), QColor(Qt::red));
        trigger(window.get(), "flip_horizontal");
        QCOMPARE(window->image().pixelColor(59, 0), QColor(Qt::red));
        QVERIFY(status_of(window.get()).startsWith(u"  "_s + txt(u"image_editor.status.flipped"_s)));
        trigger(window.get(), "flip_vertical");
        QCOMPARE(window->image().pixelColor(59, 39), QColor(Qt::red));

        QString offered;
        answer_dialog<QInputDialog>([&offered](QInputDialog* dialog) {
            offered = dialog->textValue();
            // The dialog offers the current size with a plain x, while the answer uses a times
            // sign and outer spaces, so the looser reading is tested through the dialog as well.
            dialog->setTextValue(u" 30 × 20 "_s);
            dialog->accept();
        });
        trigger(window.get(), "resize");
        QCOMPARE(offered, u"60 x 40"_s);
        QCOMPARE(window->image().size(), QSize(30, 20));
        QVERIFY(status_of(window.get()).startsWith(
            u"  "_s + txt(u"image_editor.status.resized"_s, {{u"width"_s, 30}, {u"height"_s, 20}})));

        QStringList shown;
        answer_dialog<QInputDialog>([&shown](QInputDialog* dialog) {
            // The answer to the error message is prepared before `accept()`, because the message
            // appears only once the invalid size has been handed over.
            answer_message_titled(editor_text(u"image_editor.resize"_s), &shown);
            dialog->setTextValue(u"0 x 5"_s);
            dialog->accept();
        });
        trigger(window.get(), "resize");
        // The example stays "1920 x 1080" inside right-to-left text.
        QVERIFY(shown.contains(txt(u"image_editor.resize_invalid"_s, {{u"example"_s, u"\u20661920 x 1080\u2069"_s}})));
        QCOMPARE(window->image().size(), QSize(30, 20));

        answer_next_text({}, false);
        trigger(window.get(), "resize");
        QCOMPARE(window->image().size(), QSize(30, 20));
    }

    // An invalid QSize in the second column means that the answer has to be refused. Each side
    // must be a plain whole number from 1 to 16384, with one x, X or × between the two; spaces
    // around the numbers do not matter.
    void resizeAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QSize>("size");
        QTest::newRow("small x") << u"300x200"_s << QSize(300, 200);
        QTest::newRow("capital X with spaces") << u"300 X 200"_s << QSize(300, 200);
        QTest::newRow("times sign") << u"300×200"_s << QSize(300, 200);
        QTest::newRow("padded") << u"  300  x  200  "_s << QSize(300, 200);
        QTest::newRow("largest") << u"16384 x 16384"_s << QSize(16384, 16384);
        QTest::newRow("single number") << u"300"_s << QSize();
        QTest::newRow("zero") << u"0 x 5"_s << QSize();
        QTest::newRow("above 16384") << u"16385 x 10"_s << QSize();
        QTest::newRow("letters") << u"ab x cd"_s << QSize();
        QTest::newRow("three sides") << u"10 x 20 x 30"_s << QSize();
        QTest::newRow("signed") << u"+10 x -20"_s << QSize();
        QTest::newRow("fraction") << u"10.5 x 20"_s << QSize();
        // Too large for a 32-bit int. It has to be refused and not wrap round to some number that
        // would pass.
        QTest::newRow("overflowing digits") << u"99999999999 x 20"_s << QSize();
        QTest::newRow("empty side") << u"x 20"_s << QSize();
    }
    void resizeAnswers() {
        QFETCH(QString, answer);
        QFETCH(QSize, size);
        const std::optional<QSize> parsed = ImageEditorWindow::parse_resize_answer(answer);
        QCOMPARE(parsed.value_or(QSize()), size);
    }
};

// The order of the three objects matters. The screens are set up before QApplication, which reads
// them as it starts, and the test object comes last so that it is destroyed while the application
// still exists. The 1920 x 1040 area is what `firstSize` calculates with.
int suite_main(int argc, char** argv) {
    OffscreenScreens screens({QRect(0, 0, 1920, 1040)});
    QApplication app(argc, argv);
    TestEditorWindow test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_editor_window

QUARLO_TEST_RUN(test_editor_window::suite_main)

#include "test_editor_window.moc"
