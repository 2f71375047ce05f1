// The keyboard held from the hotkey until the panel has the focus: released to the panel once
// it is focused, also when only the system reports that focus, dropped when it never showed,
// released when the time limit passes, and not taken at all for a panel that has the focus
// already or when the system refuses.

#include "platform/fake/fake_keyboard_hold.h"
#include "ui/panel/panel_typing_hold.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include "support/test_suite.h"

namespace test_panel_typing_hold {

using namespace quarlo;

class TestPanelTypingHold : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> panel_;
    FakeKeyboardHold* keyboard_ = nullptr;
    PanelTypingHold* hold_ = nullptr;

private Q_SLOTS:
    void init() {
        panel_ = std::make_unique<QWidget>();
        new QLineEdit(panel_.get());
        auto keyboard = std::make_unique<FakeKeyboardHold>();
        keyboard_ = keyboard.get();
        hold_ = new PanelTypingHold(*panel_, std::move(keyboard));
    }
    void cleanup() { panel_.reset(); }

    void theFocusedPanelGetsTheKeys() {
        hold_->begin();
        QVERIFY(hold_->holding());
        panel_->show();
        panel_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
        QTRY_COMPARE(keyboard_->released_to.size(), 1);
        QCOMPARE(keyboard_->released_to.first(), panel_->windowHandle());
        QVERIFY(!hold_->holding());
    }

    void aPanelThatNeverShowedDropsThem() {
        hold_->begin();
        hold_->end();
        QCOMPARE(keyboard_->released_to, QList<QWindow*>{nullptr});
        // Nothing is released twice.
        hold_->end();
        QCOMPARE(keyboard_->released_to.size(), 1);
    }

    void theTimeLimitEndsTheHold() {
        hold_->begin();
        QTest::qWait(PanelTypingHold::LIMIT_MS - 500);
        QVERIFY(hold_->holding());
        QTRY_VERIFY_WITH_TIMEOUT(!hold_->holding(), 2000);
        QCOMPARE(keyboard_->released_to, QList<QWindow*>{nullptr});
    }

    // Hidden and shown again at once, the panel is still the toolkit's focus window and no
    // widget of it is active: the toolkit reports no change when the system then focuses it.
    // That focus makes it active, its field takes the keys, and ends the hold; the focus of
    // another window of ours changes neither.
    void theSystemsFocusOnAPanelShownAgainAtOnce_data() {
        QTest::addColumn<bool>("panelFocused");
        QTest::newRow("the panel") << true;
        QTest::newRow("another window") << false;
    }
    void theSystemsFocusOnAPanelShownAgainAtOnce() {
        QFETCH(bool, panelFocused);
        QWidget other;
        other.show();
        panel_->show();
        panel_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
        panel_->hide();
        hold_->begin();
        QVERIFY(hold_->holding());
        panel_->show();
        QCOMPARE(QGuiApplication::focusWindow(), panel_->windowHandle());
        QVERIFY(!panel_->isActiveWindow());

        keyboard_->focus(panelFocused ? panel_->windowHandle() : other.windowHandle());
        if (!panelFocused) {
            QVERIFY(hold_->holding());
            QVERIFY(!panel_->isActiveWindow());
            return;
        }
        QVERIFY(panel_->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), panel_->findChild<QLineEdit*>());
        QCOMPARE(keyboard_->released_to, QList<QWindow*>{panel_->windowHandle()});
    }

    void nothingIsHeldForAFocusedPanelOrARefusal() {
        panel_->show();
        panel_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
        hold_->begin();
        QCOMPARE(keyboard_->holds, 0);
        panel_->hide();
        keyboard_->refuse = true;
        hold_->begin();
        QVERIFY(!hold_->holding());
        QTest::qWait(50);
        QVERIFY(keyboard_->released_to.isEmpty());
    }
};

}  // namespace test_panel_typing_hold

QUARLO_TEST_MAIN(test_panel_typing_hold::TestPanelTypingHold)
#include "test_panel_typing_hold.moc"
