// The canvas driven by the pointer at zoom 0.25, 1 and 4, held in a scroll area wired as the
// editor window wires it: drags land on the image pixels the zoom maps them to, and a pan
// moves the view exactly as far as the pointer went on screen.

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "canvas_test_support.h"
#include "ui/editor/editor_constants.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_pointer {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Presses `button` over the view's point (250, 150), moves the pointer on screen by
// `steps` times `step`, and releases. Each event's widget position is where that screen point
// lies over the canvas now, after the scrolls the earlier moves caused.
void pan_on_screen(QWidget* canvas, QScrollArea* host, Qt::MouseButton button, QPoint step,
                   int steps) {
    QPoint screen = host->viewport()->mapToGlobal(QPoint(250, 150));
    const auto send = [&](QEvent::Type type, Qt::MouseButton changed, Qt::MouseButtons held) {
        send_mouse(canvas, type, QPointF(canvas->mapFromGlobal(screen)), QPointF(screen), changed,
                   held);
    };
    send(QEvent::MouseButtonPress, button, button);
    for (int i = 0; i < steps; ++i) {
        screen += step;
        send(QEvent::MouseMove, Qt::NoButton, button);
    }
    send(QEvent::MouseButtonRelease, button, Qt::NoButton);
}

}  // namespace

class TestEditorPointer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void cropDragAtZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("cropped");
        QTest::newRow("zoom 1") << 1.0 << QPoint(10, 20) << QPoint(109, 69)
                                << QRect(10, 20, 100, 50);
        // 42/4 = 10.5 and 18/4 = 4.5 round down to even, 202/4 = 50.5 down, 102/4 = 25.5 up.
        QTest::newRow("zoom 4, ties to even")
            << 4.0 << QPoint(42, 18) << QPoint(202, 102) << QRect(10, 4, 41, 23);
        QTest::newRow("zoom 4, dragged back")
            << 4.0 << QPoint(203, 101) << QPoint(41, 19) << QRect(10, 5, 42, 21);
        QTest::newRow("zoom 0.25")
            << 0.25 << QPoint(3, 5) << QPoint(26, 15) << QRect(12, 20, 93, 41);
        QTest::newRow("zoom 0.25, past the edge")
            << 0.25 << QPoint(90, 60) << QPoint(130, 99) << QRect(360, 240, 40, 60);
    }

    void cropDragAtZoom() {
        QFETCH(double, zoom);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, cropped);
        const QImage source = pattern_image(400, 300);
        auto* canvas = new CanvasProbe(source);
        RecordingHost host(canvas, QSize(300, 200));
        canvas->set_zoom(zoom);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.horizontalScrollBar()->setValue(host.horizontalScrollBar()->maximum() / 2);

        drag(canvas, from, to, 6);
        QCOMPARE(canvas->current_image(), source.copy(cropped));
        QCOMPARE(host.statuses, QStringList{editor_text(u"image_editor.status.cropped"_s,
                                                        {{u"width"_s, cropped.width()},
                                                         {u"height"_s, cropped.height()}})});
        QCOMPARE(canvas->size(), QSize(qMax(1, int(std::nearbyint(cropped.width() * zoom))),
                                       qMax(1, int(std::nearbyint(cropped.height() * zoom)))));
    }

    // The pointer moves 200 px left and 100 px up on screen in 10 px steps. Each step's
    // widget position is where the pointer is over the canvas now, after the previous scroll.
    void panFollowsThePointer_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("space");
        // Each makes an 800 x 600 canvas in a 300 x 200 view.
        QTest::newRow("zoom 1, middle button") << 1.0 << QSize(800, 600) << false;
        QTest::newRow("zoom 4, middle button") << 4.0 << QSize(200, 150) << false;
        QTest::newRow("zoom 0.25, middle button") << 0.25 << QSize(3200, 2400) << false;
        QTest::newRow("zoom 1, Space and left") << 1.0 << QSize(800, 600) << true;
        QTest::newRow("zoom 4, Space and left") << 4.0 << QSize(200, 150) << true;
    }

    void panFollowsThePointer() {
        QFETCH(double, zoom);
        QFETCH(QSize, image);
        QFETCH(bool, space);
        auto* canvas = new CanvasProbe(pattern_image(image.width(), image.height()));
        RecordingHost host(canvas, QSize(300, 200));
        canvas->set_zoom(zoom);
        canvas->set_tool(editor::TOOL_ARROW);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(canvas->size(), QSize(800, 600));
        QScrollBar* h = host.horizontalScrollBar();
        QScrollBar* v = host.verticalScrollBar();
        h->setValue(100);
        v->setValue(100);

        const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
        if (space) {
            QTest::keyPress(canvas, Qt::Key_Space);
            QCOMPARE(canvas->cursor().shape(), Qt::OpenHandCursor);
        }
        QList<Qt::CursorShape> cursors;
        QObject::connect(canvas, &Canvas::pan_requested, canvas,
                         [&] { cursors << canvas->cursor().shape(); });
        pan_on_screen(canvas, &host, button, QPoint(-10, -5), 20);
        QCOMPARE(cursors, QList<Qt::CursorShape>(20, Qt::ClosedHandCursor));

        QCOMPARE(h->value(), 300);
        QCOMPARE(v->value(), 200);
        // The press started no tool.
        QCOMPARE(canvas->frames(), 1);
        QVERIFY(host.statuses.isEmpty());
        QCOMPARE(canvas->cursor().shape(), space ? Qt::OpenHandCursor : Qt::CrossCursor);
        if (space) {
            QTest::keyRelease(canvas, Qt::Key_Space);
            QCOMPARE(canvas->cursor().shape(), Qt::CrossCursor);
        }
    }

    // A held Space repeats its press and release; only the first press and the last release
    // count, so the pan keeps going.
    void spaceRepeatsAreIgnored() {
        auto* canvas = new CanvasProbe(pattern_image(800, 600));
        RecordingHost host(canvas, QSize(300, 200));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::keyPress(canvas, Qt::Key_Space);
        QKeyEvent repeat_release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QApplication::sendEvent(canvas, &repeat_release);
        QKeyEvent repeat_press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QApplication::sendEvent(canvas, &repeat_press);
        pan_on_screen(canvas, &host, Qt::LeftButton, QPoint(-10, 0), 10);
        QCOMPARE(host.horizontalScrollBar()->value(), 100);
        QCOMPARE(canvas->frames(), 1);
    }
};

}  // namespace test_editor_pointer

QUARLO_TEST_MAIN(test_editor_pointer::TestEditorPointer)
#include "test_editor_pointer.moc"
