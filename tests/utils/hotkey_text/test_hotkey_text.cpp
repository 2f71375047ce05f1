/*
 * Checks how a hotkey text becomes a modifier mask and a key code, which Qt keys such a
 * combination stands for, and which message a bad text produces. Each _data slot supplies the rows
 * for the slot that shares its name. All three groups go through parse_hotkey, whose result
 * carries either a hotkey or an error; the second group passes the hotkey on to hotkey_keys.
 */
#include "utils/hotkey_text.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_hotkey_text {

using namespace quarlo;

namespace {

// Adds the no-repeat flag that a parsed hotkey is expected to carry, even one without modifiers,
// so the rows name only what differs.
ParsedHotkey combo(quint32 modifiers, quint32 key) {
    return {MODIFIER_NOREPEAT | modifiers, key};
}

}  // namespace

class TestHotkeyText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ParsedHotkey>("expected");
        // Letters and digits use the code of their upper-case character: V is 86, and 0 further
        // down is 48.
        QTest::newRow("default panel") << "alt+v" << combo(MODIFIER_ALT, 86);
        QTest::newRow("stack default") << "ctrl+alt+space" << combo(MODIFIER_CONTROL | MODIFIER_ALT, 32);
        QTest::newRow("case and blanks") << " Ctrl + Alt + R " << combo(MODIFIER_CONTROL | MODIFIER_ALT, 82);
        // Function keys count up from f1 at 112, so f9 is 112 + 8 = 120 and f24 is 135.
        QTest::newRow("control spelled out") << "control+shift+f9" << combo(MODIFIER_CONTROL | MODIFIER_SHIFT, 120);
        QTest::newRow("win, meta and super are one flag") << "win+meta+super+e" << combo(MODIFIER_WIN, 69);
        // Flags are combined bit by bit, so naming a modifier twice changes nothing.
        QTest::newRow("repeated modifier") << "ctrl+ctrl+a" << combo(MODIFIER_CONTROL, 65);
        QTest::newRow("key alone") << "f9" << combo(0, 120);
        // The main key is recognised by its name and not by coming last.
        QTest::newRow("key before modifiers") << "v+alt" << combo(MODIFIER_ALT, 86);
        // Splitting at each plus leaves empty parts between doubled signs, and these are dropped.
        QTest::newRow("empty parts ignored") << "ctrl++alt++left" << combo(MODIFIER_CONTROL | MODIFIER_ALT, 37);
        QTest::newRow("digit") << "alt+0" << combo(MODIFIER_ALT, 48);
        QTest::newRow("last letter") << "z" << combo(0, 90);
        QTest::newRow("f24") << "f24" << combo(0, 135);
        QTest::newRow("f1") << "f1" << combo(0, 112);
        QTest::newRow("pgup alias") << "pgup" << combo(0, 33);
        QTest::newRow("pagedown") << "pagedown" << combo(0, 34);
        QTest::newRow("return alias") << "return" << combo(0, 13);
        QTest::newRow("escape alias") << "esc" << combo(0, 27);
        QTest::newRow("del alias") << "shift+del" << combo(MODIFIER_SHIFT, 46);
        QTest::newRow("printscreen") << "printscreen" << combo(0, 44);
        QTest::newRow("capslock") << "capslock" << combo(0, 20);
    }
    void validTexts() {
        QFETCH(QString, text);
        QFETCH(ParsedHotkey, expected);
        const HotkeyParseResult result = parse_hotkey(text);
        // Prints the parser's own message when a row that should be valid is refused.
        QVERIFY2(result.hotkey, qPrintable(result.error));
        // Compared field by field, so a failure tells whether the modifiers or the key are wrong.
        QCOMPARE(result.hotkey->modifiers, expected.modifiers);
        QCOMPARE(result.hotkey->virtual_key, expected.virtual_key);
        QVERIFY(result.error.isEmpty());
    }

    // The keys a paste must see released: every modifier of the text, then its key.
    void keysHeldForACombination_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::newRow("stack default") << "ctrl+alt+space" << QList<Qt::Key>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Space};
        QTest::newRow("letter") << "ctrl+alt+b" << QList<Qt::Key>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_B};
        // The text names the modifiers in another order on purpose: the list comes out as Control,
        // Alt, Shift, Meta and then the key, because a mask does not remember the order typed.
        QTest::newRow("every modifier") << "win+shift+alt+ctrl+0" << QList<Qt::Key>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_0};
        QTest::newRow("arrow") << "ctrl+alt+left" << QList<Qt::Key>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Left};
        QTest::newRow("last function key") << "f24" << QList<Qt::Key>{Qt::Key_F24};
        QTest::newRow("first function key") << "shift+f1" << QList<Qt::Key>{Qt::Key_Shift, Qt::Key_F1};
        QTest::newRow("named keys") << "printscreen" << QList<Qt::Key>{Qt::Key_Print};
        QTest::newRow("page down") << "alt+pgdn" << QList<Qt::Key>{Qt::Key_Alt, Qt::Key_PageDown};
        QTest::newRow("backspace") << "backspace" << QList<Qt::Key>{Qt::Key_Backspace};
        QTest::newRow("delete") << "del" << QList<Qt::Key>{Qt::Key_Delete};
    }
    void keysHeldForACombination() {
        QFETCH(QString, text);
        QFETCH(QList<Qt::Key>, keys);
        const HotkeyParseResult result = parse_hotkey(text);
        // Must come before the next line, which reads the optional.
        QVERIFY(result.hotkey);
        QCOMPARE(hotkey_keys(*result.hotkey), keys);
    }

    void malformedTextsAreRefusedWithTheirMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Hotkey is empty.";
        // Blanks are trimmed from each part, so nothing is left and the text counts as empty.
        QTest::newRow("only separators and blanks") << " + + " << "Hotkey is empty.";
        QTest::newRow("modifier and separator") << "ctrl+" << "Hotkey 'ctrl+' does not include a main key.";
        QTest::newRow("modifiers only") << "ctrl+alt" << "Hotkey 'ctrl+alt' does not include a main key.";
        // Both keys are known, so no single part is to blame and the message quotes the whole text
        // as it was given.
        QTest::newRow("two keys") << "alt+v+x" << "Unsupported hotkey 'alt+v+x'.";
        QTest::newRow("two keys, text as given") << "Ctrl+A+B" << "Unsupported hotkey 'Ctrl+A+B'.";
        // Here one part is unknown, so the message names that part alone, even though "q" would be
        // a valid key.
        QTest::newRow("unknown modifier") << "hyper+q" << "Unsupported key 'hyper'.";
        QTest::newRow("key beyond f24") << "ctrl+f25" << "Unsupported key 'f25'.";
        // The part is named as the parser compares it, trimmed and in lower case, unlike the whole
        // text in the messages above.
        QTest::newRow("unknown part named lower-case") << "ctrl+ NumPad1 " << "Unsupported key 'numpad1'.";
        QTest::newRow("plus sign is a separator") << "ctrl+plus" << "Unsupported key 'plus'.";
        const QString long_part(1000, QLatin1Char('k'));
        // The message repeats a long part in full, without shortening it.
        QTest::newRow("1000 characters") << long_part << QStringLiteral("Unsupported key '%1'.").arg(long_part);
        QTest::newRow("1000 separators") << QString(1000, QLatin1Char('+')) << "Hotkey is empty.";
    }
    void malformedTextsAreRefusedWithTheirMessage() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const HotkeyParseResult result = parse_hotkey(text);
        // A refused text yields no hotkey at all, not a partial one with the parts that were
        // understood.
        QVERIFY(!result.hotkey);
        QCOMPARE(result.error, message);
    }
};

}  // namespace test_hotkey_text

QUARLO_TEST_GUILESS_MAIN(test_hotkey_text::TestHotkeyText)
#include "test_hotkey_text.moc"
