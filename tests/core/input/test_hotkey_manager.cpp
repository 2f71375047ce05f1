/*
 * Checks HotkeyManager against a fake backend: registering, refusing, switching and releasing one
 * key combination, and falling back from a saved one. The backend plays the system: take() marks a
 * combination as held by another program, press() simulates a key press and tells whether a
 * registration received it. Log texts are part of the contract, because ignoreMessage fails a test
 * whose announced message does not come. At the end the cursor position is queried without a
 * screen.
 */
#include "core/input/cursor_position.h"
#include "core/input/hotkey_manager.h"
#include "platform/fake/fake_hotkey_backend.h"
#include "utils/hotkey_text.h"

#include <QtTest>

#include <stdexcept>
#include "support/test_suite.h"

namespace test_hotkey_manager {

using namespace quarlo;

namespace {

// For texts known to parse: the result is dereferenced without a check, so a malformed text must
// not be passed in.
ParsedHotkey parsed(const QString& text) {
    return *parse_hotkey(text).hotkey;
}

// Counts its calls, as the entry point's callbacks would emit a signal.
struct Counter {
    int calls = 0;
    // The callback holds a pointer to this Counter, which must therefore still exist at the same
    // place whenever a press fires it.
    HotkeyManager::Callback callback() {
        return [this] { ++calls; };
    }
};

}  // namespace

class TestHotkeyManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registeredTextFiresOnEachPressAndKeepsItsSpelling() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend, STACK_RESTART_HOTKEY_ID);
        Counter counter;
        QTest::ignoreMessage(QtInfoMsg, "Hotkey registered: 'Ctrl + Alt + R'");
        QVERIFY(manager.register_hotkey(QStringLiteral("Ctrl + Alt + R"), counter.callback()));
        QCOMPARE(manager.current_hotkey(), QStringLiteral("Ctrl + Alt + R"));
        QVERIFY(manager.is_registered());
        // The manager keeps the text as it was typed, while the backend holds the parsed form, so
        // a different spelling of the same keys compares equal.
        QCOMPARE(backend.registered(STACK_RESTART_HOTKEY_ID), parsed(QStringLiteral("ctrl+alt+r")));
        QVERIFY(backend.press(parsed(QStringLiteral("ctrl+alt+r"))));
        QVERIFY(backend.press(parsed(QStringLiteral("ctrl+alt+r"))));
        QCOMPARE(counter.calls, 2);

        QTest::ignoreMessage(QtInfoMsg, "Hotkey unregistered: 'Ctrl + Alt + R'");
        manager.unregister();
        QVERIFY(!manager.is_registered());
        QCOMPARE(manager.current_hotkey(), std::nullopt);
        // Nobody holds the combination any more: press() reports false and the counter stays at 2.
        QVERIFY(!backend.press(parsed(QStringLiteral("ctrl+alt+r"))));
        QCOMPARE(counter.calls, 2);

        // A manager can be registered again after unregister.
        QVERIFY(manager.register_hotkey(QStringLiteral("ctrl+alt+r"), counter.callback()));
        QVERIFY(backend.press(parsed(QStringLiteral("ctrl+alt+r"))));
        QCOMPARE(counter.calls, 3);
    }

    void refusedRegistrationsLeaveNothingRegistered_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("log");
        QTest::newRow("no main key") << "ctrl+alt" << false
                                     << "Failed to parse hotkey 'ctrl+alt': Hotkey 'ctrl+alt' does not include a main key.";
        QTest::newRow("empty") << "" << false << "Failed to parse hotkey '': Hotkey is empty.";
        QTest::newRow("two keys") << "alt+v+x" << false
                                  << "Failed to parse hotkey 'alt+v+x': Unsupported hotkey 'alt+v+x'.";
        QTest::newRow("unknown key") << "hyper+q" << false
                                     << "Failed to parse hotkey 'hyper+q': Unsupported key 'hyper'.";
        // The one row whose text parses. The backend refuses it, so the log reports the parsed
        // numbers and the backend's reason instead of a parse error.
        QTest::newRow("held by another program")
            << "ctrl+alt+space" << true
            << "Failed to register hotkey (mods=16387, vk=32), error=held by another program";
    }
    void refusedRegistrationsLeaveNothingRegistered() {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, log);
        FakeHotkeyBackend backend;
        // Only for the row that parses; parsed() could not handle the malformed texts of the
        // others.
        if (taken)
            backend.take(parsed(text));
        HotkeyManager manager(backend);
        Counter counter;
        // A working f9 comes first to show that a refused register_hotkey also costs the previous
        // registration. change_hotkey is the call that keeps it.
        QVERIFY(manager.register_hotkey(QStringLiteral("f9"), counter.callback()));
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
        QVERIFY(!manager.register_hotkey(text, counter.callback()));
        QVERIFY(!manager.is_registered());
        QCOMPARE(backend.registration_count(), 0);
        QVERIFY(!backend.press(parsed(QStringLiteral("f9"))));
    }

    // A missing callback is noticed before the old registration is given up, so f9 still works
    // afterwards, unlike after a refused combination.
    void withoutCallbackTheRegistrationStays() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend);
        Counter counter;
        QVERIFY(manager.register_hotkey(QStringLiteral("f9"), counter.callback()));
        QTest::ignoreMessage(QtWarningMsg, "Hotkey 'f10' not registered: no callback given");
        QVERIFY(!manager.register_hotkey(QStringLiteral("f10"), {}));
        QCOMPARE(manager.current_hotkey(), QStringLiteral("f9"));
        QVERIFY(backend.press(parsed(QStringLiteral("f9"))));
        QCOMPARE(counter.calls, 1);
    }

    void failingCallbackIsLoggedAndLaterPressesStillArrive() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend);
        int calls = 0;
        // Throws on the first call and not on the second, so the count reaches 2 only if the
        // registration outlives the exception.
        QVERIFY(manager.register_hotkey(QStringLiteral("alt+v"), [&] {
            if (++calls == 1)
                throw std::runtime_error("boom");
        }));
        QTest::ignoreMessage(QtCriticalMsg, "Hotkey callback failed: boom");
        // True although the callback throws: the manager logs the exception and does not let it
        // out to the backend.
        QVERIFY(backend.press(parsed(QStringLiteral("alt+v"))));
        QVERIFY(backend.press(parsed(QStringLiteral("alt+v"))));
        QCOMPARE(calls, 2);
    }

    void unregisterOfUnregisteredManagerDoesNothing() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend);
        manager.unregister();
        QVERIFY(!manager.is_registered());
        // Without an id in the constructor the manager uses the one for the panel.
        QCOMPARE(manager.hotkey_id(), PANEL_HOTKEY_ID);
    }

    void destroyedManagerGivesItsCombinationBack() {
        FakeHotkeyBackend backend;
        {
            // The inner scope destroys the manager before the backend is asked what is still
            // registered.
            HotkeyManager manager(backend);
            QVERIFY(manager.register_hotkey(QStringLiteral("alt+v"), [] {}));
        }
        QCOMPARE(backend.registration_count(), 0);
    }

    // Tries three changes in a row: to a combination held elsewhere, to a malformed one, and to a
    // free one. After the first two alt+v must still be current, after the third it must be
    // released.
    void changeHotkeySwitchesOrKeepsTheOldCombination() {
        FakeHotkeyBackend backend;
        backend.take(parsed(QStringLiteral("ctrl+shift+x")));
        HotkeyManager manager(backend);
        Counter old_callback;
        Counter new_callback;
        QVERIFY(manager.register_hotkey(QStringLiteral("alt+v"), old_callback.callback()));

        QTest::ignoreMessage(QtInfoMsg, "Changing hotkey: 'alt+v' -> 'ctrl+shift+x'");
        QVERIFY(!manager.change_hotkey(QStringLiteral("ctrl+shift+x"), new_callback.callback()));
        QCOMPARE(manager.current_hotkey(), QStringLiteral("alt+v"));
        // Not just the text is kept: the old combination fires the old callback again, so both are
        // restored together.
        QVERIFY(backend.press(parsed(QStringLiteral("alt+v"))));
        QCOMPARE(old_callback.calls, 1);

        QVERIFY(!manager.change_hotkey(QStringLiteral("ctrl+"), new_callback.callback()));
        QCOMPARE(manager.current_hotkey(), QStringLiteral("alt+v"));

        QVERIFY(manager.change_hotkey(QStringLiteral("ctrl+alt+q"), new_callback.callback()));
        QCOMPARE(manager.current_hotkey(), QStringLiteral("ctrl+alt+q"));
        QVERIFY(!backend.press(parsed(QStringLiteral("alt+v"))));
        QVERIFY(backend.press(parsed(QStringLiteral("ctrl+alt+q"))));
        QCOMPARE(new_callback.calls, 1);
        // Still 1, from the press after the first refused change; the press of alt+v after the
        // switch reached no one.
        QCOMPARE(old_callback.calls, 1);
    }

    void changeHotkeyReportsAPreviousKeyThatCannotComeBack() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend);
        QVERIFY(manager.register_hotkey(QStringLiteral("alt+v"), [] {}));
        // While switching, another program takes both the new and the old combination.
        backend.take(parsed(QStringLiteral("alt+v")));
        // The manager still holds alt+v when these are taken. The change gives it up, is refused
        // alt+w, and then cannot get alt+v back, so it ends with nothing registered.
        backend.take(parsed(QStringLiteral("alt+w")));
        QTest::ignoreMessage(QtCriticalMsg, "Previous hotkey could not be restored: 'alt+v'");
        QVERIFY(!manager.change_hotkey(QStringLiteral("alt+w"), [] {}));
        QVERIFY(!manager.is_registered());
    }

    // With no previous combination to restore, a change is a plain registration, filed under the
    // manager's own id.
    void changeHotkeyOnUnregisteredManagerRegisters() {
        FakeHotkeyBackend backend;
        HotkeyManager manager(backend, STACK_PASTE_NEXT_HOTKEY_ID);
        QVERIFY(manager.change_hotkey(QStringLiteral("ctrl+alt+space"), [] {}));
        QCOMPARE(backend.registered(STACK_PASTE_NEXT_HOTKEY_ID), parsed(QStringLiteral("ctrl+alt+space")));
    }

    void savedHotkeyFallsBackForThisRun_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("registered");  // null: none
        // Blanks are trimmed and letters lowered before registering, and the tidied text is what
        // the caller gets back.
        QTest::newRow("saved text, tidied") << " Ctrl+Shift+F9 " << QStringList{} << "ctrl+shift+f9";
        QTest::newRow("null counts as the fallback") << QString() << QStringList{} << "alt+v";
        QTest::newRow("blank counts as the fallback") << "   " << QStringList{} << "alt+v";
        QTest::newRow("saved one held elsewhere") << "ctrl+alt+space" << QStringList{QStringLiteral("ctrl+alt+space")} << "alt+v";
        QTest::newRow("saved one malformed") << "ctrl+alt" << QStringList{} << "alt+v";
        // When the fallback is held as well, nothing is registered and the result is empty.
        QTest::newRow("both held elsewhere") << "f9" << QStringList{QStringLiteral("f9"), QStringLiteral("alt+v")} << QString();
        // Once tidied, the saved text is the fallback itself, so there is nothing else left to
        // try.
        QTest::newRow("saved one is the held fallback") << "ALT+V" << QStringList{QStringLiteral("alt+v")} << QString();
    }
    void savedHotkeyFallsBackForThisRun() {
        QFETCH(QString, configured);
        QFETCH(QStringList, taken);
        QFETCH(QString, registered);
        FakeHotkeyBackend backend;
        for (const QString& text : taken)
            backend.take(parsed(text));
        HotkeyManager manager(backend);
        Counter counter;
        // Returns the text that was really registered, which may be the fallback alt+v instead of
        // the configured one.
        const std::optional<QString> result =
            register_saved_hotkey(manager, configured, counter.callback());
        // isNull() marks the rows that expect no registration; a blank text would not count as
        // null.
        if (registered.isNull()) {
            QCOMPARE(result, std::nullopt);
            QVERIFY(!manager.is_registered());
            return;
        }
        QCOMPARE(result, registered);
        QCOMPARE(manager.current_hotkey(), registered);
        QVERIFY(backend.press(parsed(registered)));
        QCOMPARE(counter.calls, 1);
    }

    // Failing to find the cursor is no error for the caller: a warning is logged and the origin
    // returned, so (0, 0) can also mean unknown.
    void cursorPositionWithoutScreenIsOrigin() {
        QTest::ignoreMessage(QtWarningMsg, "get_cursor_position: all methods failed, returning (0, 0).");
        QCOMPARE(get_cursor_position(), QPoint(0, 0));
    }
};

}  // namespace test_hotkey_manager

QUARLO_TEST_GUILESS_MAIN(test_hotkey_manager::TestHotkeyManager)
#include "test_hotkey_manager.moc"
