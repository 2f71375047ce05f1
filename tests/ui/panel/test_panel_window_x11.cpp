// The panel on a real X display under a window manager: mapped without decorations and above
// other windows, the stay-on-top change on the same X window, Escape and the toggle, and
// clicks outside seen by the system-wide watch. With QUARLO_SHOT_DIR set, the open panel is
// also saved there as "panel.png" (scripts/panel-shot).

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <memory>

#include "support/panel_harness.h"
#include "support/test_environment.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_panel_window_x11 {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// A client of its own, so the checks see what the X server and the window manager hold.
class XServer {
public:
    // Null arguments mean the display named by DISPLAY and its default screen. xcb_connect returns
    // a connection object even when it fails, so failure shows only through ok(), and the
    // destructor can disconnect in both cases.
    XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(connection_); }
    // The connection has one owner; a copy would disconnect it a second time.
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !xcb_connection_has_error(connection_); }

    // A missing reply, as for a window id that no longer exists, counts as not viewable, so the
    // checks after hiding also hold if the window was destroyed.
    bool viewable(xcb_window_t window) const {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return mapped;
    }

    // Reads at most 64 32-bit units from the start of the property. A missing property or one of
    // another type gives an empty list. The reply length is in bytes, so 20 bytes become five
    // values.
    QList<quint32> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) const {
        QList<quint32> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        free(reply);
        return values;
    }

    bool has_state(xcb_window_t window, const char* state) const {
        return cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom(state));
    }

    bool has_type(xcb_window_t window, const char* type) const {
        return cardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM).contains(atom(type));
    }

    // The 0 lets the server create an unknown name, so a state nobody has set still gets an atom
    // and is simply not found in the list.
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

private:
    xcb_connection_t* connection_;
};

// Blocks until xdotool exits. A program that can't be started gives a negative code, so a missing
// xdotool fails the comparison too.
void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute(u"xdotool"_s, arguments), 0);
}

// Screen coordinates. The click goes through the X server, not into Qt's event queue, so it can
// land outside the panel's own window.
void click_at(const QPoint& where) {
    xdotool({u"mousemove"_s, QString::number(where.x()), QString::number(where.y()), u"click"_s,
             u"1"_s});
}

}  // namespace

// Qt Test runs initTestCase() once, then init(), one case and cleanup() for each remaining slot,
// so every case gets a new panel.
class TestPanelWindowX11 : public QObject {
    Q_OBJECT

private:
    test::TestEnvironment env_;
    std::unique_ptr<ConfigManager> store_;
    std::unique_ptr<test::PanelHarness> harness_;
    QuarloClipboardWindow* panel_ = nullptr;
    XServer x_;

    // The platform window's id: Qt makes a new X window for a stay-on-top change, and the
    // widget's own winId() keeps the old one.
    xcb_window_t window() const { return xcb_window_t(panel_->windowHandle()->winId()); }

    // The fixed pointer position makes the panel's place predictable. window() needs the platform
    // window, so it is read only after showing, and each retry asks for the id again.
    void show_panel() {
        QCursor::setPos(200, 150);
        panel_->show_window();
        QVERIFY(QTest::qWaitForWindowExposed(panel_));
        QTRY_VERIFY(x_.viewable(window()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(env_.isValid());
        QVERIFY(x_.ok());
        // On another platform plugin, winId() would not be an X window id and the queries through
        // x_ would mean nothing.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    void init() {
        store_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                 env_.path(u"install_defaults.json"_s));
        // The config path is the same for each case, so the starting value is written explicitly.
        QVERIFY(store_->update({{keys::CLOSE_ON_OUTSIDE_CLICK, false}}));
        harness_ = std::make_unique<test::PanelHarness>(env_.path(u"stack"_s), *store_, nullptr);
        // The system's own pointer watch: these cases click outside on a real X server.
        panel_ = &harness_->build_panel({.with_store = false, .pointer_watches = create_pointer_watch});
    }

    // The harness goes before the store it was built with; init() replaces the store only
    // afterwards.
    void cleanup() {
        panel_ = nullptr;
        harness_.reset();
    }

    void shownPanelIsMappedFramelessAndOnTop() {
        show_panel();
        // 12 pixels right of the pointer at x = 200, and level with it at y = 150.
        QCOMPARE(panel_->pos(), QPoint(212, 150));
        // Motif hints: the decorations flag set and no decorations.
        const QList<quint32> motif = x_.cardinals(window(), "_MOTIF_WM_HINTS", XCB_ATOM_ANY);
        QVERIFY(motif.size() >= 3);
        QVERIFY(motif[0] & 2);
        QCOMPARE(motif[2], 0u);
        QVERIFY(x_.has_type(window(), "_NET_WM_WINDOW_TYPE_UTILITY"));
        // The window manager handles state and activation in its own time, hence the retries.
        QTRY_VERIFY(x_.has_state(window(), "_NET_WM_STATE_ABOVE"));
        QTRY_VERIFY(panel_->isActiveWindow());

        if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            const QRect area = panel_->frameGeometry();
            // Window 0 is the whole screen, so the picture shows what is really displayed in that
            // area.
            const QPixmap shot =
                panel_->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            QVERIFY(shot.save(QDir(dir).filePath(u"panel.png"_s)));
        }

        panel_->hide_window();
        QTRY_VERIFY(!x_.viewable(window()));
    }

    void stayOnTopChangeKeepsPlaceAndSize() {
        show_panel();
        const QRect geometry = panel_->frameGeometry();

        panel_->set_always_on_top(false);
        // Wait for the new window first: one without properties yet would also pass the "not
        // above" check.
        QTRY_VERIFY(x_.viewable(window()));
        QTRY_VERIFY(!x_.has_state(window(), "_NET_WM_STATE_ABOVE"));
        QTRY_COMPARE(panel_->frameGeometry(), geometry);
        // The default of 1 makes missing or short hints fail instead of passing as undecorated.
        QVERIFY(x_.cardinals(window(), "_MOTIF_WM_HINTS", XCB_ATOM_ANY).value(2, 1) == 0);

        panel_->set_always_on_top(true);
        QTRY_VERIFY(x_.viewable(window()));
        QTRY_VERIFY(x_.has_state(window(), "_NET_WM_STATE_ABOVE"));
        QTRY_COMPARE(panel_->frameGeometry(), geometry);

        // The outside-click watch kept running through both changes.
        panel_->set_close_on_outside_click(true);
        // With a 400x500 panel at (212, 150), bottomRight() is (611, 649) and the click lands at
        // (761, 699).
        click_at(geometry.bottomRight() + QPoint(150, 50));
        QTRY_VERIFY(!x_.viewable(window()));
    }

    void escapeAndToggleHide() {
        show_panel();
        // xdotool sends the key to whichever window has the focus, so the panel must be active
        // first.
        QTRY_VERIFY(panel_->isActiveWindow());
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY(!x_.viewable(window()));
        QVERIFY(!panel_->isVisible());

        panel_->toggle();
        // The second toggle hides only a panel that is already shown, so the mapping is awaited in
        // between.
        QTRY_VERIFY(x_.viewable(window()));
        panel_->toggle();
        QTRY_VERIFY(!x_.viewable(window()));
    }

    void clicksOutside() {
        show_panel();
        const QRect area = panel_->frameGeometry();
        const QPoint outside = area.bottomRight() + QPoint(150, 50);

        click_at(outside);
        // Staying open gives no event to wait for; the pause leaves time for an unwanted hide to
        // happen.
        QTest::qWait(300);
        QVERIFY(panel_->isVisible());

        panel_->set_close_on_outside_click(true);
        click_at(area.center());
        QTest::qWait(300);
        QVERIFY(panel_->isVisible());

        // The same point as the first click, so only the changed setting can explain the different
        // result.
        click_at(outside);
        QTRY_VERIFY(!panel_->isVisible());
        QTRY_VERIFY(!x_.viewable(window()));
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPanelWindowX11 test;
    // qExec returns the number of failed cases, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_panel_window_x11

QUARLO_TEST_RUN(test_panel_window_x11::suite_main)

#include "test_panel_window_x11.moc"
