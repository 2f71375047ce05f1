/*
 * Exercises hotkeys, pasting, mouse watching and the pointer position on a live X server, with
 * xdotool as the user at the keyboard and mouse. initTestCase creates the platform backends once
 * and the tests share them, while hotkey managers, editor windows and held keys belong to a single
 * test. Keys and locks are global to the server, so small guard objects undo them at the end of
 * their scope. Input arrives through the event loop or another thread, so expected results are
 * polled for and unwanted ones are given a fixed wait.
 */
#include "core/input/cursor_position.h"
#include "core/input/hotkey_manager.h"
#include "core/input/paste_simulation.h"
#include "core/input/win_mouse_hook.h"
#include "platform/clipboard_access.h"
#include "platform/foreground_window.h"
#include "platform/hotkey_backend.h"
#include "platform/input_synth.h"
#include "platform/pointer_watch.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include "support/test_suite.h"

namespace test_x11_input {

using namespace quarlo;

namespace {

const QList<Qt::Key> CTRL_V = {Qt::Key_Control, Qt::Key_V};
// Waits for the command to exit. A failure marks the test as failed, but QCOMPARE returns only
// from this function, so the caller goes on.
void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

// Keys pressed for a test come up again however the test ends, so the next one starts clean.
class HeldKeys {
public:
    explicit HeldKeys(QStringList keys) : keys_(std::move(keys)) {
        xdotool(QStringList{QStringLiteral("keydown")} + keys_);
    }
    ~HeldKeys() { QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("keyup")} + keys_); }

private:
    QStringList keys_;
};

// A lock key switched on for a test is switched off again however the test ends.
class LockOn {
public:
    // A lock key toggles, so one press switches it on and the one in the destructor off again;
    // this relies on the lock being off at the start. An empty key stands for no lock and sends
    // nothing.
    explicit LockOn(const QString& key) : key_(key) {
        if (!key_.isEmpty())
            xdotool({QStringLiteral("key"), key_});
    }
    ~LockOn() {
        if (!key_.isEmpty())
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key_});
    }

private:
    QString key_;
};

// Key presses as they reach the root window, auto-repeated ones included.
class RootKeyPresses : public QAbstractNativeEventFilter {
public:
    RootKeyPresses() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~RootKeyPresses() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // The type is tested first because message points to an xcb event only for that type. The
        // mask drops the top bit, which X sets on events sent by another client, so both kinds
        // compare equal to XCB_KEY_PRESS.
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++count;
        return false;
    }
    int count = 0;
};

// Another program's client, holding a key combination or reading the lock state.
class OtherClient {
public:
    // A connection of its own makes this a separate client to the X server, so that its grab
    // conflicts with one made by the program under test.
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    bool grab_ctrl_alt_space() {
        const xcb_keycode_t space = keycode_of_space();
        // The checked request waits for the server's verdict and gives null on success. A grab
        // holds for exactly these modifiers, so this takes the combination with the locks off.
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root_,
                                              XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, space,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    quint16 modifier_state() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        // The mask carries the lock bits next to Ctrl, Shift and the rest. Without a reply the
        // state reads as 0. The reply is allocated by xcb and has to be freed here.
        const quint16 mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    xcb_keycode_t keycode_of_space() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // Both ends count, hence the + 1. X keycodes start no lower than 8, so the largest count
        // is 255 - 8 + 1 = 248 and fits the quint8 below.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, quint8(count)),
            nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping) && !found; ++i) {
            // The table is flat, with keysyms_per_keycode entries for each keycode, so dividing
            // the index gives the row. With 7 entries a row and a lowest keycode of 8, index 399
            // is row 57 and keycode 65.
            if (syms[i] == 0x20)
                found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
        // syms points into mapping, so this has to wait until the loop is done.
        std::free(mapping);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// A small window of another application, with the line edit that receives the paste.
struct EditorWindow {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    EditorWindow() {
        window.setWindowTitle(QStringLiteral("paste target"));
        (new QVBoxLayout(&window))->addWidget(edit);
        window.resize(300, 80);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
};

}  // namespace

class TestX11Input : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HotkeyBackend> hotkeys_;
    std::unique_ptr<ForegroundWindow> windows_;
    std::unique_ptr<InputSynth> input_;
    std::unique_ptr<ClipboardAccess> clipboard_;

    bool pasteInto(EditorWindow& editor, const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        // The text has to be on the clipboard before the keys go out. The result tells only about
        // the keys: the line edit takes the text later, in the event loop, so callers poll for it.
        clipboard_->write(std::move(data));
        return send_paste_keys(*windows_, *input_, CTRL_V, editor.window.winId());
    }

private Q_SLOTS:
    void initTestCase() {
        // The tests talk to the X server directly, so another Qt platform ends the run here; Qt
        // Test skips the remaining tests when initTestCase fails.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        hotkeys_ = create_hotkey_backend();
        windows_ = create_foreground_window();
        input_ = create_input_synth();
        clipboard_ = create_clipboard_access();
    }

    // An X key grab matches the modifier state exactly, lock bits included. A hotkey grabbed for
    // Ctrl+Alt alone would be silent with NumLock or CapsLock on, which these rows would show.
    void hotkeyFiresOncePerPressWhateverTheLocks_data() {
        QTest::addColumn<QString>("lockKey");
        QTest::addColumn<quint16>("lockMask");
        QTest::newRow("no lock") << QString() << quint16(0);
        QTest::newRow("NumLock on") << QStringLiteral("Num_Lock") << quint16(XCB_MOD_MASK_2);
        QTest::newRow("CapsLock on") << QStringLiteral("Caps_Lock") << quint16(XCB_MOD_MASK_LOCK);
    }
    void hotkeyFiresOncePerPressWhateverTheLocks() {
        QFETCH(QString, lockKey);
        QFETCH(quint16, lockMask);
        HotkeyManager manager(*hotkeys_, STACK_PASTE_NEXT_HOTKEY_ID);
        int presses = 0;
        QVERIFY(manager.register_hotkey(QStringLiteral("ctrl+alt+space"), [&] { ++presses; }));
        OtherClient state;
        const LockOn lock(lockKey);
        // Makes sure the lock really is on, or the row would test nothing; without a lock both
        // sides are 0.
        QCOMPARE(state.modifier_state() & lockMask, lockMask);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_COMPARE(presses, 1);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_COMPARE(presses, 2);
        QTest::qWait(100);
        QCOMPARE(presses, 2);
    }

    void heldCombinationFiresOnceThoughTheKeyRepeats() {
        HotkeyManager manager(*hotkeys_, STACK_PASTE_NEXT_HOTKEY_ID);
        int presses = 0;
        QVERIFY(manager.register_hotkey(QStringLiteral("ctrl+alt+space"), [&] { ++presses; }));
        RootKeyPresses seen;
        {
            const HeldKeys held({QStringLiteral("ctrl+alt+space")});
            QTest::qWait(1500);
        }
        QTest::qWait(100);
        // Guards the result below: had the server not repeated the key, a single call would prove
        // nothing.
        QVERIFY2(seen.count > 5, "the server did not repeat the held key");
        QCOMPARE(presses, 1);
    }

    void unregisteredHotkeyNoLongerFires() {
        HotkeyManager manager(*hotkeys_, STACK_PASTE_NEXT_HOTKEY_ID);
        int presses = 0;
        QVERIFY(manager.register_hotkey(QStringLiteral("ctrl+alt+space"), [&] { ++presses; }));
        manager.unregister();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTest::qWait(300);
        QCOMPARE(presses, 0);
    }

    void combinationHeldByAnotherClientIsRefusedAndThePanelFallsBack() {
        test::TestEnvironment environment;
        QVERIFY(cfg().set(keys::HOTKEY, QStringLiteral("ctrl+alt+space")));
        OtherClient other;
        QVERIFY(other.grab_ctrl_alt_space());

        HotkeyManager stack(*hotkeys_, STACK_PASTE_NEXT_HOTKEY_ID);
        QTest::ignoreMessage(QtCriticalMsg,
                             "Failed to register hotkey (mods=16387, vk=32), error=BadAccess: "
                             "another program holds the combination");
        QVERIFY(!stack.register_hotkey(QStringLiteral("ctrl+alt+space"), [] {}));
        QVERIFY(!stack.is_registered());

        HotkeyManager panel(*hotkeys_);
        int toggles = 0;
        const QString configured = cfg().get(keys::HOTKEY).toString();
        QCOMPARE(register_saved_hotkey(panel, configured, [&] { ++toggles; }),
                 QStringLiteral("alt+v"));
        // Falling back changes what is registered, not what is saved: the user's choice stays in
        // the settings.
        QCOMPARE(cfg().get(keys::HOTKEY).toString(), QStringLiteral("ctrl+alt+space"));
        xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_COMPARE(toggles, 1);
    }

    void secondIdOfThisProgramCannotTakeTheSameCombination() {
        HotkeyManager first(*hotkeys_, STACK_RESTART_HOTKEY_ID);
        HotkeyManager second(*hotkeys_, STACK_SKIP_HOTKEY_ID);
        int presses = 0;
        QVERIFY(first.register_hotkey(QStringLiteral("ctrl+alt+r"), [&] { ++presses; }));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("already registered")));
        // The spelling differs only in case, so it is the same combination and belongs to the
        // first id. Unregistering the refused manager must leave the first one's registration
        // alone, which the key press then shows.
        QVERIFY(!second.register_hotkey(QStringLiteral("Ctrl+Alt+R"), [] {}));
        second.unregister();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+r")});
        QTRY_COMPARE(presses, 1);
    }

    void malformedTextsRegisterNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("trailing plus") << "ctrl+";
        QTest::newRow("no main key") << "ctrl+alt";
        QTest::newRow("two keys") << "alt+v+x";
        QTest::newRow("unknown modifier") << "hyper+q";
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('q'));
    }
    void malformedTextsRegisterNothing() {
        QFETCH(QString, text);
        HotkeyManager manager(*hotkeys_);
        // The pattern is anchored at the start so that a refusal by the X server, which logs
        // another message, does not pass for a parse error.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to parse hotkey")));
        QVERIFY(!manager.register_hotkey(text, [] {}));
        QVERIFY(!manager.is_registered());
    }

    void pasteTypesCtrlVIntoTheFocusedWindow_data() {
        QTest::addColumn<QString>("held");
        QTest::newRow("nothing held") << QString();
        QTest::newRow("shift held") << QStringLiteral("shift");
    }
    void pasteTypesCtrlVIntoTheFocusedWindow() {
        QFETCH(QString, held);
        EditorWindow editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        QTRY_COMPARE(windows_->active_window(), std::optional<WindowId>(editor.window.winId()));
        std::optional<HeldKeys> holding;
        if (!held.isEmpty())
            holding.emplace(QStringList{held});
        // The row's name makes each text different, so text left from an earlier row cannot pass
        // for this one. The tick mark lies outside Latin-1 and tests the encoding.
        const QString text = QStringLiteral("pasted ✓ %1").arg(QString::fromUtf8(QTest::currentDataTag()));
        // Ctrl+Shift+V is no paste for a line edit: the text arrives only with Shift up.
        QVERIFY(pasteInto(editor, text));
        QTRY_COMPARE(editor.edit->text(), text);
        QCOMPARE(input_->is_key_down(Qt::Key_Shift), !held.isEmpty());
        QVERIFY(!input_->is_key_down(Qt::Key_Control));
        QVERIFY(!input_->is_key_down(Qt::Key_V));
    }

    void pasteWithTheStackHotkeyHeldSendsPlainCtrlVAndKeepsTheHotkeyAlive() {
        HotkeyManager manager(*hotkeys_, STACK_PASTE_NEXT_HOTKEY_ID);
        int presses = 0;
        QVERIFY(manager.register_hotkey(QStringLiteral("ctrl+alt+space"), [&] { ++presses; }));
        EditorWindow editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        std::optional<HeldKeys> holding;
        holding.emplace(QStringList{QStringLiteral("ctrl"), QStringLiteral("alt")});
        QVERIFY(pasteInto(editor, QStringLiteral("from the stack")));
        QTRY_COMPARE(editor.edit->text(), QStringLiteral("from the stack"));
        QVERIFY(input_->is_key_down(Qt::Key_Control));
        QVERIFY(input_->is_key_down(Qt::Key_Alt));
        // Ctrl and Alt are down again after the paste, so Space alone completes the hotkey. A
        // count of exactly 1 also shows that the paste itself did not set it off.
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        QTRY_COMPARE(presses, 1);
        holding.reset();
        QVERIFY(!input_->is_key_down(Qt::Key_Control));
    }

    // The keys a hotkey paste waits for, read from the server at one moment.
    void keysDownReportsTheHeldKeysOfACombination_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QList<Qt::Key>>("down");
        QTest::newRow("letter combination") << QStringList{QStringLiteral("ctrl"), QStringLiteral("alt"), QStringLiteral("b")}
                                            << QList<Qt::Key>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_B};
        QTest::newRow("function key") << QStringList{QStringLiteral("shift"), QStringLiteral("F5")}
                                      << QList<Qt::Key>{Qt::Key_Shift, Qt::Key_F5};
        // The answer follows the order of the question, not of the pressing: Left goes down first
        // here, but asked lists 7 before Left.
        QTest::newRow("arrow and digit") << QStringList{QStringLiteral("Left"), QStringLiteral("7")}
                                         << QList<Qt::Key>{Qt::Key_7, Qt::Key_Left};
    }
    void keysDownReportsTheHeldKeysOfACombination() {
        QFETCH(QStringList, held);
        QFETCH(QList<Qt::Key>, down);
        const QList<Qt::Key> asked = {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_Space,
                                      Qt::Key_B, Qt::Key_F5, Qt::Key_7, Qt::Key_Left};
        QVERIFY(input_->keys_down(asked).isEmpty());
        {
            HeldKeys holding(held);
            QCOMPARE(input_->keys_down(asked), down);
        }
        QVERIFY(input_->keys_down(asked).isEmpty());
    }

    void pasteIntoAClosedWindowSendsNothing() {
        WindowId closed = 0;
        {
            EditorWindow editor;
            QVERIFY(QTest::qWaitForWindowExposed(&editor.window));
            // The id outlives the window, which the end of this block destroys. The server may
            // take a moment to drop it, hence the polling before the paste is tried.
            closed = editor.window.winId();
        }
        QTRY_VERIFY(!windows_->is_window(closed));
        QVERIFY(!send_paste_keys(*windows_, *input_, CTRL_V, closed));
    }

    // Each press also carries the time stamp of the toolkit's own event for it, which lets
    // the panel tell a press into its windows from one beside them.
    void clicksAreReportedOncePerPressWheelNever() {
        // The callback runs on the hook's thread, so the numbers shared with the test are atomic.
        // thread_name is a plain string: it is written in the first press and read only after the
        // third has been counted, so the two do not overlap.
        std::atomic<int> presses{0};
        std::atomic<quint64> first_time{0};
        QString thread_name;
        WinMouseHook hook(
            [&](quint64 press_time) {
                if (presses++ == 0) {
                    thread_name = QThread::currentThread()->objectName();
                    first_time = press_time;
                }
            },
            create_pointer_watch());
        struct PressedWidget : QWidget {
            QList<quint64> times;
            void mousePressEvent(QMouseEvent* event) override { times.append(event->timestamp()); }
        } under_pointer;
        under_pointer.setGeometry(400, 300, 200, 200);
        under_pointer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&under_pointer));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("400")});
        hook.start();
        int expected = 0;
        for (const char* button : {"1", "3", "2"}) {
            xdotool({QStringLiteral("click"), QString::fromLatin1(button)});
            ++expected;
            QTRY_COMPARE(presses.load(), expected);
        }
        // X delivers wheel movement as presses of buttons 4 to 7, so the hook has to leave these
        // out while 1, 2 and 3 count.
        for (const char* wheel : {"4", "5", "6", "7"})
            xdotool({QStringLiteral("click"), QString::fromLatin1(wheel)});
        QTest::qWait(200);
        QCOMPARE(presses.load(), expected);
        QCOMPARE(thread_name, QStringLiteral("qc-mouse-hook"));
        QTRY_COMPARE(under_pointer.times.size(), expected);
        QVERIFY(first_time.load() != 0);
        QCOMPARE(under_pointer.times.first(), first_time.load());

        hook.stop();
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(200);
        QCOMPARE(presses.load(), expected);
    }

    void cursorPositionFollowsThePointer() {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("321"), QStringLiteral("234")});
        // The two coordinates differ, so a swap of x and y would fail here.
        QTRY_COMPARE(get_cursor_position(), QPoint(321, 234));
    }
};

}  // namespace test_x11_input

QUARLO_TEST_MAIN(test_x11_input::TestX11Input)
#include "test_x11_input.moc"
