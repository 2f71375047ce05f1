/*
 * Checks on fakes how a paste is typed into a window and which key combination a window class
 * calls for. send_paste_keys gets its window list and keyboard from a fresh Desktop in each test,
 * so no test inherits held keys or focus from another. The fake keyboard records its strokes, and
 * tests compare that record in order as well as the returned bool. paste_keys_for is a plain
 * lookup tested by table. Slots ending in _data fill the rows for the slot of the same name.
 */
#include "core/input/paste_keys.h"
#include "core/input/paste_simulation.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/fake/fake_input_synth.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_paste_simulation {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

using Stroke = InputSynth::Stroke;
using KeyList = QList<Qt::Key>;

namespace {

const QList<Qt::Key> CTRL_V = {Qt::Key_Control, Qt::Key_V};
constexpr WindowId EDITOR = 0x400001;
constexpr WindowId OTHER = 0x500001;

Stroke down(Qt::Key key) {
    return {key, true};
}
Stroke up(Qt::Key key) {
    return {key, false};
}

// The reference for a paste with nothing held: the combination goes down in the order given and
// comes up in reverse, so V is pressed and released while Control is down.
const QList<Stroke> PLAIN_CTRL_V = {down(Qt::Key_Control), down(Qt::Key_V), up(Qt::Key_V),
                                    up(Qt::Key_Control)};

// A desktop with the editor in front and a second window behind it.
struct Desktop {
    FakeForegroundWindow windows;
    FakeInputSynth input;
    Desktop() {
        windows.add_window(EDITOR, {QStringLiteral("Editor"), 100});
        windows.add_window(OTHER, {QStringLiteral("Other"), 200});
        // With the editor already in front, a paste aimed at EDITOR needs no activation, while one
        // aimed at OTHER does.
        windows.set_active(EDITOR);
    }
};

}  // namespace

class TestPasteSimulation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ctrl+V, or a terminal's paste keys, with the hotkey's keys let go around them.
    void heldKeysAreReleasedAroundThePasteKeys_data() {
        QTest::addColumn<KeyList>("keys");
        QTest::addColumn<KeyList>("held");
        QTest::addColumn<QList<Stroke>>("expected");
        QTest::newRow("nothing held") << CTRL_V << KeyList{} << PLAIN_CTRL_V;
        // Order matters here: Space is let go before the modifiers although it was held last.
        // Afterwards only the modifiers return, in the reverse of their release: Control, Alt go
        // up, so Alt, Control come down. Space stays up.
        QTest::newRow("stack hotkey still held")
            << CTRL_V << KeyList{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Space}
            << QList<Stroke>{up(Qt::Key_Space), up(Qt::Key_Control), up(Qt::Key_Alt),
                             down(Qt::Key_Control), down(Qt::Key_V), up(Qt::Key_V),
                             up(Qt::Key_Control), down(Qt::Key_Alt), down(Qt::Key_Control)};
        QTest::newRow("shift held")
            << CTRL_V << KeyList{Qt::Key_Shift}
            << QList<Stroke>{up(Qt::Key_Shift), down(Qt::Key_Control), down(Qt::Key_V),
                             up(Qt::Key_V), up(Qt::Key_Control), down(Qt::Key_Shift)};
        // Twelve strokes: five releases, the four of Ctrl+V, then three modifiers pressed again. V
        // has to go up first because the paste needs a fresh press of it.
        QTest::newRow("all five held, v and space stay up")
            << CTRL_V << KeyList{Qt::Key_V, Qt::Key_Space, Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt}
            << QList<Stroke>{up(Qt::Key_V), up(Qt::Key_Space), up(Qt::Key_Control),
                             up(Qt::Key_Shift), up(Qt::Key_Alt), down(Qt::Key_Control),
                             down(Qt::Key_V), up(Qt::Key_V), up(Qt::Key_Control),
                             down(Qt::Key_Alt), down(Qt::Key_Shift), down(Qt::Key_Control)};
        QTest::newRow("ctrl+shift+v, stack hotkey held")
            << KeyList{Qt::Key_Control, Qt::Key_Shift, Qt::Key_V}
            << KeyList{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Space}
            << QList<Stroke>{up(Qt::Key_Space), up(Qt::Key_Control), up(Qt::Key_Alt),
                             down(Qt::Key_Control), down(Qt::Key_Shift), down(Qt::Key_V),
                             up(Qt::Key_V), up(Qt::Key_Shift), up(Qt::Key_Control),
                             down(Qt::Key_Alt), down(Qt::Key_Control)};
        // Shift is both held and part of the combination, yet it is not reused: it goes up after
        // Insert, is pressed and released for the paste, and goes down once more at the end.
        // Insert is no modifier and stays up.
        QTest::newRow("shift+insert, shift and insert held")
            << KeyList{Qt::Key_Shift, Qt::Key_Insert} << KeyList{Qt::Key_Shift, Qt::Key_Insert}
            << QList<Stroke>{up(Qt::Key_Insert), up(Qt::Key_Shift), down(Qt::Key_Shift),
                             down(Qt::Key_Insert), up(Qt::Key_Insert), up(Qt::Key_Shift),
                             down(Qt::Key_Shift)};
    }
    void heldKeysAreReleasedAroundThePasteKeys() {
        QFETCH(KeyList, keys);
        QFETCH(KeyList, held);
        QFETCH(QList<Stroke>, expected);
        Desktop desktop;
        for (const Qt::Key key : held)
            desktop.input.hold(key);
        QVERIFY(send_paste_keys(desktop.windows, desktop.input, keys, EDITOR));
        QCOMPARE(desktop.input.sent(), expected);
        QCOMPARE(desktop.windows.activations(), 0);
    }

    // Terminals are told by either name of their window class, in any letter case; the user's
    // entries come first, and one that names no keys is passed over.
    void pasteKeysByWindowClass_data() {
        QTest::addColumn<QStringList>("windowClass");
        QTest::addColumn<QVariantMap>("userTable");
        QTest::addColumn<KeyList>("keys");
        QTest::addColumn<bool>("primary");
        const KeyList ctrl_shift_v{Qt::Key_Control, Qt::Key_Shift, Qt::Key_V};
        const KeyList shift_insert{Qt::Key_Shift, Qt::Key_Insert};
        const QVariantMap none;
        QTest::newRow("editor") << QStringList{u"gedit"_s, u"Gedit"_s} << none << CTRL_V << false;
        QTest::newRow("no class") << QStringList{} << none << CTRL_V << false;
        // The expected primary is true where the text has to be in the primary selection, because
        // xterm's Shift+Insert reads from there and not from the clipboard.
        QTest::newRow("xterm") << QStringList{u"xterm"_s, u"XTerm"_s} << none << shift_insert << true;
        QTest::newRow("urxvt") << QStringList{u"urxvt"_s, u"URxvt"_s} << none
                               << KeyList{Qt::Key_Control, Qt::Key_Alt, Qt::Key_V} << false;
        QTest::newRow("vte, by its class name")
            << QStringList{u"gnome-terminal-server"_s, u"Gnome-terminal"_s} << none << ctrl_shift_v << false;
        QTest::newRow("lxterminal") << QStringList{u"lxterminal"_s, u"Lxterminal"_s} << none << ctrl_shift_v << false;
        QTest::newRow("user adds a terminal")
            << QStringList{u"myterm"_s, u"MyTerm"_s} << QVariantMap{{u"MYTERM"_s, u"ctrl+shift+insert"_s}}
            << KeyList{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Insert} << false;
        QTest::newRow("user's entry before the table")
            << QStringList{u"xterm"_s, u"XTerm"_s} << QVariantMap{{u"XTerm"_s, u"ctrl+shift+v"_s}}
            << ctrl_shift_v << false;
        // The prefix before the colon sets reads_primary and the rest names the keys. Blanks
        // around either part and capital letters make no difference: this text gives Shift, Insert
        // and true.
        QTest::newRow("user's entry on the primary selection")
            << QStringList{u"oldterm"_s, u"OldTerm"_s} << QVariantMap{{u"oldterm"_s, u" Primary: Shift+Insert "_s}}
            << shift_insert << true;
        QTest::newRow("user's entry back to ctrl+v")
            << QStringList{u"kitty"_s, u"kitty"_s} << QVariantMap{{u"kitty"_s, u"ctrl+v"_s}} << CTRL_V << false;
        // One entry has the prefix but no keys, the other holds a number in place of text. Neither
        // ends the search, so the result is the built-in one for xterm.
        QTest::newRow("entry without keys passed over")
            << QStringList{u"xterm"_s, u"XTerm"_s} << QVariantMap{{u"xterm"_s, u"primary:"_s}, {u"XTerm"_s, 5}}
            << shift_insert << true;
    }
    void pasteKeysByWindowClass() {
        QFETCH(QStringList, windowClass);
        QFETCH(QVariantMap, userTable);
        QFETCH(KeyList, keys);
        QFETCH(bool, primary);
        const PasteKeys found = paste_keys_for(windowClass, userTable);
        QCOMPARE(found.keys, keys);
        QCOMPARE(found.reads_primary, primary);
    }

    void withoutTargetTheActiveWindowReceives() {
        Desktop desktop;
        QVERIFY(send_paste_keys(desktop.windows, desktop.input, CTRL_V));
        QCOMPARE(desktop.input.sent(), PLAIN_CTRL_V);
    }

    void nothingIsSentToAMissingTarget_data() {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("noActiveWindow");
        QTest::addColumn<bool>("explicitZero");
        QTest::newRow("closed window") << true << false << false;
        QTest::newRow("no active window, none given") << false << true << false;
        // A target of 0 is not the same as no target: the editor is in front in this row, and
        // falling back to it would paste into a window nobody named.
        QTest::newRow("zero handle") << false << false << true;
    }
    void nothingIsSentToAMissingTarget() {
        QFETCH(bool, closed);
        QFETCH(bool, noActiveWindow);
        QFETCH(bool, explicitZero);
        Desktop desktop;
        if (closed)
            desktop.windows.remove_window(OTHER);
        if (noActiveWindow)
            desktop.windows.set_active(std::nullopt);
        std::optional<WindowId> target;
        if (closed)
            target = OTHER;
        if (explicitZero)
            target = 0;
        QVERIFY(!send_paste_keys(desktop.windows, desktop.input, CTRL_V, target));
        QVERIFY(desktop.input.sent().isEmpty());
        QCOMPARE(desktop.windows.activations(), 0);
    }

    void targetBehindIsBroughtToFrontFirst_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("queriesUntilActive");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("at once") << true << 0 << true;
        // The number counts the queries that still miss the window: after four misses the fifth
        // finds it, after five the tests have run out.
        QTest::newRow("on the last of five tests") << true << 4 << true;
        QTest::newRow("too late") << true << 5 << false;
        QTest::newRow("refused") << false << 0 << false;
    }
    void targetBehindIsBroughtToFrontFirst() {
        QFETCH(bool, granted);
        QFETCH(int, queriesUntilActive);
        QFETCH(bool, pasted);
        Desktop desktop;
        desktop.windows.set_activation(granted, queriesUntilActive);
        QCOMPARE(send_paste_keys(desktop.windows, desktop.input, CTRL_V, OTHER), pasted);
        // One request in each row, failed ones included: waiting means asking again for the active
        // window, not activating again.
        QCOMPARE(desktop.windows.activations(), 1);
        // After a failure the editor may still be in front and would receive the strokes, so none
        // may be sent.
        QCOMPARE(desktop.input.sent(), pasted ? PLAIN_CTRL_V : QList<Stroke>{});
    }

    void strokesNotAllInsertedFail() {
        Desktop desktop;
        // Ctrl+V takes four strokes, so room for three cuts the paste short and has to be reported
        // as a failure.
        desktop.input.limit_inserts(3);
        QVERIFY(!send_paste_keys(desktop.windows, desktop.input, CTRL_V, EDITOR));
    }

    void focusLostDuringThePasteFailsThoughKeysWereSent() {
        Desktop desktop;
        // The focus moves once the strokes are out, so a result of false does not mean that
        // nothing was typed; a caller that simply tries again could paste twice.
        desktop.input.after_send([&] { desktop.windows.set_active(OTHER); });
        QVERIFY(!send_paste_keys(desktop.windows, desktop.input, CTRL_V, EDITOR));
        QCOMPARE(desktop.input.sent(), PLAIN_CTRL_V);
    }

    void heldModifiersAreDownAgainAfterwards() {
        Desktop desktop;
        desktop.input.hold(Qt::Key_Control);
        desktop.input.hold(Qt::Key_Alt);
        desktop.input.hold(Qt::Key_Space);
        // The checks below look at the resulting key state instead of the stroke list: Control and
        // Alt are still held by the user and must read as down, Space and V must not.
        QVERIFY(send_paste_keys(desktop.windows, desktop.input, CTRL_V, EDITOR));
        QVERIFY(desktop.input.is_key_down(Qt::Key_Control));
        QVERIFY(desktop.input.is_key_down(Qt::Key_Alt));
        QVERIFY(!desktop.input.is_key_down(Qt::Key_Space));
        QVERIFY(!desktop.input.is_key_down(Qt::Key_V));
    }

    void readingsAreZeroWhenUnavailable() {
        Desktop desktop;
        QCOMPARE(get_foreground_window(desktop.windows), EDITOR);
        desktop.windows.set_active(std::nullopt);
        QCOMPARE(get_foreground_window(desktop.windows), WindowId(0));

        FakeClipboard clipboard;
        // The fake counts each change of content, so two of them read as 2. Zero is left for no
        // reading at all, as with the window handle above.
        clipboard.set_content({{QStringLiteral("text/plain"), "a"}});
        clipboard.set_content({{QStringLiteral("text/plain"), "b"}});
        QCOMPARE(get_clipboard_sequence_number(clipboard), quint64(2));
        clipboard.set_sequence_available(false);
        QCOMPARE(get_clipboard_sequence_number(clipboard), quint64(0));
    }
};

}  // namespace test_paste_simulation

QUARLO_TEST_GUILESS_MAIN(test_paste_simulation::TestPasteSimulation)
#include "test_paste_simulation.moc"
