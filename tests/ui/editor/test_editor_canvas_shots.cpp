// The canvas on a real X display at zoom 0.25, 1 and 4 with the crop overlay, a selected
// text item and the previews of the arrow, a filled ellipse and the pixelate region. Each
// scene is checked against the idle canvas (shaded outside the crop, drawn inside the
// selection) and, with QUARLO_SHOT_DIR set, saved there as a PNG (scripts/editor-shots).

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include "canvas_test_support.h"
#include "ui/editor/editor_constants.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_canvas_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Something like a captured window: a title bar, lines of text, coloured marks, and a
// transparent corner where the editor's background shows through.
QImage captured_window() {
    // The alpha channel is needed for the corner cleared at the end. The premultiplied format is
    // one QPainter works on directly.
    QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF4, 0xF5, 0xF8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 480, 36, QColor(0x2D, 0x7D, 0xFF));
    p.setPen(Qt::white);
    p.setFont(QFont(u"DejaVu Sans"_s, 12, QFont::Bold));
    p.drawText(14, 24, u"Quarterly report - draft"_s);
    p.setPen(QColor(0x30, 0x30, 0x38));
    p.setFont(QFont(u"DejaVu Sans"_s, 10));
    for (int line = 0; line < 9; ++line)
        p.drawText(24, 70 + line * 22,
                   u"Revenue line %1: 12,%2 units shipped to region %3"_s.arg(line + 1)
                       .arg(340 + line * 17)
                       .arg(QChar(u'A' + line)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x36, 0xD6, 0x6B));
    p.drawEllipse(QPointF(400, 110), 34, 34);
    p.setBrush(QColor(0xFF, 0xD4, 0x00));
    p.drawRoundedRect(QRectF(360, 180, 90, 50), 8, 8);
    // This mode sets the covered pixels to zero alpha, where a transparent fill in the default
    // mode would change nothing. It stays last because whatever is painted after it would erase
    // too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(420, 270, 60, 50), Qt::transparent);
    return image;
}

// The name selects the checks in scenes() and goes into the row's tag, while the tool goes to
// set_tool(). They differ where a scene stands for a group, as "shape" does with the ellipse tool.
struct Scene {
    QString name;
    QString tool;
};

}  // namespace

class TestEditorCanvasShots : public QObject {
    Q_OBJECT

private:
    // Reads the window back from the screen, so the wait and the event pass give pending paints
    // time to get there. The conversion to RGB32 gives the grabs one format, so that their raw
    // pixel values can be compared.
    static QImage grab_host(QScrollArea& host) {
        QTest::qWait(150);
        QCoreApplication::processEvents();
        return host.screen()
            ->grabWindow(host.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // An unset or empty variable skips the write. The folder has to exist already, since
    // QImage::save() creates none. A failed QVERIFY here is recorded but only leaves this helper,
    // and scenes() goes on.
    static void save(const QImage& shot, const QString& name) {
        if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(name + u".png"_s)));
    }

private Q_SLOTS:
    // Failing here keeps the scenes from running at all, so on another platform plugin no pixels
    // get compared.
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    void scenes_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("tool");
        const Scene scenes[] = {{u"crop"_s, u"crop"_s},
                                {u"text"_s, u"text"_s},
                                {u"arrow"_s, u"arrow"_s},
                                {u"shape"_s, u"ellipse"_s},
                                {u"region"_s, u"pixelate"_s}};
        // Three zooms by five scenes give 15 rows, with tags such as "crop_zoom_0.25" and
        // "shape_zoom_4". The tag doubles as the PNG's file name.
        for (const double zoom : {0.25, 1.0, 4.0}) {
            for (const Scene& scene : scenes) {
                const QString name = u"%1_zoom_%2"_s.arg(scene.name).arg(zoom);
                QTest::newRow(qPrintable(name)) << zoom << scene.name << scene.tool;
            }
        }
    }

    void scenes() {
        QFETCH(double, zoom);
        QFETCH(QString, scene);
        QFETCH(QString, tool);
        auto* canvas = new CanvasProbe(captured_window());
        RecordingHost host(canvas, QSize(640, 440));
        QPalette dark = host.viewport()->palette();
        dark.setColor(QPalette::Window, QColor(0x0F, 0x11, 0x17));
        host.viewport()->setPalette(dark);
        host.viewport()->setAutoFillBackground(true);
        host.setWindowTitle(u"Editor canvas"_s);
        // Zoom, tool, brush and fill are set before the idle grab, so that a later difference from
        // it comes from the gesture and not from the setup.
        canvas->set_zoom(zoom);
        canvas->set_tool(tool);
        canvas->set_brush_size(4);
        canvas->set_shape_fill(true);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Image points of the gesture; at zoom 4 a smaller part so it fits the view.
        const QPoint from = zoom > 2 ? QPoint(30, 40) : QPoint(60, 60);
        const QPoint to = zoom > 2 ? QPoint(150, 120) : QPoint(380, 250);
        const auto widget_point = [zoom](QPoint image_point) {
            // The cast truncates: at zoom 0.25 the image point (380, 250) gives 95 and 62.5, so
            // the widget point is (95, 62).
            return QPoint(int(image_point.x() * zoom), int(image_point.y() * zoom));
        };
        // Has to come after the window is exposed and before any input, because it is the
        // reference for the comparisons below.
        const QImage idle = grab_host(host);

        if (scene == u"text"_s) {
            canvas->set_text_color(QColor(0xFF, 0x33, 0x33));
            canvas->set_text_size(zoom > 2 ? 14 : 28);
            place_text(*canvas, u"Check this total"_s, from + QPoint(0, 30));
            QVERIFY(canvas->_selected_text);
        } else {
            // No release follows, so the drag is still open at the next grab and the picture holds
            // the preview, not a finished edit. The move names no changed button but reports the
            // left one as held.
            send_mouse(canvas, QEvent::MouseButtonPress, widget_point(from), Qt::LeftButton,
                       Qt::LeftButton);
            send_mouse(canvas, QEvent::MouseMove, widget_point(to), Qt::NoButton, Qt::LeftButton);
        }
        const QImage shot = grab_host(host);
        save(shot, QString::fromLatin1(QTest::currentDataTag()));

        // Compare in the view's pixels: the canvas is centred when smaller than the view.
        const QPoint offset = canvas->mapTo(&host, QPoint(0, 0));
        const auto at = [&](QPoint image_point) { return widget_point(image_point) + offset; };
        const QPoint middle = (from + to) / 2;
        if (scene == u"crop"_s) {
            // Half of the start point lies above and left of the selection: (30, 30) for a start
            // of (60, 60). That falls in the blue title bar, which is bright enough for the
            // shading to make it measurably darker.
            const QPoint outside = at(QPoint(from.x() / 2, from.y() / 2));
            QCOMPARE(shot.pixel(at(middle)), idle.pixel(at(middle)));
            QVERIFY(qGray(shot.pixel(outside)) < qGray(idle.pixel(outside)));
        } else if (scene == u"text"_s) {
            // The QVERIFY after place_text() guarantees that the item exists here. The frame is in
            // image coordinates, so its corner goes through at() like the other points.
            const QRect frame = canvas->_selected_text->bounding_rect();
            QCOMPARE(shot.pixelColor(at(frame.topLeft())).name(), u"#6c63ff"_s);
        } else {
            bool changed = false;
            // The margin of 2 view pixels takes in strokes that reach past the drag's corners. At
            // zoom 0.25 the corners (15, 15) and (95, 62) become (13, 13) and (97, 64), before the
            // offset. The scan stops at the first differing pixel.
            const QRect selection = QRect(at(from), at(to)).adjusted(-2, -2, 2, 2);
            for (int y = selection.top(); y <= selection.bottom() && !changed; ++y) {
                for (int x = selection.left(); x <= selection.right() && !changed; ++x)
                    changed = shot.pixel(x, y) != idle.pixel(x, y);
            }
            QVERIFY(changed);
            // Image point (10, 10) lies outside the gesture at each zoom, so a preview that
            // spilled over the canvas would show up here.
            QCOMPARE(shot.pixel(at(QPoint(10, 10))), idle.pixel(at(QPoint(10, 10))));
        }
        QCOMPARE(canvas->frames(), 1);  // previews change no frame
    }
};

}  // namespace test_editor_canvas_shots

QUARLO_TEST_MAIN(test_editor_canvas_shots::TestEditorCanvasShots)
#include "test_editor_canvas_shots.moc"
