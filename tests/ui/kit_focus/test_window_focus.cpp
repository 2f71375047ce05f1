// Bringing a window forward: a minimised window comes back, and the second attempt never
// reopens a window closed before it came.

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include "ui/kit/window_focus.h"
#include "support/test_suite.h"

namespace test_window_focus {

using namespace quarlo;

namespace {

constexpr int AGAIN_MS = 120;

}  // namespace

class TestWindowFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMinimisedWindowComesBack() {
        QWidget window;
        window.showMinimized();
        focus_window_twice(&window, AGAIN_MS);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QTest::qWait(AGAIN_MS + 80);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    // Escape pressed as soon as the window showed: the second attempt leaves it closed.
    void aWindowClosedBeforeTheSecondAttemptStaysClosed() {
        QWidget window;
        focus_window_twice(&window, AGAIN_MS);
        QVERIFY(window.isVisible());
        window.close();
        QTest::qWait(AGAIN_MS + 80);
        QVERIFY(!window.isVisible());
    }
};

}  // namespace test_window_focus

QUARLO_TEST_MAIN(test_window_focus::TestWindowFocus)
#include "test_window_focus.moc"
