// Windows over a stay-on-top panel under a real window manager: a question opened while the
// panel is up, and a modal card opened while it was hidden, lie above the panel in the
// server's stacking order and take the keyboard.

#include "ui/kit/stay_above_keeper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include "support/test_suite.h"

namespace test_stay_above_x11 {

using namespace quarlo;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The child of the root that holds the window: the window manager's frame, or the window.
xcb_window_t top_level_of(xcb_window_t window) {
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
            xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

// Position in the root's stacking order, bottom first; -1 when not there.
int stacking_position(const QWidget* widget) {
    const xcb_window_t frame = top_level_of(xcb_window_t(widget->windowHandle()->winId()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), root), nullptr));
    if (!tree)
        return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (children[i] == frame)
            return i;
    }
    return -1;
}

bool above(const QWidget* upper, const QWidget* lower) {
    const int a = stacking_position(upper);
    const int b = stacking_position(lower);
    return a >= 0 && b >= 0 && a > b;
}

// A key pressed as the user presses it: it goes to whichever window has the focus.
void press(const QString& key) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// The question's shape: its Yes is the default button, so Return answers it.
std::unique_ptr<QDialog> make_question(QWidget* parent) {
    auto question = std::make_unique<QDialog>(parent);
    question->setWindowTitle(QStringLiteral("Question"));
    auto* layout = new QVBoxLayout(question.get());
    auto* yes = new QPushButton(QStringLiteral("Yes"), question.get());
    yes->setDefault(true);
    layout->addWidget(yes);
    QObject::connect(yes, &QPushButton::clicked, question.get(), &QDialog::accept);
    question->resize(300, 140);
    return question;
}

}  // namespace

class TestStayAboveX11 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> panel_;

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void init() {
        panel_ = std::make_unique<QWidget>();
        panel_->setWindowTitle(QStringLiteral("Panel"));
        panel_->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
        panel_->setGeometry(100, 100, 700, 600);
        new StayAboveKeeper(panel_.get());
    }
    void cleanup() { panel_.reset(); }

    // The tray's Clear History question while the panel is up.
    void questionOpenedOverThePanelIsAboveItAndAnswersReturn() {
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
        panel_->activateWindow();
        const std::unique_ptr<QDialog> question = make_question(nullptr);
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(question.get()));
            QTRY_VERIFY_WITH_TIMEOUT(above(question.get(), panel_.get()), 3000);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), question.get(), 3000);
            checked = true;
            press(QStringLiteral("Return"));
        });
        QTimer::singleShot(8000, question.get(), &QDialog::reject);
        QCOMPARE(question->exec(), int(QDialog::Accepted));
        QVERIFY(checked);
    }

    // The reminder's case: a window-modal card of the hidden panel; the panel called up
    // would cover it and be blocked by it.
    void modalCardOfTheHiddenPanelComesAboveWhenThePanelShows() {
        const std::unique_ptr<QDialog> card = make_question(panel_.get());
        card->setWindowModality(Qt::WindowModal);
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(card.get()));
            panel_->show();
            panel_->raise();
            panel_->activateWindow();
            QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
            QTRY_VERIFY_WITH_TIMEOUT(above(card.get(), panel_.get()), 3000);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), card.get(), 3000);
            checked = true;
            press(QStringLiteral("Return"));
        });
        QTimer::singleShot(8000, card.get(), &QDialog::reject);
        QCOMPARE(card->exec(), int(QDialog::Accepted));
        QVERIFY(checked);
        // The panel hides: the card, were it still up, would be an ordinary window again.
        panel_->hide();
    }
};

}  // namespace test_stay_above_x11

QUARLO_TEST_MAIN(test_stay_above_x11::TestStayAboveX11)
#include "test_stay_above_x11.moc"
