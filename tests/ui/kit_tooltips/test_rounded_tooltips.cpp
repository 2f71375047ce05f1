/*
 * Sends hand-made events through the application to check a tooltip filter that shows its own
 * popup in place of the toolkit's. A fresh filter and button are made before each test or data
 * row, and both are destroyed after it. The tests send a tooltip event synchronously, then read
 * the popup's position, size, text, mask of visible corners or visibility straight from the
 * filter. Where a test must prove who handled the event, a counting filter on the widget or the
 * toolkit's own tooltip state gives the answer.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "ui/kit/palette.h"
#include "ui/kit/rounded_tooltip_filter.h"
#include "support/test_suite.h"

namespace test_rounded_tooltips {

using namespace quarlo;

namespace {

// Counts the tooltip events that reach a widget after the application's filters.
class TooltipCounter : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip)
            ++seen;
        // Returning false passes the event on, so counting never changes what the widget does with
        // it.
        return false;
    }
};

// Delivery is synchronous, so the popup's state can be checked as soon as this returns and the
// event can live on the stack. The result is true when a filter or the widget handled the event.
bool send_tooltip(QWidget* widget, const QPoint& global_pos) {
    QHelpEvent event(QEvent::ToolTip, widget->mapFromGlobal(global_pos), global_pos);
    return QApplication::sendEvent(widget, &event);
}

enum class Kind { Press, Key, Wheel, Deactivate, Move, Leave };

std::unique_ptr<QEvent> make_event(Kind kind) {
    const QPointF at(5, 5);
    switch (kind) {
        case Kind::Press:
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                 Qt::LeftButton, Qt::NoModifier);
        case Kind::Key:
            return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        case Kind::Wheel:
            return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                 Qt::NoModifier, Qt::NoScrollPhase, false);
        case Kind::Deactivate:
            return std::make_unique<QEvent>(QEvent::WindowDeactivate);
        case Kind::Move:
            return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton,
                                                 Qt::NoButton, Qt::NoModifier);
        case Kind::Leave:
            return std::make_unique<QEvent>(QEvent::Leave);
    }
    // No enumerator gets here, since every case returns; it covers a value outside the enumeration
    // with a null pointer.
    return {};
}

}  // namespace

class TestRoundedTooltips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so timer or popup changes made by one
    // test do not carry over to the next.
    void init() {
        filter_ = install_rounded_tooltips(qApp);
        button_ = std::make_unique<QPushButton>(QStringLiteral("Copy"));
        // The padding and line break are deliberate: the popup is expected to show the text
        // trimmed.
        button_->setToolTip(QStringLiteral("  Copy to clipboard \n"));
        area_ = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void cleanup() {
        button_.reset();
        // Deleting the filter also takes it off the application; otherwise the next init() would
        // add a second one beside it.
        delete filter_;
    }

    void showsBesideTheCursorInsteadOfTheToolkit() {
        TooltipCounter counter;
        button_->installEventFilter(&counter);
        QVERIFY(send_tooltip(button_.get(), area_.topLeft() + QPoint(100, 100)));
        QWidget* popup = filter_->popup();
        QVERIFY(popup->isVisible());
        // The popup sits 12 right of and 18 below the cursor, so a cursor at (100, 100) within the
        // area gives (112, 118).
        QCOMPARE(popup->pos(), area_.topLeft() + QPoint(112, 118));
        QCOMPARE(popup->findChild<QLabel*>()->text(), QStringLiteral("Copy to clipboard"));
        // Application filters run before a widget's own, so zero means the event was stopped
        // before it got to the button.
        QCOMPARE(counter.seen, 0);
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(popup->windowFlags().testFlag(Qt::ToolTip));
        QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(popup->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void staysInsideTheAvailableArea_data() {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("at_right");
        QTest::addColumn<bool>("at_bottom");
        // Qt Test calls the data function before init(), so area_ may still be empty here and the
        // area is asked for again.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // With the cursor 5 short of the right edge, the offset of 12 would start the popup 7 past
        // it, so it has to be moved back.
        QTest::newRow("right edge") << QPoint(area.right() - 5, area.top() + 100) << true << false;
        QTest::newRow("bottom edge")
            << QPoint(area.left() + 100, area.bottom() - 2) << false << true;
        QTest::newRow("corner") << area.bottomRight() << true << true;
    }
    void staysInsideTheAvailableArea() {
        QFETCH(QPoint, cursor);
        QFETCH(bool, at_right);
        QFETCH(bool, at_bottom);
        send_tooltip(button_.get(), cursor);
        const QRect popup = filter_->popup()->geometry();
        // QRect::right() is the last column inside, hence the + 1: with right() at 1919 and a
        // width of 120, x is 1800 and the popup covers 1800 to 1919.
        QCOMPARE(popup.x(), at_right ? area_.right() - popup.width() + 1 : cursor.x() + 12);
        QCOMPARE(popup.y(), at_bottom ? area_.bottom() - popup.height() + 1 : cursor.y() + 18);
        QVERIFY(area_.contains(popup));
    }

    // Off every screen: the primary screen's area holds it.
    void aPositionOffTheScreensUsesThePrimaryScreen() {
        send_tooltip(button_.get(), area_.topLeft() - QPoint(5000, 5000));
        // The offset alone would give 4988 left of and 4982 above the area's corner; clamping
        // brings the popup to exactly that corner.
        QCOMPARE(filter_->popup()->pos(), area_.topLeft());
    }

    void anEventWithoutPositionUsesTheWidgetsBottomLeft() {
        button_->setGeometry(area_.left() + 50, area_.top() + 60, 80, 24);
        button_->show();
        QVERIFY(QTest::qWaitForWindowExposed(button_.get()));
        // A plain QEvent carries the tooltip type but no coordinates, so the filter cannot treat
        // every event of this type as a QHelpEvent.
        QEvent bare(QEvent::ToolTip);
        QVERIFY(QApplication::sendEvent(button_.get(), &bare));
        // The expected point is mapped from the button's actual place, not the requested one,
        // because a window manager may move the window. That is why the test waits for exposure
        // first.
        QCOMPARE(filter_->popup()->pos(),
                 button_->mapToGlobal(button_->rect().bottomLeft()) + QPoint(12, 18));
    }

    void aBlankTooltipIsLeftToTheToolkit() {
        // A popup is put up first, so the last check proves that a blank tooltip also hides one
        // already showing.
        send_tooltip(button_.get(), QPoint(10, 10));
        QVERIFY(filter_->popup()->isVisible());
        QPushButton blank;
        blank.setToolTip(QStringLiteral("   "));
        TooltipCounter counter;
        blank.installEventFilter(&counter);
        send_tooltip(&blank, QPoint(10, 10));
        QCOMPARE(counter.seen, 1);
        QVERIFY(!filter_->popup()->isVisible());
    }

    void itemTooltipsShowTheToolkitsTooltip() {
        QListWidget list;
        auto* item = new QListWidgetItem(QStringLiteral("first"), &list);
        item->setToolTip(QStringLiteral("From the model"));
        list.resize(200, 100);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QPoint inside = list.visualItemRect(item).center();
        // The text belongs to the item and the viewport has no tooltip of its own, so the filter
        // must let the event through for the view to look it up in the model.
        send_tooltip(list.viewport(), list.viewport()->mapToGlobal(inside));
        QVERIFY(!filter_->popup()->isVisible());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("From the model"));
        // The toolkit's tooltip is shared by the whole application and cleanup() does not touch
        // it.
        QToolTip::hideText();
    }

    void hidesOnTheNextPressKeyWheelOrDeactivation_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("hides");
        QTest::newRow("mouse press") << Kind::Press << true;
        QTest::newRow("key press") << Kind::Key << true;
        QTest::newRow("wheel") << Kind::Wheel << true;
        QTest::newRow("deactivation") << Kind::Deactivate << true;
        QTest::newRow("cursor moving") << Kind::Move << false;
        QTest::newRow("cursor leaving") << Kind::Leave << false;
    }
    void hidesOnTheNextPressKeyWheelOrDeactivation() {
        QFETCH(Kind, kind);
        QFETCH(bool, hides);
        send_tooltip(button_.get(), QPoint(10, 10));
        QWidget elsewhere;
        const std::unique_ptr<QEvent> event = make_event(kind);
        // The event goes to a widget unrelated to the tooltip, so hiding must come from watching
        // the whole application, not just the button.
        QApplication::sendEvent(&elsewhere, event.get());
        QCOMPARE(filter_->popup()->isVisible(), !hides);
    }

    void hidesSevenSecondsAfterTheLastTooltip() {
        send_tooltip(button_.get(), QPoint(10, 10));
        auto* timer = filter_->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 7000);
        // After half a second about 6500 ms remain; a restart brings that back to near 7000, which
        // the comparison below can tell from a timer left running.
        QTest::qWait(500);
        const int before = timer->remainingTime();
        send_tooltip(button_.get(), QPoint(20, 20));
        QVERIFY2(timer->remainingTime() > before, "a new tooltip restarts the hide timer");
        // Restarting with zero makes the timer fire on the next pass of the event loop, sparing
        // the test the seven seconds.
        timer->start(0);
        QTRY_VERIFY(!filter_->popup()->isVisible());
    }

    void sizeFollowsTheWrappedText() {
        button_->setToolTip(QStringLiteral("x"));
        send_tooltip(button_.get(), QPoint(10, 10));
        const QSize small = filter_->popup()->size();
        QCOMPARE(small.width(), 40);
        QVERIFY(small.height() >= 30);

        button_->setToolTip(
            QStringLiteral("Copies the selected item to the clipboard. ").repeated(8));
        send_tooltip(button_.get(), QPoint(10, 10));
        const QSize large = filter_->popup()->size();
        // Long text must wrap: the width stays between 301 and 382, and the height grows to more
        // than twice that of the one-letter tooltip.
        QVERIFY(large.width() <= 360 + 22);
        QVERIFY(large.width() > 300);
        QVERIFY(large.height() > 2 * small.height());
    }

    void markupIsShownLiterally() {
        button_->setToolTip(QStringLiteral("<b>bold</b> &amp;"));
        send_tooltip(button_.get(), QPoint(10, 10));
        const QLabel* label = filter_->popup()->findChild<QLabel*>();
        // Plain text format keeps the label from guessing that the string is rich text, so tags
        // and entities appear as typed.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>bold</b> &amp;"));
    }

    void paintsARoundedCardWithTransparentCorners() {
        send_tooltip(button_.get(), QPoint(10, 10));
        QWidget* popup = filter_->popup();
        QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
        const QImage image = popup->grab().toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
        // Sampled at half height, clear of the rounded corners, where the card's fill must be the
        // exact palette colour.
        QCOMPARE(image.pixelColor(4, image.height() / 2), QColor(palette::BG_CARD));
    }

private:
    // Deleted by hand in cleanup(), so a test must not delete it itself.
    RoundedToolTipFilter* filter_ = nullptr;
    std::unique_ptr<QPushButton> button_;
    QRect area_;
};

}  // namespace test_rounded_tooltips

QUARLO_TEST_MAIN(test_rounded_tooltips::TestRoundedTooltips)
#include "test_rounded_tooltips.moc"
