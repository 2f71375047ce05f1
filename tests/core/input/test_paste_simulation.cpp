#include "core/input/paste_simulation.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/fake/fake_input_synth.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_paste_simulation {

using namespace quarlo;

using Stroke = InputSynth::Stroke;
using KeyList = QList<Qt::Key>;

namespace {

constexpr WindowId EDITOR = 0x400001;
constexpr WindowId OTHER = 0x500001;

Stroke down(Qt::Key key) {
    return {key, true};
}
Stroke up(Qt::Key key) {
    return {key, false};
}

const QList<Stroke> PLAIN_CTRL_V = {down(Qt::Key_Control), down(Qt::Key_V), up(Qt::Key_V),
                                    up(Qt::Key_Control)};

// A desktop with the editor in front and a second window behind it.
struct Desktop {
    FakeForegroundWindow windows;
    FakeInputSynth input;
    Desktop() {
        windows.add_window(EDITOR, {QStringLiteral("Editor"), 100});
        windows.add_window(OTHER, {QStringLiteral("Other"), 200});
        windows.set_active(EDITOR);
    }
};

}  // namespace

class TestPasteSimulation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heldKeysAreReleasedAroundCtrlV_data() {
        QTest::addColumn<KeyList>("held");
        QTest::addColumn<QList<Stroke>>("expected");
        QTest::newRow("nothing held") << KeyList{} << PLAIN_CTRL_V;
        QTest::newRow("stack hotkey still held")
            << KeyList{Qt::Key_Control, Qt::Key_Alt, Qt::Key_Space}
            << QList<Stroke>{up(Qt::Key_Space), up(Qt::Key_Control), up(Qt::Key_Alt),
                             down(Qt::Key_Control), down(Qt::Key_V), up(Qt::Key_V),
                             up(Qt::Key_Control), down(Qt::Key_Alt), down(Qt::Key_Control)};
        QTest::newRow("shift held")
            << KeyList{Qt::Key_Shift}
            << QList<Stroke>{up(Qt::Key_Shift), down(Qt::Key_Control), down(Qt::Key_V),
                             up(Qt::Key_V), up(Qt::Key_Control), down(Qt::Key_Shift)};
        QTest::newRow("all five held, v and space stay up")
            << KeyList{Qt::Key_V, Qt::Key_Space, Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt}
            << QList<Stroke>{up(Qt::Key_V), up(Qt::Key_Space), up(Qt::Key_Control),
                             up(Qt::Key_Shift), up(Qt::Key_Alt), down(Qt::Key_Control),
                             down(Qt::Key_V), up(Qt::Key_V), up(Qt::Key_Control),
                             down(Qt::Key_Alt), down(Qt::Key_Shift), down(Qt::Key_Control)};
    }
    void heldKeysAreReleasedAroundCtrlV() {
        QFETCH(KeyList, held);
        QFETCH(QList<Stroke>, expected);
        Desktop desktop;
        for (const Qt::Key key : held)
            desktop.input.hold(key);
        QVERIFY(send_ctrl_v(desktop.windows, desktop.input, EDITOR));
        QCOMPARE(desktop.input.sent(), expected);
        QCOMPARE(desktop.windows.activations(), 0);
    }

    void withoutTargetTheActiveWindowReceives() {
        Desktop desktop;
        QVERIFY(send_ctrl_v(desktop.windows, desktop.input));
        QCOMPARE(desktop.input.sent(), PLAIN_CTRL_V);
    }

    void nothingIsSentToAMissingTarget_data() {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("noActiveWindow");
        QTest::addColumn<bool>("explicitZero");
        QTest::newRow("closed window") << true << false << false;
        QTest::newRow("no active window, none given") << false << true << false;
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
        QVERIFY(!send_ctrl_v(desktop.windows, desktop.input, target));
        QVERIFY(desktop.input.sent().isEmpty());
        QCOMPARE(desktop.windows.activations(), 0);
    }

    void targetBehindIsBroughtToFrontFirst_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("queriesUntilActive");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("at once") << true << 0 << true;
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
        QCOMPARE(send_ctrl_v(desktop.windows, desktop.input, OTHER), pasted);
        QCOMPARE(desktop.windows.activations(), 1);
        QCOMPARE(desktop.input.sent(), pasted ? PLAIN_CTRL_V : QList<Stroke>{});
    }

    void strokesNotAllInsertedFail() {
        Desktop desktop;
        desktop.input.limit_inserts(3);
        QVERIFY(!send_ctrl_v(desktop.windows, desktop.input, EDITOR));
    }

    void focusLostDuringThePasteFailsThoughKeysWereSent() {
        Desktop desktop;
        desktop.input.after_send([&] { desktop.windows.set_active(OTHER); });
        QVERIFY(!send_ctrl_v(desktop.windows, desktop.input, EDITOR));
        QCOMPARE(desktop.input.sent(), PLAIN_CTRL_V);
    }

    void heldModifiersAreDownAgainAfterwards() {
        Desktop desktop;
        desktop.input.hold(Qt::Key_Control);
        desktop.input.hold(Qt::Key_Alt);
        desktop.input.hold(Qt::Key_Space);
        QVERIFY(send_ctrl_v(desktop.windows, desktop.input, EDITOR));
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
