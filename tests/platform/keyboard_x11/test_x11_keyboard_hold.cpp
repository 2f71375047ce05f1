// While the keyboard is held, the server's focus on one of our windows is reported, also when
// it comes back before the toolkit has counted it gone; a focus that only follows the pointer
// is none, and nothing is reported once the hold is released.

#include "platform/keyboard_hold.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRasterWindow>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include "support/test_suite.h"

namespace test_x11_keyboard_hold {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Another program's connection: it moves the focus and the pointer as a window manager would.
class Mover {
public:
    Mover() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Mover() { xcb_disconnect(connection_); }
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }
    void pointer_to(int x, int y) {
        xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, qint16(x), qint16(y));
        sync();
    }

    xcb_window_t root() const { return root_; }

private:
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// Outside the window manager's hands: it neither moves their focus nor follows the pointer.
std::unique_ptr<QRasterWindow> bare_window(const QRect& geometry) {
    auto window = std::make_unique<QRasterWindow>();
    window->setFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    window->setGeometry(geometry);
    window->show();
    return window;
}

}  // namespace

class TestX11KeyboardHold : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void theServersFocusOnOurWindowsIsReported_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("reported");
        QTest::newRow("focus given to the window") << u"focus"_s << true;
        QTest::newRow("focus taken and given back at once") << u"back"_s << true;
        QTest::newRow("pointer root, pointer over the window") << u"pointer root"_s << false;
        QTest::newRow("focus given after the release") << u"after release"_s << false;
    }
    void theServersFocusOnOurWindowsIsReported() {
        QFETCH(QString, move);
        QFETCH(bool, reported);
        auto first = bare_window(QRect(100, 100, 200, 120));
        auto second = bare_window(QRect(400, 100, 200, 120));
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));
        Mover mover;
        mover.pointer_to(700, 500);
        mover.focus(move == u"back"_s ? first->winId() : second->winId());
        QTRY_COMPARE(QGuiApplication::focusWindow(), move == u"back"_s ? first.get() : second.get());

        std::unique_ptr<KeyboardHold> hold = create_keyboard_hold();
        QList<QPointer<QWindow>> focused;
        QVERIFY(hold->hold([&focused](QWindow* window) { focused.append(window); }));
        QVERIFY(hold->holding());
        if (move == u"after release"_s)
            hold->release(nullptr);
        if (move == u"back"_s)
            mover.focus(mover.root());
        if (move == u"pointer root"_s) {
            mover.pointer_to(150, 150);
            mover.focus(XCB_INPUT_FOCUS_POINTER_ROOT);
        } else {
            mover.focus(first->winId());
        }

        if (reported) {
            QTRY_COMPARE(focused.size(), 1);
            QCOMPARE(focused.first(), first.get());
        } else if (move == u"after release"_s) {
            // The toolkit has seen the focus event; a report would have been queued behind it.
            QTRY_COMPARE(QGuiApplication::focusWindow(), first.get());
            QCoreApplication::processEvents();
            QCOMPARE(focused.size(), 0);
        } else {
            // Events come in order: the focus given to the other window marks the point.
            mover.focus(second->winId());
            QTRY_COMPARE(focused.size(), 1);
            QCOMPARE(focused.first(), second.get());
        }
        hold->release(nullptr);
    }
};

}  // namespace test_x11_keyboard_hold

QUARLO_TEST_MAIN(test_x11_keyboard_hold::TestX11KeyboardHold)
#include "test_x11_keyboard_hold.moc"
