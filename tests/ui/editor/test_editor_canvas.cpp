// The editor canvas's frames, undo and redo, caps, zoom, coordinates and transforms.

#include <QBuffer>
#include <QPainter>
#include <QtTest>

#include "canvas_test_support.h"
#include "ui/editor/editor_constants.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_canvas {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;
using editor::FrameTag;

namespace {

// A raw pixel fill fits the premultiplied format because qRgb sets alpha to 255; a translucent
// value would need its channels premultiplied by the caller. The format matters too: QImage
// equality fails when formats differ, and the canvas holds its frames in this one, so whole images
// can be compared with it.
QImage solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// An 8-bit palette PNG decoded as Qt decodes one from the clipboard or a file.
QImage decoded_palette_png() {
    QImage indexed(60, 30, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 255)});
    // The fill value is a palette index here, not a colour, so 0 makes every pixel the white
    // entry.
    indexed.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    indexed.save(&buffer, "PNG");
    return QImage::fromData(bytes, "PNG");
}

}  // namespace

// Qt Test pairs each slot with the slot of the same name plus "_data": the data slot builds a
// table, then the test slot runs once per row and reads the columns by name, so a column and its
// QFETCH must keep the same name and type. Each test builds its own canvas, drives it through the
// public calls or the internals CanvasProbe opens, and then checks pixels, step counts and status
// texts. The loaded translations are the one thing the tests share.
class TestEditorCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The expected status texts are looked up by key, so the
    // language has to be loaded and fixed to English before the first comparison.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void newCanvasHasNothingToTakeBack() {
        CanvasProbe canvas(pattern_image(40, 30));
        QCOMPARE(canvas.undo_steps(), 0);
        QCOMPARE(canvas.redo_steps(), 0);
        // With nothing to take back, undo and redo still answer with a status text. Going through
        // editor_text means a key absent from en.json fails the comparison, instead of matching
        // because both sides fell back to the bare key.
        QCOMPARE(canvas.undo(), editor_text(u"image_editor.status.nothing_to_undo"_s));
        QCOMPARE(canvas.redo(), editor_text(u"image_editor.status.nothing_to_redo"_s));
        // The base image counts as a frame but not as a step, hence one frame with zero undo
        // steps.
        QCOMPARE(canvas.frames(), 1);
        QCOMPARE(canvas.newest_tag(), FrameTag::base);
        QCOMPARE(canvas.current_image(), pattern_image(40, 30));
        QCOMPARE(canvas.size(), QSize(40, 30));
    }

    // Qt paints nothing on palette images and loses colours on grey and one-bit ones: the
    // first frame is converted once, and a tool's colour shows on every source format.
    void toolsPaintOnEverySourceFormat_data() {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("8-bit palette PNG") << decoded_palette_png() << QImage::Format_Indexed8;
        QImage grey(60, 30, QImage::Format_Grayscale8);
        grey.fill(0);
        QTest::newRow("grey") << grey << QImage::Format_Grayscale8;
        QImage mono(60, 30, QImage::Format_Mono);
        mono.fill(0);
        QTest::newRow("one bit") << mono << QImage::Format_Mono;
        QImage rgb(60, 30, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QTest::newRow("rgb32") << rgb << QImage::Format_RGB32;
    }

    void toolsPaintOnEverySourceFormat() {
        QFETCH(QImage, source);
        QFETCH(QImage::Format, format);
        // Guards the fixture: if the PNG decoder returned another format, the row would still pass
        // below without exercising the palette conversion.
        QCOMPARE(source.format(), format);
        CanvasProbe canvas(source);
        QCOMPARE(canvas.current_image().format(), QImage::Format_ARGB32_Premultiplied);
        // pixel() resolves palette indexes to colours, so the source and the converted frame can
        // be compared although their formats differ.
        QCOMPARE(canvas.current_image().pixel(5, 5), source.pixel(5, 5));

        canvas.set_brush_color(QColor(0xFF, 0x33, 0x33));
        // The arrow runs along y = 10 from x = 2 to x = 40, so the pixel read at (20, 10) lies on
        // its shaft, away from both ends.
        canvas.select(QPoint(2, 10), QPoint(40, 10));
        QCOMPARE(canvas._do_arrow(), editor_text(u"image_editor.status.arrow_drawn"_s));
        QCOMPARE(canvas.frames(), 2);
        QCOMPARE(canvas.current_image().pixel(20, 10), qRgb(0xFF, 0x33, 0x33));
    }

    void textItemsAreTakenBackBeforeFrames() {
        CanvasProbe canvas(pattern_image(120, 80));
        // place_text first arms a timer that answers the next modal dialog, then calls
        // _commit_text, which blocks in that dialog until the timer types the text and accepts.
        // Arming it afterwards would leave the test waiting in the dialog.
        place_text(canvas, u"Note"_s, QPoint(10, 40));
        canvas.select(QPoint(20, 20), QPoint(100, 60));
        canvas._do_arrow();
        // One text item and one arrow frame give two steps. The arrow was drawn later, yet the
        // text goes first below: undo does not follow the order in which the two kinds were made.
        QCOMPARE(canvas.undo_steps(), 2);
        // Live text is not part of the current frame, so this copy holds the arrow alone and must
        // still match once the text item is gone.
        const QImage with_arrow = canvas.current_image();

        // The counts in the messages match the undo steps left after the call: 1 and 0 on the way
        // back, then 1 and 2 on the way forward.
        QCOMPARE(canvas.undo(),
                 editor_text(u"image_editor.status.text_item_removed"_s, {{u"count"_s, 1}}));
        QVERIFY(canvas._text_items.empty());
        QCOMPARE(canvas.current_image(), with_arrow);
        QCOMPARE(canvas.undo(), editor_text(u"image_editor.status.undo_done"_s, {{u"count"_s, 0}}));
        QCOMPARE(canvas.current_image(), pattern_image(120, 80));
        QCOMPARE(canvas.redo_steps(), 2);

        // Redo also brings text back before frames, so it is not the mirror image of undo. After
        // this first redo the item is live on the base image and the frame count is still 1.
        QCOMPARE(canvas.redo(), editor_text(u"image_editor.status.redo_done"_s, {{u"count"_s, 1}}));
        QCOMPARE(int(canvas._text_items.size()), 1);
        QCOMPARE(canvas._text_items.front()->text, u"Note"_s);
        QCOMPARE(canvas.frames(), 1);
        QCOMPARE(canvas.redo(), editor_text(u"image_editor.status.redo_done"_s, {{u"count"_s, 2}}));
        QCOMPARE(canvas.current_image(), with_arrow);
        QCOMPARE(canvas.redo(), editor_text(u"image_editor.status.nothing_to_redo"_s));
    }

    void newEditOrTextEmptiesTheRedoLists() {
        CanvasProbe canvas(pattern_image(60, 40));
        canvas._push(solid(60, 40, qRgb(1, 2, 3)));
        place_text(canvas, u"a"_s, QPoint(5, 20));
        // Takes back the text, then the frame, so each kind has one entry waiting for redo.
        canvas.undo();
        canvas.undo();
        QCOMPARE(canvas.redo_steps(), 2);
        // A new text item must drop the waiting frame as well as the waiting text; the push
        // further down checks the opposite direction, a frame dropping a waiting text item.
        place_text(canvas, u"b"_s, QPoint(5, 20));
        QCOMPARE(canvas.redo_steps(), 0);

        canvas.undo();
        QCOMPARE(canvas.redo_steps(), 1);
        canvas._push(solid(60, 40, qRgb(4, 5, 6)));
        QCOMPARE(canvas.redo_steps(), 0);
    }

    void countCapKeepsTheNewestFifty() {
        CanvasProbe canvas(solid(8, 8, qRgb(0, 0, 0)));
        // The red channel numbers the frames. The base is 0 and the pushes are 1 to 51, 52 frames
        // in all, so a cap of 50 drops 0 and 1 and leaves 2 as the oldest.
        for (int i = 1; i <= 51; ++i)
            canvas._push(solid(8, 8, qRgb(i, 0, 0)), FrameTag::annotation);
        QCOMPARE(canvas.frames(), editor::MAX_UNDO);
        QCOMPARE(canvas.current_image().pixel(0, 0), qRgb(51, 0, 0));
        QCOMPARE(canvas._history.front().pixel(0, 0), qRgb(2, 0, 0));
        QCOMPARE(canvas._history_ops.front(), FrameTag::annotation);  // keeps its own tag

        // Fifty frames allow 49 steps back. The next undo must report that nothing is left and
        // stay on frame 2, since the dropped base cannot be reached again.
        for (int i = 0; i < 49; ++i)
            QVERIFY(canvas.undo() != editor_text(u"image_editor.status.nothing_to_undo"_s));
        QCOMPARE(canvas.undo(), editor_text(u"image_editor.status.nothing_to_undo"_s));
        QCOMPARE(canvas.current_image().pixel(0, 0), qRgb(2, 0, 0));
    }

    // Frames share pixels with the pushed image, so only one copy is allocated per row; the
    // cap counts each frame's bytes all the same.
    void memoryCap_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("frames_kept");
        // At 4 bytes a pixel, a 6000 x 6000 frame takes 144,000,000 bytes and a 4096 x 4096 frame
        // 67,108,864. Four of the latter make 268,435,456, which still fits, while two of the
        // former make 288,000,000, which does not. The 8193 x 8192 frame takes 268,468,224 by
        // itself and is kept because the newest frame stays whatever its size.
        QTest::newRow("6000x6000: only the newest") << QSize(6000, 6000) << 3 << 1;
        QTest::newRow("4096x4096: four fill the cap exactly") << QSize(4096, 4096) << 5 << 4;
        QTest::newRow("one frame above the cap stays") << QSize(8193, 8192) << 1 << 1;
    }

    void memoryCap() {
        QFETCH(QSize, size);
        QFETCH(int, pushes);
        QFETCH(int, frames_kept);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // QImage comes back null when its memory cannot be had; stopping here keeps that apart
        // from a failure of the cap.
        QVERIFY(!image.isNull());
        image.fill(Qt::white);
        CanvasProbe canvas(image);
        QCOMPARE(canvas.frames(), 1);
        for (int i = 0; i < pushes; ++i)
            QVERIFY(canvas._push(image));
        QCOMPARE(canvas.frames(), frames_kept);
        QCOMPARE(canvas.undo_steps(), frames_kept - 1);
        // Every row ends on a pushed frame, which carries the tag _push gives when none is passed.
        QCOMPARE(canvas.newest_tag(), FrameTag::edit);
    }

    // Zoom is held to 0.25 to 4, then each side is multiplied by it and rounded with halves going
    // to the even number. The 2.5 rows tell this apart from rounding halves up, which would give
    // 3. A side that rounds to 0, as 1 x 0.25 does, is raised to 1.
    void zoomSizesTheWidget_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("widget");
        QTest::newRow("above the range") << QSize(10, 10) << 5.0 << 4.0 << QSize(40, 40);
        QTest::newRow("below the range") << QSize(10, 10) << 0.1 << 0.25 << QSize(2, 2);
        QTest::newRow("2.5 rounds to 2") << QSize(10, 10) << 0.25 << 0.25 << QSize(2, 2);
        QTest::newRow("7.5 rounds to 8") << QSize(30, 10) << 0.25 << 0.25 << QSize(8, 2);
        QTest::newRow("3.5 to 4, 1.5 to 2") << QSize(7, 3) << 0.5 << 0.5 << QSize(4, 2);
        QTest::newRow("never below 1") << QSize(1, 1) << 0.25 << 0.25 << QSize(1, 1);
        QTest::newRow("in range") << QSize(300, 200) << 1.5 << 1.5 << QSize(450, 300);
    }

    void zoomSizesTheWidget() {
        QFETCH(QSize, image);
        QFETCH(double, asked);
        QFETCH(double, zoom);
        QFETCH(QSize, widget);
        CanvasProbe canvas(solid(image.width(), image.height(), qRgb(9, 9, 9)));
        canvas.set_zoom(asked);
        QCOMPARE(canvas.zoom(), zoom);
        QCOMPARE(canvas.size(), widget);
    }

    void widgetFollowsTheNewestFrame() {
        CanvasProbe canvas(pattern_image(300, 200));
        canvas.set_zoom(0.5);
        // Both corner pixels belong to the selection, so this crops to 100 x 50. At zoom 0.5 that
        // shows as 50 x 25, and undo returns to 300 x 200 shown as 150 x 100: the zoom stays while
        // the frame size changes.
        canvas.select(QPoint(0, 0), QPoint(99, 49));
        canvas._do_crop();
        QCOMPARE(canvas.size(), QSize(50, 25));
        canvas.undo();
        QCOMPARE(canvas.size(), QSize(150, 100));
        canvas.redo();
        QCOMPARE(canvas.size(), QSize(50, 25));
    }

    // Each coordinate is divided by the zoom and rounded with halves to even. At zoom 4, 42 gives
    // 10.5 and becomes 10, while 46 gives 11.5 and becomes 12; 41 gives 10.25, no tie, and becomes
    // 10.
    void widgetPointToImagePoint_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("widget");
        QTest::addColumn<QPoint>("image");
        QTest::newRow("zoom 1") << 1.0 << QPointF(17, 3) << QPoint(17, 3);
        QTest::newRow("zoom 0.25") << 0.25 << QPointF(3, 5) << QPoint(12, 20);
        QTest::newRow("zoom 4, ties to even") << 4.0 << QPointF(42, 18) << QPoint(10, 4);
        QTest::newRow("zoom 4, ties up to even") << 4.0 << QPointF(46, 14) << QPoint(12, 4);
        QTest::newRow("zoom 2, 2.5 and 1.5") << 2.0 << QPointF(5, 3) << QPoint(2, 2);
        QTest::newRow("zoom 4, below half") << 4.0 << QPointF(41, 17) << QPoint(10, 4);
    }

    void widgetPointToImagePoint() {
        QFETCH(double, zoom);
        QFETCH(QPointF, widget);
        QFETCH(QPoint, image);
        CanvasProbe canvas(solid(100, 100, qRgb(0, 0, 0)));
        canvas.set_zoom(zoom);
        QCOMPARE(canvas._image_pos(widget), image);
    }

    // The rectangle includes both end pixels, so each side is the distance plus one, whatever the
    // drag direction. From (5, 30) to (25, 2) the width is 20 + 1 and the height 28 + 1, with the
    // top left corner at (5, 2). A click therefore selects one pixel, not an empty area.
    void selectionRectangle_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<QRect>("selection");
        QTest::newRow("one pixel apart") << QPoint(10, 10) << QPoint(11, 11) << QRect(10, 10, 2, 2);
        QTest::newRow("dragged back") << QPoint(20, 20) << QPoint(10, 10) << QRect(10, 10, 11, 11);
        QTest::newRow("dragged forward")
            << QPoint(10, 10) << QPoint(20, 20) << QRect(10, 10, 11, 11);
        QTest::newRow("up and right") << QPoint(5, 30) << QPoint(25, 2) << QRect(5, 2, 21, 29);
        QTest::newRow("a click") << QPoint(7, 7) << QPoint(7, 7) << QRect(7, 7, 1, 1);
    }

    void selectionRectangle() {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(QRect, selection);
        CanvasProbe canvas(solid(50, 50, qRgb(0, 0, 0)));
        canvas.select(start, end);
        QCOMPARE(canvas._sel_rect(), selection);
    }

    // In a W x H image, clockwise sends (x, y) to (H - 1 - y, x), here (197, 1), and anticlockwise
    // to (y, W - 1 - x), here (2, 298). The flips mirror one coordinate: 300 - 1 - 1 = 298 and 200
    // - 1 - 2 = 197. An off-centre marker in an image with unequal sides makes a wrong direction
    // or axis land elsewhere.
    void transformsMovePixels_data() {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("marker");
        // The marker starts at (1, 2) of a 300 x 200 image.
        QTest::newRow("rotate clockwise") << u"cw"_s << QSize(200, 300) << QPoint(197, 1);
        QTest::newRow("rotate anticlockwise") << u"ccw"_s << QSize(200, 300) << QPoint(2, 298);
        QTest::newRow("flip horizontal") << u"h"_s << QSize(300, 200) << QPoint(298, 2);
        QTest::newRow("flip vertical") << u"v"_s << QSize(300, 200) << QPoint(1, 197);
    }

    void transformsMovePixels() {
        QFETCH(QString, transform);
        QFETCH(QSize, size);
        QFETCH(QPoint, marker);
        QImage source = solid(300, 200, qRgb(0, 0, 0));
        source.setPixel(1, 2, qRgb(255, 255, 255));
        CanvasProbe canvas(source);
        const bool done = transform == u"cw"_s    ? canvas.rotate(true)
                          : transform == u"ccw"_s ? canvas.rotate(false)
                          : transform == u"h"_s   ? canvas.flip(true)
                                                  : canvas.flip(false);
        QVERIFY(done);
        QCOMPARE(canvas.current_image().size(), size);
        QCOMPARE(canvas.current_image().pixel(marker), qRgb(255, 255, 255));
        QCOMPARE(canvas.current_image().format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(canvas.newest_tag(), FrameTag::edit);
    }

    void rotateDrawsLiveTextIn() {
        CanvasProbe canvas(solid(300, 200, qRgb(0, 0, 0)));
        canvas.set_text_color(QColor(0, 255, 0));
        place_text(canvas, u"MMMM"_s, QPoint(20, 100));
        const QImage with_text = canvas.flattened_image();
        // Proves the text painted something; otherwise the comparison with the rotated copy would
        // pass without any text in it.
        QVERIFY(with_text != canvas.current_image());

        QVERIFY(canvas.rotate());
        QCOMPARE(canvas.current_image().size(), QSize(200, 300));
        QVERIFY(canvas._text_items.empty());
        QCOMPARE(canvas.current_image(), with_text.transformed(QTransform().rotate(90)));

        // The text became pixels of the rotated frame, so undo shows the plain image and does not
        // bring the item back. Redo restores the frame with the text in it.
        canvas.undo();
        QCOMPARE(canvas.current_image(), solid(300, 200, qRgb(0, 0, 0)));
        QVERIFY(canvas._text_items.empty());
        canvas.redo();
        QCOMPARE(canvas.current_image(), with_text.transformed(QTransform().rotate(90)));
    }

    // Each side is raised to 1 separately, so 0 x 5 keeps its height of 5.
    void resizeIgnoresAspectAndHoldsOnePixel_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("result");
        QTest::newRow("0 x 5") << QSize(0, 5) << QSize(1, 5);
        QTest::newRow("negative") << QSize(-3, -3) << QSize(1, 1);
        QTest::newRow("other aspect") << QSize(90, 10) << QSize(90, 10);
    }

    void resizeIgnoresAspectAndHoldsOnePixel() {
        QFETCH(QSize, asked);
        QFETCH(QSize, result);
        CanvasProbe canvas(solid(30, 20, qRgb(200, 100, 50)));
        QVERIFY(canvas.resize_image(asked.width(), asked.height()));
        QCOMPARE(canvas.current_image().size(), result);
        // A single-colour source keeps its colour under any scaling, so this holds for every row's
        // size.
        QCOMPARE(canvas.current_image().pixel(0, 0), qRgb(200, 100, 50));
    }

    // A result that cannot be allocated adds no frame and keeps the text items.
    void nullResultKeepsImageAndHistory() {
        // Allocated on the heap because the scroll area takes ownership of its widget and deletes
        // it; a canvas on the stack would be destroyed twice.
        auto* canvas = new CanvasProbe(solid(40, 30, qRgb(1, 1, 1)));
        RecordingHost host(canvas);
        canvas->_push(solid(40, 30, qRgb(2, 2, 2)));
        place_text(*canvas, u"kept"_s, QPoint(5, 20));
        // Drops what the setup reported, so the exact list comparison below covers the failed
        // resize alone.
        host.statuses.clear();

        QVERIFY(!canvas->resize_image(100'000'000, 1));
        QCOMPARE(canvas->frames(), 2);
        QCOMPARE(int(canvas->_text_items.size()), 1);
        QCOMPARE(canvas->current_image().pixel(0, 0), qRgb(2, 2, 2));
        QCOMPARE(host.statuses, QStringList{editor_text(u"image_editor.status.out_of_memory"_s)});

        // Pushing a null image directly must be refused too. It comes after the status check so
        // that the list compared there belongs to the resize.
        QVERIFY(!canvas->_push(QImage()));
        QCOMPARE(canvas->frames(), 2);
    }

    // The rows show the limits: brush 2 to 32, text 6 to 120, opacity 10 to 100. A value outside
    // is moved to the nearest limit, not ignored.
    void settersHoldTheirRanges_data() {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("held");
        QTest::newRow("brush 1") << u"brush"_s << 1 << 2;
        QTest::newRow("brush 40") << u"brush"_s << 40 << 32;
        QTest::newRow("text 5") << u"text"_s << 5 << 6;
        QTest::newRow("text 121") << u"text"_s << 121 << 120;
        QTest::newRow("opacity 0") << u"opacity"_s << 0 << 10;
        QTest::newRow("opacity 101") << u"opacity"_s << 101 << 100;
    }

    void settersHoldTheirRanges() {
        QFETCH(QString, setter);
        QFETCH(int, asked);
        QFETCH(int, held);
        CanvasProbe canvas(solid(10, 10, qRgb(0, 0, 0)));
        if (setter == u"brush"_s) {
            canvas.set_brush_size(asked);
            QCOMPARE(canvas._brush_size, held);
        } else if (setter == u"text"_s) {
            canvas.set_text_size(asked);
            QCOMPARE(canvas._text_size, held);
        } else {
            canvas.set_opacity(asked);
            QCOMPARE(canvas._opacity, held);
        }
    }

    void selectedTextTakesColourAndSizeWithoutUndoStep() {
        CanvasProbe canvas(solid(100, 60, qRgb(0, 0, 0)));
        canvas._push(solid(100, 60, qRgb(1, 0, 0)));
        canvas.undo();
        canvas.set_tool(editor::TOOL_TEXT);
        place_text(canvas, u"x"_s, QPoint(10, 30));
        canvas.undo();
        canvas.redo();  // the text item is live again, a frame still waits for redo
        // Selected directly, so the test does not depend on what undo and redo leave selected.
        canvas._selected_text = canvas._text_items.back().get();
        // Counted right before the setters, so any difference later comes from them.
        const int undo = canvas.undo_steps();
        const int redo = canvas.redo_steps();
        canvas.set_text_color(QColor(1, 2, 3));
        // The limit of 120 applies to the selected item's own size as well as to the tool's
        // setting.
        canvas.set_text_size(200);
        QCOMPARE(canvas._text_items.back()->color, QColor(1, 2, 3));
        QCOMPARE(canvas._text_items.back()->size, 120);
        QCOMPARE(canvas.undo_steps(), undo);
        QCOMPARE(canvas.redo_steps(), redo);
    }

    void toolSetsCursorAndSelection_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<Qt::CursorShape>("cursor");
        QTest::addColumn<bool>("keeps_selection");
        using namespace editor;
        // newRow needs a null-terminated name, while a string view does not promise one; data()
        // works here as long as each constant views a whole literal.
        for (const QLatin1StringView tool :
             {TOOL_CROP, TOOL_ARROW, TOOL_HIGHLIGHT, TOOL_BRUSH, TOOL_RECTANGLE, TOOL_ELLIPSE,
              TOOL_LINE, TOOL_BLUR, TOOL_PIXELATE, TOOL_ERASER})
            QTest::newRow(tool.data()) << QString(tool) << Qt::CrossCursor << false;
        QTest::newRow("text") << QString(TOOL_TEXT) << Qt::IBeamCursor << true;
        QTest::newRow("unknown") << u"lasso"_s << Qt::ArrowCursor << false;
    }

    void toolSetsCursorAndSelection() {
        QFETCH(QString, tool);
        QFETCH(Qt::CursorShape, cursor);
        QFETCH(bool, keeps_selection);
        CanvasProbe canvas(solid(100, 60, qRgb(0, 0, 0)));
        canvas.set_tool(editor::TOOL_TEXT);
        place_text(canvas, u"x"_s, QPoint(10, 30));
        // A precondition: placing text must leave the item selected, or the rows that expect the
        // selection to be dropped would prove nothing.
        QVERIFY(canvas._selected_text);
        // Leftovers of a drag and a brush stroke, planted by hand. Every tool change has to clear
        // them, including the "text" row, where the tool is already active and the selected item
        // stays.
        canvas.select(QPoint(3, 3), QPoint(9, 9));
        canvas._brush_points = {QPoint(1, 1), QPoint(2, 2)};
        canvas.set_tool(tool);
        QCOMPARE(canvas.cursor().shape(), cursor);
        QCOMPARE(canvas._selected_text != nullptr, keeps_selection);
        // A default QPoint is (0, 0), which is how the cleared drag ends read.
        QCOMPARE(canvas._drag_start, QPoint());
        QCOMPARE(canvas._drag_end, QPoint());
        QVERIFY(canvas._brush_points.isEmpty());
    }

    void flattenedImageLeavesTheCanvasAlone() {
        CanvasProbe canvas(solid(100, 60, qRgb(0, 0, 0)));
        QCOMPARE(canvas.flattened_image(), canvas.current_image());
        place_text(canvas, u"W"_s, QPoint(10, 40));
        // Flattening draws the live text into a separate image. The frame, the frame count and the
        // item must all be unchanged afterwards, so the text can still be edited or taken back.
        const QImage flat = canvas.flattened_image();
        QVERIFY(flat != canvas.current_image());
        QCOMPARE(canvas.current_image(), solid(100, 60, qRgb(0, 0, 0)));
        QCOMPARE(canvas.frames(), 1);
        QCOMPARE(int(canvas._text_items.size()), 1);
    }
};

}  // namespace test_editor_canvas

// The class needs its qualified name because this stands outside the namespace. The moc include
// has to stay at the end of the source, after the class, because a Q_OBJECT class defined in a
// .cpp gets its meta-object code that way.
QUARLO_TEST_MAIN(test_editor_canvas::TestEditorCanvas)
#include "test_editor_canvas.moc"
