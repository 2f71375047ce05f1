/*
 * Asks a live X server, through one ForegroundWindow, which window is active, who owns it and what
 * it is called, and compares the answers with windows the cases build themselves. Windows come
 * from two sources: shownWindow() makes Qt windows that the window manager handles, and RawClient
 * uses its own xcb connection to make bare ones carrying just the properties a case needs. The two
 * connections are not ordered against each other, so a case calls sync() on the RawClient before
 * it queries windows_. Changes that depend on the window manager arrive later still and are polled
 * for with the QTRY macros. Focus, clipboard ownership and root properties belong to the server,
 * so they can carry over from one case to the next.
 */
#include "platform/foreground_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include "support/test_suite.h"

namespace test_x11_foreground_window {

using namespace quarlo;

namespace {

// xcb hands out replies allocated with malloc and leaves them to the caller, so unique_ptr must
// release them with free instead of delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A second client of the display, to build windows the way other programs do.
class RawClient {
public:
    // A null display name makes xcb take the server from DISPLAY. The iterator starts at the first
    // screen, and its root serves as the default parent of new windows.
    RawClient() : connection_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    // The server destroys a client's windows when its connection closes, so cases leave their
    // windows to this destructor. A window under test must therefore be queried while its
    // RawClient is still in scope.
    ~RawClient() { xcb_disconnect(connection_); }

    // The id is picked on the client side, so the function returns before the server has seen the
    // request. The window starts unmapped, and stays out of the window manager's hands until map()
    // is called.
    xcb_window_t create_window(xcb_window_t parent = XCB_WINDOW_NONE) {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window,
                          parent == XCB_WINDOW_NONE ? screen_->root : parent, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        return window;
    }
    void set_class(xcb_window_t window, const QByteArray& instance, const QByteArray& name) {
        // The NUL after each name is part of the value and is counted: "idle" and "Idle" give 4 +
        // 1 + 4 + 1 = 10 bytes.
        const QByteArray names = instance + '\0' + name + '\0';
        set_property(window, "WM_CLASS", "STRING", 8, names.constData(), quint32(names.size()));
    }
    // For a child of the root, a running window manager receives this as a request and then takes
    // the window under its management.
    void map(xcb_window_t window) { xcb_map_window(connection_, window); }
    void own_clipboard(xcb_window_t window) {
        xcb_set_selection_owner(connection_, window, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    }
    // The count is in items of the given format, not in bytes: one 32-bit window id is count 1,
    // while text of format 8 uses its byte length. Replace mode lets a second call overwrite the
    // first value.
    void set_property(xcb_window_t window, const char* name, const char* type, int format,
                      const void* data, quint32 count) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type),
                            quint8(format), count, data);
    }
    void destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }
    void delete_root_property(const char* name) {
        xcb_delete_property(connection_, screen_->root, atom(name));
    }
    // The server accepts the focus only for a viewable window. If that window later stops being
    // viewable, the focus goes to its parent.
    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    // Under a window manager that frames its clients, the parent of a top-level window is the
    // frame and not the root. A failed query gives XCB_WINDOW_NONE.
    xcb_window_t parent_of(xcb_window_t window) {
        std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    bool root_has_property(const char* name) {
        std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, screen_->root, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        // Asking for a missing property is no error: the server still replies, with type None. The
        // type therefore decides, not the presence of a reply.
        return reply && reply->type != XCB_ATOM_NONE;
    }
    xcb_window_t root() const { return screen_->root; }
    // The server handles one connection's requests in order, so once this reply is here everything
    // sent before has taken effect. Waiting for it also flushes the output buffer, without which
    // the requests might not have left yet.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    // The 0 asks the server to create the atom if it does not exist yet. Each call waits for a
    // round trip, and a failed one gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, quint16(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* connection_;
    // Points into the setup data owned by connection_, so it is valid only until the disconnect.
    xcb_screen_t* screen_;
};

// Returns before the window is on screen or active, so the caller must wait for the state it
// needs. Dropping the returned pointer destroys the window.
std::unique_ptr<QRasterWindow> shownWindow(const QString& title) {
    auto window = std::make_unique<QRasterWindow>();
    window->setTitle(title);
    window->resize(200, 120);
    window->show();
    window->requestActivate();
    return window;
}

}  // namespace

class TestX11ForegroundWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ForegroundWindow> windows_;

private Q_SLOTS:
    void initTestCase() {
        // The cases pass winId() to the server as an X window id, which holds only under the xcb
        // plugin. A failure here keeps the other cases from running.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        windows_ = create_foreground_window();
    }

    void ourActiveWindowIsNamedWithTitleProcessAndProgram() {
        // The check mark and the dash lie outside Latin-1, so the title survives only if it is
        // read from a UTF-8 property.
        const QString title = QStringLiteral("Quarlo ✓ — fenêtre de test");
        auto window = shownWindow(title);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const WindowId id = window->winId();
        QTRY_COMPARE(windows_->active_window(), std::optional<WindowId>(id));
        QCOMPARE(windows_->window_title(id), title);
        QCOMPARE(windows_->window_process_id(id), QCoreApplication::applicationPid());
        QVERIFY(windows_->process_info_available());
        QCOMPARE(windows_->process_file_name(QCoreApplication::applicationPid()),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(windows_->is_window(id));
    }

    void activateBringsAnotherWindowToFront() {
        auto first = shownWindow(QStringLiteral("first"));
        QVERIFY(QTest::qWaitForWindowActive(first.get()));
        auto second = shownWindow(QStringLiteral("second"));
        // The second window must really be in front first, or the check below could pass without
        // activate() having changed anything.
        QVERIFY(QTest::qWaitForWindowActive(second.get()));
        QVERIFY(windows_->activate(first->winId()));
        QTRY_COMPARE(windows_->active_window(), std::optional<WindowId>(first->winId()));
    }

    void goneWindowsAnswerNothingAndNeverEndTheProcess_data() {
        QTest::addColumn<bool>("closedOwnWindow");
        QTest::newRow("window closed a moment ago") << true;
        QTest::newRow("id that never existed") << false;
    }
    void goneWindowsAnswerNothingAndNeverEndTheProcess() {
        QFETCH(bool, closedOwnWindow);
        WindowId id = 0x7ffffff0;
        if (closedOwnWindow) {
            auto window = shownWindow(QStringLiteral("short-lived"));
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            id = window->winId();
            // The server may handle the destruction a little later, hence the polling below before
            // the other answers are checked.
            window.reset();
        }
        QTRY_VERIFY(!windows_->is_window(id));
        // No value means the window is gone. A living window without a title gives an empty string
        // instead, as titleFallsBackToTheOldNameProperty() checks.
        QCOMPARE(windows_->window_title(id), std::nullopt);
        QCOMPARE(windows_->window_process_id(id), std::nullopt);
        QVERIFY(!windows_->activate(id));
        QVERIFY(!windows_->is_window(0));
        QCOMPARE(windows_->process_file_name(0), std::nullopt);
    }

    void processOfAWindowWithoutUsablePidComesFromTheServer_data() {
        QTest::addColumn<bool>("foreignMachine");
        QTest::newRow("no _NET_WM_PID") << false;
        QTest::newRow("pid of another machine") << true;
    }
    void processOfAWindowWithoutUsablePidComesFromTheServer() {
        QFETCH(bool, foreignMachine);
        RawClient client;
        const xcb_window_t window = client.create_window();
        if (foreignMachine) {
            // Process 1 exists on this machine too, so an answer that ignored the machine name
            // would be 1 instead of this process's id.
            const quint32 init = 1;
            client.set_property(window, "_NET_WM_PID", "CARDINAL", 32, &init, 1);
            const QByteArray host = "far-away.invalid";
            client.set_property(window, "WM_CLIENT_MACHINE", "STRING", 8, host.constData(),
                                quint32(host.size()));
        }
        client.sync();
        // The window belongs to this process's second connection.
        QCOMPARE(windows_->window_process_id(window), QCoreApplication::applicationPid());
    }

    void titleFallsBackToTheOldNameProperty() {
        RawClient client;
        const xcb_window_t plain = client.create_window();
        // Four bytes, the last being é in Latin-1. Alone it is not valid UTF-8, so decoding the
        // property as UTF-8 would not give "café".
        const QByteArray latin1 = "caf\xe9";
        client.set_property(plain, "WM_NAME", "STRING", 8, latin1.constData(), 4);
        const xcb_window_t unnamed = client.create_window();
        client.sync();
        QCOMPARE(windows_->window_title(plain), QStringLiteral("café"));
        QCOMPARE(windows_->window_title(unnamed), QString());
    }

    // WM_CLASS is two texts, each ended by a NUL; a window without one, or gone, has none.
    void windowClassIsBothNames() {
        RawClient client;
        const xcb_window_t terminal = client.create_window();
        // The length is given because the text would otherwise end at the first NUL: 5 + 1 + 5 + 1
        // = 12 bytes.
        const QByteArray names("xterm\0XTerm\0", 12);
        client.set_property(terminal, "WM_CLASS", "STRING", 8, names.constData(), quint32(names.size()));
        const xcb_window_t unnamed = client.create_window();
        const xcb_window_t gone = client.create_window();
        client.destroy(gone);
        client.sync();
        QCOMPARE(windows_->window_class(terminal), (QStringList{QStringLiteral("xterm"), QStringLiteral("XTerm")}));
        QCOMPARE(windows_->window_class(unnamed), QStringList());
        QCOMPARE(windows_->window_class(gone), QStringList());
        QCOMPARE(windows_->window_class(0), QStringList());
    }

    // The window that owns the clipboard is rarely the one that names its program; each row
    // builds the windows the way the program named does (measured under Xvfb with jwm).
    void programOfTheClipboardOwnerIsFound_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("hidden owner naming its client leader (pcmanfm, Firefox)") << "leader";
        QTest::newRow("text window inside its top-level window (xterm)") << "child";
        QTest::newRow("bare owner beside its managed window (Tk)") << "managed";
        QTest::newRow("owner with a class of its own") << "itself";
        QTest::newRow("bare owner alone (Chromium's)") << "bare";
    }
    void programOfTheClipboardOwnerIsFound() {
        QFETCH(QString, shape);
        RawClient client;
        xcb_window_t owner = client.create_window();
        // Stays empty for the "bare" row, where no window names a program and program_window()
        // must say so.
        std::optional<WindowId> program;
        if (shape == QStringLiteral("leader")) {
            const xcb_window_t leader = client.create_window();
            client.set_class(leader, "pcmanfm", "Pcmanfm");
            // The owner has no class itself; this property is its only pointer to the window that
            // has one.
            client.set_property(owner, "WM_CLIENT_LEADER", "WINDOW", 32, &leader, 1);
            program = leader;
        } else if (shape == QStringLiteral("child")) {
            const xcb_window_t top = client.create_window();
            client.set_class(top, "xterm", "XTerm");
            client.destroy(owner);
            // Replaces the owner made above with a grandchild of top. The window between them has
            // no class either, so the search has to climb two levels to reach "xterm".
            owner = client.create_window(client.create_window(top));
            program = top;
        } else if (shape == QStringLiteral("managed")) {
            const xcb_window_t shown = client.create_window();
            client.set_class(shown, "idle", "Idle");
            // Nothing on the owner refers to this window; they share only the client that made
            // them. Mapping it is what brings it to the window manager's list.
            client.map(shown);
            program = shown;
        } else if (shape == QStringLiteral("itself")) {
            client.set_class(owner, "keepassxc", "KeePassXC");
            program = owner;
        }
        // Comes after the branches because the "child" row destroys the first owner and puts
        // another in its place.
        client.own_clipboard(owner);
        client.sync();
        QCOMPARE(windows_->clipboard_owner(), std::optional<WindowId>(owner));
        // The window is this process's second connection's.
        QCOMPARE(windows_->client_process_id(owner), QCoreApplication::applicationPid());
        // The window manager takes a moment to list a window it manages.
        QTRY_COMPARE(windows_->program_window(owner), program);
    }

    void queriesFromSeveralThreadsAtOnce() {
        auto window = shownWindow(QStringLiteral("busy"));
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const WindowId id = window->winId();
        // The threads only count wrong answers; the verdict is given on the main thread once all
        // have ended.
        std::atomic<int> wrong{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&] {
                // Four threads with 200 rounds each make 800 rounds on the one windows_ object,
                // with up to three queries per round.
                for (int i = 0; i < 200; ++i) {
                    if (windows_->window_title(id) != QStringLiteral("busy") ||
                        !windows_->window_process_id(id) || !windows_->active_window())
                        ++wrong;
                }
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            QVERIFY(thread->wait(30000));
        QCOMPARE(wrong.load(), 0);
    }

    // A window manager may call a window active that takes no keys (a notice it raised): the
    // answer is then the window the keys go to.
    void aWindowThatTakesNoKeysLeavesTheAnswerToTheFocus() {
        auto typing = shownWindow(QStringLiteral("typing here"));
        QVERIFY(QTest::qWaitForWindowActive(typing.get()));
        RawClient client;
        const xcb_window_t notice = client.create_window();
        // WM_HINTS: the input flag set, and input false.
        const quint32 hints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
        client.set_property(notice, "WM_HINTS", "WM_HINTS", 32, hints, 9);
        // Writes the property in the window manager's place. The notice is never mapped, so it
        // becomes the active window by this value alone.
        client.set_property(client.root(), "_NET_ACTIVE_WINDOW", "WINDOW", 32, &notice, 1);
        client.sync();
        QCOMPARE(windows_->active_window(), std::optional<WindowId>(typing->winId()));
        // Only the second word differs from the hints above, so the changed answer below comes
        // from the input hint and nothing else.
        const quint32 takes_keys[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        client.set_property(notice, "WM_HINTS", "WM_HINTS", 32, takes_keys, 9);
        client.sync();
        QCOMPARE(windows_->active_window(), std::optional<WindowId>(notice));
        client.destroy(notice);
        client.sync();
    }

    // Last: it takes the active-window property from the root until the next focus change.
    void withoutActiveWindowPropertyTheFocusedClientIsFoundBehindItsFrame() {
        auto window = shownWindow(QStringLiteral("framed"));
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const WindowId id = window->winId();
        RawClient client;
        const xcb_window_t frame = client.parent_of(xcb_window_t(id));
        // Without a frame around the window, the search this case is about would not take place.
        QVERIFY(frame != client.root());
        client.delete_root_property("_NET_ACTIVE_WINDOW");
        // The focus goes to the frame and not to the client, so the expected id can only be found
        // by looking below the focused window.
        client.focus(frame);
        client.sync();
        // Makes sure the window manager has not written the property again after the focus change;
        // otherwise the answer could simply come from there.
        QVERIFY(!client.root_has_property("_NET_ACTIVE_WINDOW"));
        QCOMPARE(windows_->active_window(), std::optional<WindowId>(id));
        QVERIFY(windows_->activate(id));
    }
};

}  // namespace test_x11_foreground_window

QUARLO_TEST_MAIN(test_x11_foreground_window::TestX11ForegroundWindow)
#include "test_x11_foreground_window.moc"
