// Rounded windows on a real X display: without a compositing manager their transparent
// corners would show black, so they are cut to their shape; once a compositing manager owns
// its selection they are whole again.

#include "platform/window_chrome.h"
#include "ui/kit/rounded_tooltip_filter.h"
#include "ui/kit/rounded_window_shape.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QRegion>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include "support/test_suite.h"

namespace test_rounded_window_shape {

using namespace quarlo;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Another client of the display that claims what a compositing manager claims.
class CompositorStandIn {
public:
    CompositorStandIn() : connection_(xcb_connect(nullptr, &screen_number_)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen_number_);
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()),
            nullptr));
        xcb_set_selection_owner(connection_, window_, atom->atom, XCB_CURRENT_TIME);
        round_trip();
    }
    // The server drops a closed client's selections only once it notices the closed socket,
    // which may come after the next request of another client: the owner window goes first.
    ~CompositorStandIn() {
        xcb_destroy_window(connection_, window_);
        round_trip();
        xcb_disconnect(connection_);
    }

private:
    void round_trip() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    int screen_number_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t window_;
};

QWidget* tooltip_shown_for(QPushButton& button, RoundedToolTipFilter& filter) {
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), QPoint(100, 100));
    QApplication::sendEvent(&button, &event);
    return filter.popup();
}

}  // namespace

class TestRoundedWindowShape : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void theShapeLeavesTheCornersOut() {
        const QRegion shape = rounded_window_shape(QSize(100, 40), 7);
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 39), QPoint(99, 39)})
            QVERIFY(!shape.contains(corner));
        for (const QPoint inside :
             {QPoint(50, 0), QPoint(0, 20), QPoint(50, 20), QPoint(99, 20), QPoint(7, 7)})
            QVERIFY(shape.contains(inside));
    }

    // The session's window manager composites nothing; the stand-in's claim, while it lasts,
    // says a compositing manager runs.
    void aTooltipIsCutToItsShapeOnlyWithoutACompositor() {
        RoundedToolTipFilter* filter = install_rounded_tooltips(qApp);
        QPushButton button(QStringLiteral("Copy"));
        button.setToolTip(QStringLiteral("Copy to clipboard"));
        QVERIFY(!window_chrome().shows_translucency());
        QWidget* popup = tooltip_shown_for(button, *filter);
        QVERIFY(!popup->mask().contains(QPoint(0, 0)));
        QVERIFY(popup->mask().contains(QPoint(popup->width() / 2, popup->height() / 2)));
        {
            CompositorStandIn compositor;
            QVERIFY(window_chrome().shows_translucency());
            QVERIFY(tooltip_shown_for(button, *filter)->mask().isEmpty());
        }
        QVERIFY(!window_chrome().shows_translucency());
        QVERIFY(!tooltip_shown_for(button, *filter)->mask().isEmpty());
        delete filter;
    }
};

}  // namespace test_rounded_window_shape

QUARLO_TEST_MAIN(test_rounded_window_shape::TestRoundedWindowShape)
#include "test_rounded_window_shape.moc"
