// Which windows are lifted above a stay-on-top panel, and when they go back: windows shown
// while the panel is up, the modal window that blocks the panel when it is shown, and none
// of the windows the window manager does not stack.

#include "platform/window_chrome.h"
#include "ui/kit/stay_above_keeper.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>
#include "support/test_suite.h"

namespace test_stay_above_keeper {

using namespace quarlo;

namespace {

// Records the requests; the layer is "there" for every shown window.
class RecordingChrome : public WindowChrome {
public:
    bool exclude_from_capture(QWindow*) override { return false; }
    bool shows_translucency() override { return true; }
    bool keep_above(QWindow* window, bool above) override {
        calls.append({window, above});
        return window && window->isVisible();
    }
    bool lifted(const QWidget* widget) const {
        bool state = false;
        for (const auto& [window, above] : calls) {
            if (window == widget->windowHandle())
                state = above;
        }
        return state;
    }

    QList<std::pair<QWindow*, bool>> calls;
};

std::unique_ptr<QWidget> make_panel(bool on_top) {
    auto panel = std::make_unique<QWidget>();
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    if (on_top)
        flags |= Qt::WindowStaysOnTopHint;
    panel->setWindowFlags(flags);
    panel->resize(300, 200);
    return panel;
}

}  // namespace

class TestStayAboveKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A window shown while the panel is up comes into the panel's layer and takes the
    // input; it goes back when the panel hides.
    void windowShownOverThePanelIsLiftedUntilThePanelHides() {
        RecordingChrome chrome;
        const auto panel = make_panel(true);
        auto* keeper = new StayAboveKeeper(panel.get(), chrome);
        panel->show();
        QDialog question;
        question.show();
        QTRY_VERIFY(chrome.lifted(&question));
        QCOMPARE(keeper->lifted_windows(), QList<QWidget*>{&question});
        QTRY_COMPARE(QApplication::activeWindow(), &question);
        panel->hide();
        QVERIFY(!chrome.lifted(&question));
        QVERIFY(keeper->lifted_windows().isEmpty());
    }

    // Menus and tooltips are above everything already, a tray icon is not stacked at all,
    // and a window that stays on top by its own flag keeps it when the panel hides.
    void windowsOutsideTheStackingAreLeftAlone_data() {
        QTest::addColumn<int>("flags");
        QTest::newRow("popup") << int(Qt::Popup);
        QTest::newRow("tooltip") << int(Qt::ToolTip);
        QTest::newRow("bypassing the window manager") << int(Qt::Window | Qt::BypassWindowManagerHint);
        QTest::newRow("on top by its own flag") << int(Qt::Window | Qt::WindowStaysOnTopHint);
    }
    void windowsOutsideTheStackingAreLeftAlone() {
        QFETCH(int, flags);
        RecordingChrome chrome;
        const auto panel = make_panel(true);
        new StayAboveKeeper(panel.get(), chrome);
        panel->show();
        QWidget window(nullptr, Qt::WindowFlags(flags));
        window.resize(120, 80);
        window.show();
        QTest::qWait(50);
        panel->hide();
        QVERIFY(chrome.calls.isEmpty());
    }

    // Without stay-on-top the panel is stacked like any window: nothing to lift. A window
    // shown while the panel is hidden is not lifted either.
    void nothingIsLiftedOverAnOrdinaryOrHiddenPanel() {
        RecordingChrome chrome;
        const auto ordinary = make_panel(false);
        new StayAboveKeeper(ordinary.get(), chrome);
        ordinary->show();
        const auto hidden = make_panel(true);
        new StayAboveKeeper(hidden.get(), chrome);
        QDialog question;
        question.show();
        QTest::qWait(50);
        QVERIFY(chrome.calls.isEmpty());
    }

    // The reminder case: a window-modal child of the panel opened while the panel was
    // hidden. Shown, the panel would lie over the dialog that blocks it: the dialog is
    // lifted and takes the input, so the panel is usable again once it is answered.
    void modalWindowThatBlocksThePanelIsLiftedWhenThePanelShows_data() {
        QTest::addColumn<bool>("childOfThePanel");
        QTest::newRow("window-modal child of the panel") << true;
        QTest::newRow("application-modal") << false;
    }
    void modalWindowThatBlocksThePanelIsLiftedWhenThePanelShows() {
        QFETCH(bool, childOfThePanel);
        RecordingChrome chrome;
        const auto panel = make_panel(true);
        new StayAboveKeeper(panel.get(), chrome);
        QDialog card(childOfThePanel ? panel.get() : nullptr);
        card.setWindowModality(childOfThePanel ? Qt::WindowModal : Qt::ApplicationModal);
        bool lifted = false;
        QTimer::singleShot(0, this, [&] {
            // A failed check returns at once: the card closes all the same, or exec() would wait.
            const auto close = qScopeGuard([&] { card.reject(); });
            QTRY_VERIFY(card.isVisible());
            QVERIFY(!chrome.lifted(&card));
            panel->show();
            QTRY_VERIFY(chrome.lifted(&card));
            QTRY_COMPARE(QApplication::activeWindow(), &card);
            lifted = true;
        });
        card.exec();
        QVERIFY(lifted);
        panel->hide();
    }

    // A modal question of another window (the settings window's) does not block the panel:
    // the panel called up is not covered by it.
    void modalWindowOfAnotherWindowStaysWhereItIs() {
        RecordingChrome chrome;
        const auto panel = make_panel(true);
        new StayAboveKeeper(panel.get(), chrome);
        QWidget settings;
        settings.show();
        QDialog question(&settings);
        question.setWindowModality(Qt::WindowModal);
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            const auto close = qScopeGuard([&] { question.reject(); });
            QTRY_VERIFY(question.isVisible());
            panel->show();
            QTest::qWait(200);
            QVERIFY(chrome.calls.isEmpty());
            checked = true;
        });
        question.exec();
        QVERIFY(checked);
        panel->hide();
    }
};

}  // namespace test_stay_above_keeper

QUARLO_TEST_MAIN(test_stay_above_keeper::TestStayAboveKeeper)
#include "test_stay_above_keeper.moc"
