// The editor's tools: what each draws or changes, in pixels, with which limits, tags and
// status texts; the text items with their menu.

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QtTest>

#include "canvas_test_support.h"
#include "ui/editor/editor_constants.h"
#include "ui/editor/editor_drawing.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_tools {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;
using editor::FrameTag;

namespace {

// The canvas in its host, as the window holds it; statuses land in host.statuses.
struct Hosted {
    // Declared before host on purpose. Members are initialised in the order of declaration, and
    // host is built from this pointer; the other way round it would receive an uninitialised
    // value.
    CanvasProbe* canvas;
    RecordingHost host;
    explicit Hosted(const QImage& image) : canvas(new CanvasProbe(image)), host(canvas) {}
};

// Compares every pixel with the top-left one. The block's edges are inclusive and the whole block
// must lie inside the image, since pixel() does not accept points outside.
bool block_is_uniform(const QImage& image, const QRect& block) {
    const QRgb first = image.pixel(block.topLeft());
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// Everything outside `inside` is the same in both images.
bool same_outside(const QImage& a, const QImage& b, const QRect& inside) {
    // Walks the size of the first image and reads the second at the same points, so both must be
    // equally large. Comparing with pixel() takes alpha into account as well.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!inside.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

// A 2 px opaque white line drawn straight into the pixels, not by a tool.
QImage transparent_with_line(int width, int height, int y) {
    // Rows y and y + 1 are written, so y may be at most height - 2. qRgb sets alpha to 255, which
    // makes the line opaque on the transparent ground.
    QImage image = transparent_image(width, height);
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, y, qRgb(255, 255, 255));
        image.setPixel(x, y + 1, qRgb(255, 255, 255));
    }
    return image;
}

}  // namespace

// Tests the tools in two ways. With Hosted, simulated mouse events go to the canvas and the status
// texts are collected by the host. With a bare CanvasProbe, select() sets the two corners and a
// _do_ method applies the tool and returns the status text, which also allows corners outside the
// image. Frames, their tags and the pixels of the newest image are then compared.
class TestEditorTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected statuses are looked up through the same translations. The data functions do so too,
    // and they run after this.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    // ---- drags that are too small ------------------------------------------------------

    void clickWithoutMovement_data() {
        QTest::addColumn<QString>("tool");
        // An empty key means that the tool ignores the click without a word. The brush is the only
        // tool here that reports one.
        QTest::addColumn<QString>("status_key");
        using namespace editor;
        for (const QLatin1StringView tool :
             {TOOL_CROP, TOOL_ARROW, TOOL_HIGHLIGHT, TOOL_RECTANGLE, TOOL_ELLIPSE, TOOL_LINE,
              TOOL_BLUR, TOOL_PIXELATE, TOOL_ERASER})
            QTest::newRow(tool.data()) << QString(tool) << QString();
        QTest::newRow("brush") << QString(TOOL_BRUSH) << u"image_editor.status.brush_too_small"_s;
    }

    void clickWithoutMovement() {
        QFETCH(QString, tool);
        QFETCH(QString, status_key);
        Hosted h(pattern_image(80, 60));
        // A second frame, tagged as an annotation and different from the first, gives the eraser
        // something it could remove. The count of 2 below therefore shows that it did nothing, not
        // that there was nothing to do.
        h.canvas->_push(pattern_image(80, 60).mirrored(), FrameTag::annotation);
        h.canvas->set_tool(tool);
        drag(h.canvas, QPoint(30, 30), QPoint(30, 30), 0);
        QCOMPARE(h.canvas->frames(), 2);
        // The whole list is compared, so an extra status would fail as well as a missing one.
        const QStringList expected =
            status_key.isEmpty() ? QStringList() : QStringList{editor_text(status_key)};
        QCOMPARE(h.host.statuses, expected);
    }

    void smallestAcceptedSelections_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QPoint>("end");
        // Frames afterwards. The image itself is the first, so 2 means the tool was applied and 1
        // that it was refused. The eraser rows start with two frames, which makes 3 the mark of
        // success there.
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("status");
        const QString too_small = editor_text(u"image_editor.status.selection_too_small"_s);
        // From (10, 10): (11, 11) selects 2 x 2, (12, 12) selects 3 x 3.
        QTest::newRow("crop 2x2") << u"crop"_s << QPoint(11, 11) << 2
                                  << editor_text(u"image_editor.status.cropped"_s,
                                                 {{u"width"_s, 2}, {u"height"_s, 2}});
        // From (10, 10) to (10, 20) is 1 x 11 pixels. Crop refuses with its own text, while
        // highlight and the shapes use the general one.
        QTest::newRow("crop 1 wide") << u"crop"_s << QPoint(10, 20) << 1
                                     << editor_text(u"image_editor.status.crop_too_small"_s);
        QTest::newRow("highlight 1 high") << u"highlight"_s << QPoint(30, 10) << 1 << too_small;
        QTest::newRow("rectangle 2x2") << u"rectangle"_s << QPoint(11, 11) << 2
                                       << editor_text(u"image_editor.status.shape_drawn"_s);
        QTest::newRow("ellipse 1 wide") << u"ellipse"_s << QPoint(10, 30) << 1 << too_small;
        // Blur and pixelate need 4 pixels on each side, where the other tools accept 2. The next
        // row is 31 wide but only 3 high and is refused, since both sides have to reach the limit.
        QTest::newRow("blur 3x3") << u"blur"_s << QPoint(12, 12) << 1 << too_small;
        QTest::newRow("pixelate 3 high") << u"pixelate"_s << QPoint(40, 12) << 1 << too_small;
        QTest::newRow("blur 4x4") << u"blur"_s << QPoint(13, 13) << 2
                                  << editor_text(u"image_editor.status.blurred"_s);
        // The eraser over a frame whose annotation touched every pixel.
        QTest::newRow("eraser 1 high") << u"eraser"_s << QPoint(30, 10) << 2
                                       << editor_text(u"image_editor.status.nothing_to_erase"_s);
        QTest::newRow("eraser 2x2") << u"eraser"_s << QPoint(11, 11) << 3
                                    << editor_text(u"image_editor.status.erased"_s);
    }

    void smallestAcceptedSelections() {
        QFETCH(QString, tool);
        QFETCH(QPoint, end);
        QFETCH(int, frames);
        QFETCH(QString, status);
        Hosted h(pattern_image(80, 60));
        // The annotation has to be there before the drag, because the eraser works from earlier
        // frames. The other tools start from the single original frame.
        if (tool == u"eraser"_s)
            h.canvas->_push(pattern_image(80, 60).mirrored(), FrameTag::annotation);
        h.canvas->set_tool(tool);
        drag(h.canvas, QPoint(10, 10), end);
        QCOMPARE(h.canvas->frames(), frames);
        QCOMPARE(h.host.statuses, QStringList{status});
    }

    // ---- crop --------------------------------------------------------------------------

    void cropTakesTheSourceBlock() {
        Hosted h(pattern_image(200, 120));
        h.canvas->set_tool(editor::TOOL_CROP);
        // Both corners belong to the selection, so ending at (99, 49) gives 100 x 50 pixels.
        drag(h.canvas, QPoint(0, 0), QPoint(99, 49));
        QCOMPARE(h.canvas->current_image(), pattern_image(200, 120).copy(0, 0, 100, 50));
        // An edit, not an annotation: the eraser looks for annotations and does not treat a crop
        // as something to peel off.
        QCOMPARE(h.canvas->newest_tag(), FrameTag::edit);
        QCOMPARE(h.host.statuses, QStringList{editor_text(u"image_editor.status.cropped"_s,
                                                          {{u"width"_s, 100}, {u"height"_s, 50}})});
    }

    void cropBeyondTheEdgeIsClipped() {
        CanvasProbe canvas(pattern_image(200, 120));
        // Two sides lie outside the 200 x 120 image. What remains is 200 - 150 = 50 wide and 120 -
        // 100 = 20 high, and the status reports this clipped size.
        canvas.select(QPoint(150, 100), QPoint(260, 300));
        QCOMPARE(canvas._do_crop(), editor_text(u"image_editor.status.cropped"_s,
                                                {{u"width"_s, 50}, {u"height"_s, 20}}));
        QCOMPARE(canvas.current_image(), pattern_image(200, 120).copy(150, 100, 50, 20));
    }

    // A refused crop still draws the live text into a frame of its own.
    void refusedCropStillBakesText() {
        CanvasProbe canvas(pattern_image(200, 120));
        place_text(canvas, u"Label"_s, QPoint(20, 60));
        // Taken while the text is still a live item, to show that drawing it into the frame
        // changes no visible pixel.
        const QImage flat = canvas.flattened_image();
        canvas.select(QPoint(199, 10), QPoint(250, 60));  // 1 px of it lies inside
        QCOMPARE(canvas._do_crop(), editor_text(u"image_editor.status.crop_too_small"_s));
        QCOMPARE(canvas.frames(), 2);
        QCOMPARE(canvas.newest_tag(), FrameTag::annotation);
        QVERIFY(canvas._text_items.empty());
        QCOMPARE(canvas.current_image(), flat);
        // One step, although the text was first placed and then drawn into a frame. The two do not
        // add up, and a single undo goes back to the original image.
        QCOMPARE(canvas.undo_steps(), 1);
        canvas.undo();
        QCOMPARE(canvas.current_image(), pattern_image(200, 120));
        QVERIFY(canvas._text_items.empty());  // once that frame is taken back, the text is gone
    }

    // ---- arrow -------------------------------------------------------------------------

    void arrowheadSize_data() {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<bool>("has_head");
        // The two corners of the head's base, in the order the function returns them. The head is
        // 40 % of the arrow's length, at most 24 px, and its half width is 0.42 of the head: 10 px
        // gives 4 and 1.68, 60 px gives 24 and 10.08.
        QTest::addColumn<QPointF>("base1");
        QTest::addColumn<QPointF>("base2");
        QTest::newRow("1 px: no head")
            << QPointF(0, 0) << QPointF(1, 0) << false << QPointF() << QPointF();
        // 10 px long: head 4 long, 1.68 half wide.
        QTest::newRow("10 px") << QPointF(0, 0) << QPointF(10, 0) << true << QPointF(6, 1.68)
                               << QPointF(6, -1.68);
        // Length 10 along (0.6, 0.8). The base's middle is (6, 8) - 4 x (0.6, 0.8) = (3.6, 4.8).
        // Going 1.68 along (-0.8, 0.6) adds (-1.344, 1.008) and gives (2.256, 5.808); the opposite
        // way gives (4.944, 3.792).
        QTest::newRow("10 px diagonal") << QPointF(0, 0) << QPointF(6, 8) << true
                                        << QPointF(2.256, 5.808) << QPointF(4.944, 3.792);
        // From 60 px on: 24 long, 10.08 half wide.
        QTest::newRow("60 px") << QPointF(0, 0) << QPointF(0, 60) << true << QPointF(-10.08, 36)
                               << QPointF(10.08, 36);
        // 40 % of 200 px would be 80, so the limit of 24 applies. The arrow points left, which
        // puts the base at x = 24, to the right of the tip.
        QTest::newRow("200 px") << QPointF(200, 5) << QPointF(0, 5) << true
                                << QPointF(24, 5 - 10.08) << QPointF(24, 5 + 10.08);
    }

    void arrowheadSize() {
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(bool, has_head);
        QFETCH(QPointF, base1);
        QFETCH(QPointF, base2);
        const auto head = editor::arrowhead(p1, p2);
        QCOMPARE(head.has_value(), has_head);
        // Ends the row that expects no head; the lines below dereference the result.
        if (!head)
            return;
        // The first of the three points is the tip and is exactly the arrow's end.
        QCOMPARE((*head)[0], p2);
        QCOMPARE((*head)[1], base1);  // QPointF compares fuzzily
        QCOMPARE((*head)[2], base2);
    }

    void shortArrowIsDrawnWithoutHead() {
        CanvasProbe canvas(transparent_image(40, 20));
        canvas.set_brush_color(Qt::red);
        // One pixel long, the case for which arrowhead() returns nothing. The line itself must
        // still be drawn and count as an annotation.
        canvas.select(QPoint(10, 10), QPoint(11, 10));
        QCOMPARE(canvas._do_arrow(), editor_text(u"image_editor.status.arrow_drawn"_s));
        QCOMPARE(canvas.newest_tag(), FrameTag::annotation);
        QVERIFY(canvas.current_image().pixelColor(10, 10).alpha() > 0);
        // Four pixels beside the line nothing may be drawn.
        QCOMPARE(canvas.current_image().pixelColor(10, 14).alpha(), 0);
    }

    // ---- opacity -----------------------------------------------------------------------

    // At 40 % the brush keeps its colour's strength; the other tools fade. Probed where the
    // pen or fill covers the pixel whole, on a transparent image so alpha is what was drawn.
    void opacityPerTool_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QPoint>("probe");
        // At 40 %, 255 becomes 102. The highlight's 64 is 40 % of 160 and the fills' 32 is 40 % of
        // 80, so these two are fainter than a line at the same setting. The brush takes no part
        // and stays at 255.
        QTest::addColumn<int>("alpha");
        // Drags from (10, 10) to (50, 40), pen 6 px wide.
        QTest::newRow("brush") << u"brush"_s << false << QPoint(30, 25) << 255;
        // 10 px along the arrow, since (8, 6) is that far from its start and on its line. The
        // probe stays near the tail, away from the head.
        QTest::newRow("arrow") << u"arrow"_s << false << QPoint(18, 16) << 102;
        QTest::newRow("line") << u"line"_s << false << QPoint(30, 25) << 102;
        QTest::newRow("highlight") << u"highlight"_s << false << QPoint(30, 25) << 64;
        // On the left edge of the rectangle, halfway down, where the 6 px pen covers the pixel.
        // The row after it probes the middle, which stays empty without a fill.
        QTest::newRow("rectangle outline") << u"rectangle"_s << false << QPoint(10, 25) << 102;
        QTest::newRow("rectangle inside") << u"rectangle"_s << false << QPoint(30, 25) << 0;
        QTest::newRow("rectangle fill") << u"rectangle"_s << true << QPoint(30, 25) << 32;
        // x = 10 is the ellipse's leftmost point at mid height: the box runs from y = 10 to 40, so
        // its middle is 25.
        QTest::newRow("ellipse outline") << u"ellipse"_s << false << QPoint(10, 25) << 102;
        QTest::newRow("ellipse fill") << u"ellipse"_s << true << QPoint(30, 25) << 32;
    }

    void opacityPerTool() {
        QFETCH(QString, tool);
        QFETCH(bool, fill);
        QFETCH(QPoint, probe);
        QFETCH(int, alpha);
        Hosted h(transparent_image(60, 50));
        h.canvas->set_tool(tool);
        h.canvas->set_brush_color(QColor(0, 0, 255));
        h.canvas->set_brush_size(6);
        h.canvas->set_opacity(40);
        h.canvas->set_shape_fill(fill);
        drag(h.canvas, QPoint(10, 10), QPoint(50, 40), 8);
        // A stroke or shape makes one new frame, also when outline and fill are both drawn.
        QCOMPARE(h.canvas->frames(), 2);
        QCOMPARE(h.canvas->newest_tag(), FrameTag::annotation);
        const QColor drawn = h.canvas->current_image().pixelColor(probe);
        QCOMPARE(drawn.alpha(), alpha);
        // A fully transparent pixel has no meaningful colour, so the blue value is compared only
        // where something was drawn.
        if (alpha > 0)
            QCOMPARE(drawn.blue(), 255);
    }

    void alphaRoundsHalfToEven_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("alpha");
        // 255 x 0.30 = 76.5 goes down to 76 and 255 x 0.70 = 178.5 down to 178, but 255 x 0.50 =
        // 127.5 goes up to 128. A tie goes to the even neighbour; rounding ties upwards would give
        // 77 and 179.
        QTest::newRow("255 at 30") << 255 << 30 << 76;
        QTest::newRow("255 at 70") << 255 << 70 << 178;
        QTest::newRow("255 at 50") << 255 << 50 << 128;
        QTest::newRow("160 at 10") << 160 << 10 << 16;
        QTest::newRow("220 at 100") << 220 << 100 << 220;
    }

    void alphaRoundsHalfToEven() {
        QFETCH(int, maximum);
        QFETCH(int, opacity);
        QFETCH(int, alpha);
        QCOMPARE(editor::alpha_for_opacity(maximum, opacity), alpha);
    }

    void highlightReportsTheDraggedSize() {
        Hosted h(pattern_image(200, 120));
        h.canvas->set_tool(editor::TOOL_HIGHLIGHT);
        // The drag covers 150 to 260 and 100 to 140, which is 111 x 41, and that is the size
        // reported. Only 50 x 20 of it lies inside the image. Crop, in contrast, reports the
        // clipped size.
        drag(h.canvas, QPoint(150, 100), QPoint(260, 140));
        QCOMPARE(h.host.statuses, QStringList{editor_text(u"image_editor.status.highlighted"_s,
                                                          {{u"width"_s, 111}, {u"height"_s, 41}})});
        QCOMPARE(h.canvas->current_image().size(), QSize(200, 120));
        // The image's last corner is tinted, so the highlight reaches the edge; the next check
        // shows that it stays within the clipped area.
        QVERIFY(h.canvas->current_image().pixel(199, 119) !=
                pattern_image(200, 120).pixel(199, 119));
        QVERIFY(same_outside(h.canvas->current_image(), pattern_image(200, 120),
                             QRect(150, 100, 50, 20)));
    }

    // ---- brush -------------------------------------------------------------------------

    void brushPointsHaveLength_data() {
        QTest::addColumn<QList<QPoint>>("points");
        // True as soon as the pointer has moved between two points. The row that returns to its
        // start counts as well, because the path has a length although its ends coincide.
        QTest::addColumn<bool>("length");
        QTest::newRow("none") << QList<QPoint>{} << false;
        QTest::newRow("one") << QList<QPoint>{{3, 3}} << false;
        QTest::newRow("one twice") << QList<QPoint>{{3, 3}, {3, 3}} << false;
        QTest::newRow("moved late") << QList<QPoint>{{3, 3}, {3, 3}, {4, 3}} << true;
        QTest::newRow("back to the start") << QList<QPoint>{{3, 3}, {9, 9}, {3, 3}} << true;
    }

    void brushPointsHaveLength() {
        QFETCH(QList<QPoint>, points);
        QFETCH(bool, length);
        QCOMPARE(editor::brush_points_have_length(points), length);
        // The renderer must agree with the predicate: no length gives no image, so no frame can
        // come from a stroke that did not move.
        QCOMPARE(
            editor::render_brush_stroke(transparent_image(10, 10), points, Qt::red, 4).has_value(),
            length);
    }

    void brushStrokeFollowsThePointer() {
        Hosted h(transparent_image(100, 60));
        h.canvas->set_tool(editor::TOOL_BRUSH);
        h.canvas->set_brush_color(QColor(0, 200, 0, 128));
        h.canvas->set_brush_size(4);
        send_mouse(h.canvas, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton,
                   Qt::LeftButton);
        // The same position is sent twice in a row. It must be stored once, which leaves three
        // points for four events.
        for (const QPoint p : {QPoint(50, 10), QPoint(50, 10), QPoint(50, 50)})
            send_mouse(h.canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(h.canvas->_brush_points,
                 (QList<QPoint>{{10, 10}, {50, 10}, {50, 50}}));  // a repeated point is kept once
        send_mouse(h.canvas, QEvent::MouseButtonRelease, QPoint(90, 50), Qt::LeftButton,
                   Qt::NoButton);
        const QImage& image = h.canvas->current_image();
        QCOMPARE(h.host.statuses, QStringList{editor_text(u"image_editor.status.brush_drawn"_s)});
        // Its own alpha, once, also where two segments meet.
        QCOMPARE(image.pixelColor(30, 10).alpha(), 128);
        // The corner where both segments meet. Drawn one over the other they would add up to more
        // than 128; the stroke has to be painted as one path.
        QCOMPARE(image.pixelColor(50, 10).alpha(), 128);
        QCOMPARE(image.pixelColor(50, 30).alpha(), 128);
        // (70, 50) lies between the last move and the release point, so it would be painted if the
        // release added a segment.
        QCOMPARE(image.pixelColor(70, 50).alpha(), 0);  // the release point is not taken
        // Cleared after the stroke, so the next one does not start from old points.
        QVERIFY(h.canvas->_brush_points.isEmpty());
    }

    // ---- blur and pixelate ---------------------------------------------------------------

    // 20 x 6 is reduced to 2 x 1 and enlarged again: all six rows alike, and the colours
    // outside untouched.
    void blurOfTwentyBySix() {
        CanvasProbe canvas(pattern_image(60, 40));
        // 10 to 29 is 20 columns, 10 to 15 is 6 rows.
        canvas.select(QPoint(10, 10), QPoint(29, 15));
        QCOMPARE(canvas._do_region_filter(false), editor_text(u"image_editor.status.blurred"_s));
        const QImage& image = canvas.current_image();
        for (int y = 11; y <= 15; ++y) {
            // With a single reduced row there is nothing to vary from top to bottom, so each row
            // must equal the first one, y = 10.
            for (int x = 10; x <= 29; ++x)
                QCOMPARE(image.pixel(x, y), image.pixel(x, 10));
        }
        QVERIFY(image.pixel(10, 10) != pattern_image(60, 40).pixel(10, 10));
        QVERIFY(same_outside(image, pattern_image(60, 40), QRect(10, 10, 20, 6)));
        // Tagged as an edit, so a blur on its own gives the eraser nothing to take back.
        QCOMPARE(canvas.newest_tag(), FrameTag::edit);
    }

    void pixelateMakesUniformBlocks_data() {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QRect>("region");
        // Normally 12 px. The 11 x 11 region is smaller than that and becomes a single block of
        // its own size.
        QTest::addColumn<int>("block");
        QTest::newRow("11 x 11 becomes one colour")
            << pattern_image(40, 40) << QRect(5, 5, 11, 11) << 11;
        // 48 / 12 = 4 by 36 / 12 = 3 blocks, laid out from the region's corner (8, 4) and not from
        // the image's.
        QTest::newRow("48 x 36 in 12 px blocks")
            << pattern_image(80, 60) << QRect(8, 4, 48, 36) << 12;
        // The line covers rows 14 and 15, the bottom of the first row of blocks (4 to 15). Those
        // blocks mix opaque and transparent pixels and must still come out uniform, alpha
        // included.
        QTest::newRow("transparent, 24 x 24")
            << transparent_with_line(40, 40, 14) << QRect(4, 4, 24, 24) << 12;
    }

    void pixelateMakesUniformBlocks() {
        QFETCH(QImage, source);
        QFETCH(QRect, region);
        QFETCH(int, block);
        CanvasProbe canvas(source);
        canvas.select(region.topLeft(), region.bottomRight());
        QCOMPARE(canvas._do_region_filter(true), editor_text(u"image_editor.status.pixelated"_s));
        const QImage& image = canvas.current_image();
        // Starts at the region's corner in steps of one block. The sizes in the data are multiples
        // of the block, so no square reaches beyond the region.
        for (int y = region.top(); y <= region.bottom(); y += block) {
            for (int x = region.left(); x <= region.right(); x += block)
                QVERIFY2(block_is_uniform(image, QRect(x, y, block, block)),
                         qPrintable(u"block at %1,%2"_s.arg(x).arg(y)));
        }
        QVERIFY(same_outside(image, source, region));
    }

    // Over transparency the blurred pixels replace the line; blending would keep it opaque.
    void blurOnTransparencyLeavesNoOpaqueLine() {
        const QImage source = transparent_with_line(40, 40, 20);
        CanvasProbe canvas(source);
        // The selection spans the full width and keeps the line in rows 20 and 21 well inside.
        canvas.select(QPoint(0, 10), QPoint(39, 30));
        canvas._do_region_filter(false);
        const QImage& image = canvas.current_image();
        for (int y = 10; y <= 30; ++y) {
            for (int x = 0; x < 40; ++x)
                QVERIFY2(image.pixelColor(x, y).alpha() < 255,
                         qPrintable(u"%1,%2"_s.arg(x).arg(y)));
        }
        // The line must be blurred and not simply removed, so some of it has to remain.
        QVERIFY(image.pixelColor(20, 20).alpha() > 0);
    }

    // ---- smart eraser ------------------------------------------------------------------

    void eraserPeelsAnnotationsNewestFirst() {
        const QImage base = pattern_image(120, 80);
        CanvasProbe canvas(base);
        canvas.set_brush_color(Qt::red);
        // Two crossing arrows in different colours, each in its own annotation frame. The images
        // after each are kept as the states the eraser should go back to.
        canvas.select(QPoint(10, 20), QPoint(100, 40));
        canvas._do_arrow();
        const QImage after_first = canvas.current_image();
        canvas.set_brush_color(Qt::blue);
        canvas.select(QPoint(10, 60), QPoint(100, 30));
        canvas._do_arrow();
        const QImage after_second = canvas.current_image();
        const QRect region(0, 0, 120, 80);

        canvas.select(region.topLeft(), region.bottomRight());
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.erased"_s));
        QCOMPARE(canvas.newest_tag(), FrameTag::erase);
        // The first pass over the whole image removes only the newer arrow. The result is a new
        // frame tagged as an erase; the older frames stay.
        QCOMPARE(canvas.current_image(), after_first);

        canvas.select(region.topLeft(), region.bottomRight());
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.erased"_s));
        // The second pass has to look past the erase frame just made and take the next older
        // annotation, not the same one again.
        QCOMPARE(canvas.current_image(), base);

        canvas.select(region.topLeft(), region.bottomRight());
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.nothing_to_erase"_s));
        // One original, two arrows and two successful passes make 5. The third pass found nothing
        // and added no frame.
        QCOMPARE(canvas.frames(), 5);
        QCOMPARE(canvas.current_image(), base);
        // Makes sure the arrows differ in their pixels, as the first comparison would otherwise
        // hold without anything being erased.
        QVERIFY(after_second != after_first);
    }

    void eraserRestoresOnlyTheRegion() {
        const QImage base = pattern_image(120, 80);
        Hosted h(base);
        h.canvas->set_tool(editor::TOOL_RECTANGLE);
        drag(h.canvas, QPoint(10, 10), QPoint(110, 70));
        const QImage drawn = h.canvas->current_image();
        h.canvas->set_tool(editor::TOOL_ERASER);
        // Columns 0 to 59 of 120, the left half in full height. The rectangle crosses the border,
        // so its left part must vanish and its right part must stay as drawn.
        drag(h.canvas, QPoint(0, 0), QPoint(59, 79));
        const QImage& image = h.canvas->current_image();
        QCOMPARE(image.copy(0, 0, 60, 80), base.copy(0, 0, 60, 80));
        QCOMPARE(image.copy(60, 0, 60, 80), drawn.copy(60, 0, 60, 80));
        QCOMPARE(h.host.statuses.last(), editor_text(u"image_editor.status.erased"_s));
    }

    // Blending the restored pixels over the annotation would restore nothing here.
    void eraserGivesTransparencyBack() {
        const QImage base = transparent_image(80, 60);
        CanvasProbe canvas(base);
        canvas.select(QPoint(5, 30), QPoint(75, 30));
        canvas._do_arrow();
        canvas.select(QPoint(0, 0), QPoint(79, 59));
        // The restored pixels are fully transparent, so they have to replace what is there, alpha
        // included.
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.erased"_s));
        QCOMPARE(canvas.current_image(), base);
        canvas.select(QPoint(0, 0), QPoint(79, 59));
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.nothing_to_erase"_s));
    }

    // Restoring the region also takes back later changes inside it, a blur among them.
    void eraserTakesBackALaterBlur() {
        const QImage base = pattern_image(80, 60);
        CanvasProbe canvas(base);
        canvas.select(QPoint(5, 30), QPoint(75, 30));
        canvas._do_arrow();
        canvas.select(QPoint(0, 20), QPoint(79, 40));
        // This later frame is an edit. The eraser goes back to the state before the arrow, and the
        // blur inside the region goes with it.
        canvas._do_region_filter(false);
        canvas.select(QPoint(0, 0), QPoint(79, 59));
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.erased"_s));
        QCOMPARE(canvas.current_image(), base);
    }

    void eraserIgnoresFramesOfAnotherSize_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("crop") << u"crop"_s;
        QTest::newRow("rotate a non-square image") << u"rotate"_s;
        QTest::newRow("resize") << u"resize"_s;
        QTest::newRow("no annotation at all") << u"none"_s;
    }

    void eraserIgnoresFramesOfAnotherSize() {
        QFETCH(QString, change);
        CanvasProbe canvas(pattern_image(120, 80));
        // The arrow is drawn before the size changes, so its frame no longer fits the current
        // image. Without this step the last row has no annotation to find at all.
        if (change != u"none"_s) {
            canvas.select(QPoint(5, 40), QPoint(115, 40));
            canvas._do_arrow();
        }
        if (change == u"crop"_s) {
            // 0 to 99 by 0 to 79 makes the image 100 x 80. Rotating gives 80 x 120 and resizing
            // 100 x 80, so each of the three differs from the original 120 x 80.
            canvas.select(QPoint(0, 0), QPoint(99, 79));
            canvas._do_crop();
        } else if (change == u"rotate"_s) {
            canvas.rotate();
        } else if (change == u"resize"_s) {
            canvas.resize_image(100, 80);
        } else {
            // Adds a frame of the same size but tagged as an edit, so the tag alone must keep the
            // eraser from using it.
            canvas.select(QPoint(0, 0), QPoint(9, 9));
            canvas._do_region_filter(true);
        }
        const int frames = canvas.frames();
        // 80 x 80 fits inside each of the resulting sizes, so no row depends on clipping.
        canvas.select(QPoint(0, 0), QPoint(79, 79));
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.nothing_to_erase"_s));
        QCOMPARE(canvas.frames(), frames);
    }

    void eraserWithASingleFrame() {
        CanvasProbe canvas(pattern_image(20, 20));
        canvas.select(QPoint(0, 0), QPoint(19, 19));
        QCOMPARE(canvas._do_eraser(), editor_text(u"image_editor.status.nothing_to_erase"_s));
        // With the original image alone there is no earlier state to go back to, and the attempt
        // adds no frame.
        QCOMPARE(canvas.frames(), 1);
    }

    // ---- text items --------------------------------------------------------------------

    void placeText_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("item_text");
        // The status shows the text as entered, shortened to 30 characters and marked with an
        // ellipsis, while the item gets it trimmed and in full. So "  hello  " keeps its spaces in
        // the status only.
        QTest::addColumn<QString>("status_text");
        QTest::newRow("trimmed") << u"  hello  "_s << true << u"hello"_s << u"  hello  "_s;
        const QString forty = u"abcdefghij"_s.repeated(4);
        QTest::newRow("40 characters") << forty << true << forty << forty.left(30) + u"…"_s;
        QTest::newRow("exactly 30") << forty.left(30) << true << forty.left(30) << forty.left(30);
        // Each of these emoji takes two UTF-16 units. The cut counts whole characters: 30 of 31
        // remain, where cutting at 30 units would keep just 15.
        const QString emoji = u"😀"_s.repeated(31);
        QTest::newRow("31 emoji") << emoji << true << emoji << u"😀"_s.repeated(30) + u"…"_s;
        QTest::newRow("blank") << u"   "_s << true << QString() << QString();
        QTest::newRow("cancelled") << u"hello"_s << false << QString() << QString();
    }

    void placeText() {
        QFETCH(QString, entered);
        QFETCH(bool, accept);
        QFETCH(QString, item_text);
        QFETCH(QString, status_text);
        Hosted h(pattern_image(200, 100));
        // Pushing a frame and undoing it leaves one redo step. Placing a text must drop it; a
        // blank or cancelled entry must leave it.
        h.canvas->_push(pattern_image(200, 100).mirrored());
        h.canvas->undo();
        h.canvas->set_tool(editor::TOOL_TEXT);
        h.canvas->set_text_color(QColor(0, 255, 255));
        h.canvas->set_text_size(30);
        // Armed before the press, because the canvas asks for the text while it handles the mouse
        // event.
        answer_next_text(entered, accept);
        send_mouse(h.canvas, QEvent::MouseButtonPress, QPoint(20, 60), Qt::LeftButton,
                   Qt::LeftButton);
        send_mouse(h.canvas, QEvent::MouseButtonRelease, QPoint(20, 60), Qt::LeftButton,
                   Qt::NoButton);
        if (item_text.isEmpty()) {
            QVERIFY(h.canvas->_text_items.empty());
            QVERIFY(h.host.statuses.isEmpty());
            QCOMPARE(h.canvas->redo_steps(), 1);
            return;
        }
        QCOMPARE(int(h.canvas->_text_items.size()), 1);
        const TextItem& item = *h.canvas->_text_items.front();
        QCOMPARE(item.text, item_text);
        QCOMPARE(item.pos, QPoint(20, 60));
        QCOMPARE(item.color, QColor(0, 255, 255));
        QCOMPARE(item.size, 30);
        // A text just placed is also the selected one.
        QCOMPARE(h.canvas->_selected_text, &item);
        QCOMPARE(h.canvas->redo_steps(), 0);
        // The text stays a separate item and is not drawn into a frame yet, so it can still be
        // moved and edited.
        QCOMPARE(h.canvas->frames(), 1);
        QCOMPARE(h.host.statuses.first(),
                 editor_text(u"image_editor.status.text_placed"_s, {{u"text"_s, status_text}}));
    }

    void textItemGeometryFromFontMetrics() {
        TextItem item{u"Hello"_s, QPoint(40, 50), Qt::yellow, 18};
        QCOMPARE(item.font().pointSize(), 18);
        QVERIFY(item.font().bold());
        const QRect metrics = QFontMetrics(item.font()).boundingRect(item.text);
        // pos is the left end of the baseline, the origin QFontMetrics measures from. The
        // rectangle is moved there and widened by 6 px on each side, which makes short texts
        // easier to hit.
        QCOMPARE(item.bounding_rect(), metrics.translated(40, 50).adjusted(-6, -6, 6, 6));
        QVERIFY(item.bounding_rect().contains(QPoint(41, 48)));
    }

    void movingATextItem() {
        Hosted h(pattern_image(200, 100));
        h.canvas->set_tool(editor::TOOL_TEXT);
        place_text(*h.canvas, u"Move me"_s, QPoint(20, 60));
        h.host.statuses.clear();
        // Grabbed in the middle of its rectangle. The item moves by the pointer's distance, (30,
        // 15), and so from (20, 60) to (50, 75); it does not jump to the pointer.
        const QPoint grab = h.canvas->_text_items.front()->bounding_rect().center();
        drag(h.canvas, grab, grab + QPoint(30, 15));
        QCOMPARE(h.canvas->_text_items.front()->pos, QPoint(50, 75));
        QCOMPARE(h.host.statuses, QStringList{editor_text(u"image_editor.status.text_moved"_s)});
        QCOMPARE(h.canvas->cursor().shape(), Qt::SizeAllCursor);
        QCOMPARE(h.canvas->frames(), 1);
        // The one step is the placing. Moving adds neither an undo step nor a frame.
        QCOMPARE(h.canvas->undo_steps(), 1);

        h.host.statuses.clear();  // a click on an item that does not move it
        // The grab point has moved along with the item. A plain click there reports a move too.
        drag(h.canvas, grab + QPoint(30, 15), grab + QPoint(30, 15), 0);
        QCOMPARE(h.host.statuses, QStringList{editor_text(u"image_editor.status.text_moved"_s)});
    }

    void overlapGrabsTheLaterItem() {
        CanvasProbe canvas(pattern_image(200, 100));
        place_text(canvas, u"First"_s, QPoint(20, 60));
        place_text(canvas, u"Second"_s, QPoint(30, 64));
        // (40, 55) lies in both rectangles. The item placed last wins, the one at the back of the
        // list.
        QCOMPARE(canvas._hit_text(QPoint(40, 55)), canvas._text_items.back().get());
        QCOMPARE(canvas._hit_text(QPoint(190, 10)), nullptr);
    }

    // The text menu opens only with the text tool and only over a text item.
    void textMenuOpensOnlyOverAnItem_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("menu");
        QTest::newRow("over the item") << u"text"_s << QPoint(30, 55) << true;
        QTest::newRow("beside it") << u"text"_s << QPoint(180, 10) << false;
        QTest::newRow("other tool") << u"crop"_s << QPoint(30, 55) << false;
    }

    void textMenuOpensOnlyOverAnItem() {
        QFETCH(QString, tool);
        QFETCH(QPoint, at);
        QFETCH(bool, menu);
        CanvasProbe canvas(pattern_image(200, 100));
        // The item is placed with the text tool in each row; the row's own tool is set afterwards.
        canvas.set_tool(editor::TOOL_TEXT);
        place_text(canvas, u"Item"_s, QPoint(20, 60));
        // Deselected, so the check at the end shows that opening the menu selected the item and
        // not the placing.
        canvas._selected_text = nullptr;
        canvas.set_tool(tool);

        QStringList entries;
        bool seen = false;
        // The menu may run its own event loop inside sendEvent, so it has to be read and closed
        // from a timer. If it stayed open, sendEvent would not return.
        QTimer::singleShot(50, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                seen = true;
                for (QAction* action : popup->actions())
                    entries << (action->isSeparator() ? u"-"_s : action->text());
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas.mapToGlobal(at));
        QApplication::sendEvent(&canvas, &event);
        // Where no menu opens, the timer has not fired yet. Waiting past its 50 ms lets it run
        // while the locals it captured by reference still exist, and gives "no menu" time to be
        // proven wrong.
        QTest::qWait(80);
        QCOMPARE(seen, menu);
        if (!menu)
            return;
        QCOMPARE(entries, (QStringList{editor_text(u"image_editor.edit_text"_s),
                                       editor_text(u"image_editor.change_color"_s),
                                       editor_text(u"image_editor.change_size"_s), u"-"_s,
                                       editor_text(u"common.delete"_s)}));
        QCOMPARE(canvas._selected_text, canvas._text_items.front().get());
    }

    // Edit, colour, size and delete are no undo steps and leave the redo lists alone.
    void textMenuActions_data() {
        // The index in the menu's action list. The separator takes index 3, so delete is 4.
        QTest::addColumn<int>("entry");
        QTest::newRow("edit") << 0;
        QTest::newRow("colour") << 1;
        QTest::newRow("size") << 2;
        QTest::newRow("delete") << 4;
    }

    void textMenuActions() {
        QFETCH(int, entry);
        Hosted h(pattern_image(200, 100));
        // The steps up to the redo build a state with a live text and one frame left to redo. A
        // redo count of zero could not show whether a menu action empties the list.
        h.canvas->_push(pattern_image(200, 100).mirrored());
        h.canvas->undo();
        h.canvas->set_tool(editor::TOOL_TEXT);
        place_text(*h.canvas, u"Old"_s, QPoint(20, 60));
        h.canvas->_push(pattern_image(200, 100).mirrored());  // empties redo
        h.canvas->undo();
        h.canvas->undo();
        h.canvas->redo();  // the text item is back, the frame waits for redo
        // Fetched only now, after undo and redo have taken the item away and put it back.
        TextItem* item = h.canvas->_text_items.front().get();
        h.host.statuses.clear();
        // Noted before the action, so that each entry can be compared with the state it started
        // from.
        const int undo = h.canvas->undo_steps();
        const int redo = h.canvas->redo_steps();
        QCOMPARE(redo, 1);

        if (entry == 0) {
            answer_next_text(u"  a text that is longer than thirty characters  "_s);
        } else if (entry == 1) {
            answer_next_dialog([](QDialog* dialog) {
                qobject_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(10, 20, 30));
                dialog->accept();
            });
        } else if (entry == 2) {
            answer_next_dialog([](QDialog* dialog) {
                dialog->findChild<QSpinBox*>()->setValue(42);
                dialog->accept();
            });
        }
        // The menu is built but not shown, and its action is triggered directly. The dialog
        // answers above have to be armed by then, because trigger() runs the dialog.
        std::unique_ptr<QMenu> menu(h.canvas->_text_item_menu(item));
        menu->actions().at(entry)->trigger();

        QCOMPARE(h.canvas->redo_steps(), redo);
        if (entry == 0) {
            QCOMPARE(item->text, u"a text that is longer than thirty characters"_s);
            // The status is cut to 30 characters of the text as entered: two spaces and 28 more.
            // Unlike the status for a placed text, it ends without an ellipsis.
            QCOMPARE(h.host.statuses,
                     QStringList{editor_text(u"image_editor.status.text_updated"_s,
                                             {{u"text"_s, u"  a text that is longer than t"_s}})});
        } else if (entry == 1) {
            QCOMPARE(item->color, QColor(10, 20, 30));
            // The new colour also goes to the host, and the text placed next takes it: the change
            // sets the canvas's text colour as well as the item's. The size below works the same
            // way.
            QCOMPARE(h.host.colors, QList<QColor>{QColor(10, 20, 30)});
            place_text(*h.canvas, u"New"_s, QPoint(20, 90));
            QCOMPARE(h.canvas->_text_items.back()->color, QColor(10, 20, 30));
        } else if (entry == 2) {
            QCOMPARE(item->size, 42);
            QCOMPARE(h.host.sizes, QList<int>{42});
            place_text(*h.canvas, u"New"_s, QPoint(20, 90));
            QCOMPARE(h.canvas->_text_items.back()->size, 42);
        } else {
            // The item has left the list, so this branch works without the item pointer.
            QVERIFY(h.canvas->_text_items.empty());
            QCOMPARE(h.canvas->_selected_text, nullptr);
            // Deleting takes the item's own placing step with it; no step is added that could
            // bring the text back.
            QCOMPARE(h.canvas->undo_steps(), undo - 1);
            QCOMPARE(h.host.statuses,
                     QStringList{editor_text(u"image_editor.status.text_deleted"_s)});
        }
    }

    void cancelledMenuDialogsChangeNothing() {
        CanvasProbe canvas(pattern_image(200, 100));
        place_text(canvas, u"Same"_s, QPoint(20, 60));
        TextItem* item = canvas._text_items.front().get();
        answer_next_text(u"other"_s, false);
        canvas._edit_text_item(item);
        // Accepted, but blank. It counts like a cancelled dialog, and the item keeps its old text.
        answer_next_text(u"   "_s);
        canvas._edit_text_item(item);
        answer_next_dialog([](QDialog* dialog) { dialog->reject(); });
        canvas._change_text_color(item);
        answer_next_dialog([](QDialog* dialog) {
            // The value is changed before the dialog is rejected, so a size applied while the user
            // is still choosing would show in the last check.
            dialog->findChild<QSpinBox*>()->setValue(99);
            dialog->reject();
        });
        canvas._change_text_size(item);
        QCOMPARE(item->text, u"Same"_s);
        // Yellow at 18 points is what the canvas gives a text when neither has been set, so these
        // values are the ones from placing it.
        QCOMPARE(item->color, QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(item->size, 18);
    }
};

}  // namespace test_editor_tools

QUARLO_TEST_MAIN(test_editor_tools::TestEditorTools)
#include "test_editor_tools.moc"
