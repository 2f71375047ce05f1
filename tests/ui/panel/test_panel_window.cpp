// The panel window on two offscreen screens of known sizes: its size rules and remembered
// size, where it opens, showing and hiding by toggle, Escape and closing, moving by the
// header, the stay-on-top change and closing on a click outside (with the fake watch), where
// sibling windows and image editors count as inside.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/fake/fake_pointer_watch.h"
#include "support/offscreen_screens.h"
#include "support/panel_harness.h"
#include "support/test_environment.h"
#include "ui/panel/panel_header.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_panel_window {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

const QRect SCREEN_A(0, 0, 1920, 1040);  // primary
const QRect SCREEN_B(1920, 0, 800, 560);
const QPoint NOWHERE(9000, 9000);

// Hands the panel fake watches and keeps track of those that still exist: the panel drops
// its watch at every hide.
struct Watches {
    class Tracked : public FakePointerWatch {
    public:
        explicit Tracked(Watches& owner) : owner_(owner) { owner_.live.append(this); }
        ~Tracked() override { owner_.live.removeOne(this); }

    private:
        Watches& owner_;
    };

    int made = 0;
    QList<Tracked*> live;
    int next_start_error = 0;
    bool throw_next = false;

    QuarloClipboardWindow::PointerWatchFactory factory() {
        return [this]() -> std::unique_ptr<PointerWatch> {
            if (std::exchange(throw_next, false))
                throw std::runtime_error("no watch today");
            auto watch = std::make_unique<Tracked>(*this);
            if (const int error = std::exchange(next_start_error, 0))
                watch->fail_next_start(error);
            ++made;
            return watch;
        };
    }
    /// Whether a watch is held and running.
    bool running() const { return !live.isEmpty() && live.last()->is_running(); }
};

// The rows of the size tables: no value stored is an invalid QVariant.
QVariantMap saved_size(const QVariant& w, const QVariant& h) {
    QVariantMap stored;
    if (w.isValid())
        stored.insert(keys::WINDOW_W, w);
    if (h.isValid())
        stored.insert(keys::WINDOW_H, h);
    return stored;
}

}  // namespace

class TestPanelWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> store_;
    std::unique_ptr<test::PanelHarness> harness_;
    Watches watches_;

    std::unique_ptr<QuarloClipboardWindow> make_panel(bool build_on_first_use = false) {
        return harness_->make_panel(
            {.with_store = false, .build_on_first_use = build_on_first_use, .pointer_watches = watches_.factory()});
    }

    QSize stored_size() const {
        return {store_->get(keys::WINDOW_W, -1).toInt(), store_->get(keys::WINDOW_H, -1).toInt()};
    }

    // A press reported by the running watch with the pointer at `where`; the check runs
    // on the next turn of the event loop.
    void click_at(const QPoint& where) {
        QCursor::setPos(where);
        QVERIFY(watches_.running());
        watches_.live.last()->click();
        QCoreApplication::processEvents();
    }

    static void show_at(QuarloClipboardWindow& panel, const QPoint& pointer) {
        QCursor::setPos(pointer);
        panel.show_window();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    void init() {
        harness_.reset();
        env_ = std::make_unique<test::TestEnvironment>();
        QVERIFY(env_->isValid());
        store_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s),
                                                 env_->path(u"install_defaults.json"_s));
        harness_ = std::make_unique<test::PanelHarness>(env_->path(u"stack"_s), *store_, nullptr);
        watches_ = {};
        QCursor::setPos(SCREEN_A.center());
    }

    void constructionReadsTheSettings_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("open_at_cursor");
        QTest::addColumn<bool>("close_after_copy");
        QTest::addColumn<bool>("close_on_outside");
        QTest::addColumn<bool>("promote");
        QTest::addColumn<bool>("on_top");
        QTest::newRow("defaults") << QVariantMap{} << false << true << false << false << true;
        QTest::newRow("stored") << QVariantMap{{keys::OPEN_AT_CURSOR, true},
                                               {keys::CLOSE_AFTER_COPY, false},
                                               {keys::CLOSE_ON_OUTSIDE_CLICK, true},
                                               {keys::PROMOTE_COPIED_TO_TOP, true},
                                               {keys::ALWAYS_ON_TOP, false}}
                                << true << false << true << true << false;
    }

    void constructionReadsTheSettings() {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, open_at_cursor);
        QFETCH(bool, close_after_copy);
        QFETCH(bool, close_on_outside);
        QFETCH(bool, promote);
        QFETCH(bool, on_top);
        QVERIFY(store_->update(stored));

        const auto panel = make_panel();
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->open_at_cursor(), open_at_cursor);
        QCOMPARE(panel->close_after_copy(), close_after_copy);
        QCOMPARE(panel->close_on_outside_click(), close_on_outside);
        QCOMPARE(panel->promote_copied_to_top(), promote);
        const Qt::WindowFlags flags = panel->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(flags.testFlag(Qt::WindowStaysOnTopHint), on_top);
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        // Building the panel starts no outside-click watch.
        QCOMPARE(watches_.made, 0);
    }

    // The panel carries the application's icon, whichever it is at the time.
    void theIconIsTheApplications() {
        const QIcon saved = qApp->windowIcon();
        const auto restore = qScopeGuard([&] { qApp->setWindowIcon(saved); });
        const auto panel = make_panel();
        for (const QColor& color : {QColor(Qt::red), QColor(Qt::blue)}) {
            QPixmap solid(16, 16);
            solid.fill(color);
            qApp->setWindowIcon(QIcon(solid));
            QCOMPARE(panel->windowIcon().cacheKey(), qApp->windowIcon().cacheKey());
        }
    }

    // Every road to a shown or used panel builds a panel built on first use, which until then
    // has its settings and size but no contents.
    void buildOnFirstUse_data() {
        QTest::addColumn<std::function<void(QuarloClipboardWindow&)>>("use");
        using Use = std::function<void(QuarloClipboardWindow&)>;
        QTest::newRow("show_window") << Use([](QuarloClipboardWindow& p) { p.show_window(); });
        QTest::newRow("toggle") << Use([](QuarloClipboardWindow& p) { p.toggle(); });
        QTest::newRow("shown as a widget") << Use([](QuarloClipboardWindow& p) { p.show(); });
        QTest::newRow("a clear asked for")
            << Use([](QuarloClipboardWindow& p) { p.clear_history_rows(HistoryClearKind::Unpinned, {}, {}); });
        QTest::newRow("another tab") << Use([](QuarloClipboardWindow& p) { p.switch_tab(PanelTab::Favorites); });
        QTest::newRow("a notice") << Use([](QuarloClipboardWindow& p) { p.show_toast_message(u"hi"_s, 100); });
    }
    void buildOnFirstUse() {
        QFETCH(std::function<void(QuarloClipboardWindow&)>, use);
        store_->update({{keys::OPEN_AT_CURSOR, true}, {keys::WINDOW_W, 700}, {keys::WINDOW_H, 640}});
        auto panel = make_panel(true);
        QVERIFY(!panel->built());
        QVERIFY(!panel->findChild<PanelHeader*>());
        QVERIFY(panel->open_at_cursor());
        QCOMPARE(panel->size(), QSize(700, 640));
        panel->set_stack_hotkey(u"ctrl+alt+k"_s, false);
        panel->hide_window();
        QVERIFY(!panel->built());

        use(*panel);
        QVERIFY(panel->built());
        QVERIFY(panel->findChild<PanelHeader*>());
        QVERIFY(panel->stack_drawer());
        QCOMPARE(panel->stack_hotkey(), u"ctrl+alt+k"_s);
        panel->hide_window();
        QVERIFY(!panel->isVisible());
    }

    // Ahead of the first showing, a step per turn of the event loop: the contents, then the
    // native window and a drawing off screen, the panel staying hidden; once shown, nothing.
    void theFirstShowingIsPreparedAhead() {
        auto panel = make_panel(true);
        panel->prepare_first_show();
        QVERIFY(panel->built());
        QVERIFY(!panel->testAttribute(Qt::WA_WState_Created));
        QTRY_VERIFY(panel->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!panel->isVisible());
        QVERIFY(panel->windowHandle());

        auto shown = make_panel(true);
        show_at(*shown, SCREEN_A.center());
        shown->hide_window();
        const QSize size = shown->size();
        shown->prepare_first_show();
        QCoreApplication::processEvents();
        QVERIFY(!shown->isVisible());
        QCOMPARE(shown->size(), size);
    }

    void sizeAtConstruction_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("size");
        const QPoint on_a = SCREEN_A.center();
        const QPoint on_b = SCREEN_B.center();
        QTest::newRow("nothing saved")
            << on_a << QVariantMap{} << QSize(640, 480) << QSize(700, 660);
        QTest::newRow("small screen: initial height lowered")
            << on_b << QVariantMap{} << QSize(640, 480) << QSize(700, 512);
        QTest::newRow("saved size kept")
            << on_a << saved_size(900, 750) << QSize(640, 480) << QSize(900, 750);
        QTest::newRow("saved size held to the bound")
            << on_a << saved_size(1600, 1400) << QSize(640, 480) << QSize(1200, 992);
        QTest::newRow("bound of the small screen")
            << on_b << saved_size(1000, 900) << QSize(640, 480) << QSize(768, 512);
        QTest::newRow("saved size below the minimum")
            << on_a << saved_size(100, 100) << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("fraction cut, number as text")
            << on_a << saved_size(900.7, u"750"_s) << QSize(640, 480) << QSize(900, 750);
        QTest::newRow("not a number: initial size")
            << on_a << saved_size(u"wide"_s, 800) << QSize(640, 480) << QSize(700, 660);
        QTest::newRow("only the width saved")
            << on_a << saved_size(900, QVariant()) << QSize(640, 480) << QSize(700, 660);
        QTest::newRow("true is no size")
            << on_a << saved_size(true, 800) << QSize(640, 480) << QSize(700, 660);
        QTest::newRow("pointer off every screen: primary")
            << NOWHERE << saved_size(1600, 1400) << QSize(640, 480) << QSize(1200, 992);
    }

    void sizeAtConstruction() {
        QFETCH(QPoint, pointer);
        QFETCH(QVariantMap, stored);
        QFETCH(QSize, minimum);
        QFETCH(QSize, size);
        QVERIFY(store_->update(stored));
        QCursor::setPos(pointer);
        const auto panel = make_panel();
        QCOMPARE(panel->minimumSize(), minimum);
        QCOMPARE(panel->size(), size);
        // Restoring is no resize by the user: nothing is written back.
        QTest::qWait(350);
        QCOMPARE(store_->all(), stored);
    }

    void firstShowOpensAtThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("top_left");
        QTest::addColumn<QSize>("size");
        QTest::newRow("room right and below")
            << QPoint(100, 100) << QPoint(112, 100) << QSize(700, 660);
        // R = 1919: 1512 + 700 does not fit, so the panel opens left of the pointer.
        QTest::newRow("near the right edge")
            << QPoint(1500, 100) << QPoint(1500 - 700 - 12, 100) << QSize(700, 660);
        // B = 1039: the top goes to B - height.
        QTest::newRow("near the bottom edge")
            << QPoint(100, 900) << QPoint(112, 1039 - 660) << QSize(700, 660);
        QTest::newRow("bottom right corner")
            << QPoint(1900, 1030) << QPoint(1188, 379) << QSize(700, 660);
        // 800 px wide: room on neither side, so the left edge of the screen holds it.
        QTest::newRow("small screen, no room either side")
            << QPoint(2020, 100) << QPoint(1920, 559 - 512) << QSize(700, 512);
        QTest::newRow("pointer off every screen stays on the primary one")
            << NOWHERE << QPoint(1919 - 700, 1039 - 660) << QSize(700, 660);
    }

    void firstShowOpensAtThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, top_left);
        QFETCH(QSize, size);
        QCursor::setPos(pointer);
        const auto panel = make_panel();
        show_at(*panel, pointer);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->size(), size);
        QCOMPARE(panel->pos(), top_left);
    }

    void laterShowsOpenWhereThePanelWasHidden() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        panel->move(300, 200);
        panel->hide_window();
        QVERIFY(!panel->isVisible());

        show_at(*panel, QPoint(1500, 800));
        QCOMPARE(panel->pos(), QPoint(300, 200));

        // Shown again while shown (tray Open, a second start): back to the last hide position.
        panel->move(500, 300);
        const int watches_before = watches_.made;
        show_at(*panel, QPoint(1500, 800));
        QCOMPARE(panel->pos(), QPoint(300, 200));
        QCOMPARE(watches_.made, watches_before);  // still one watch

        // Hidden on the second screen, pointer on the first: the nearest place on the first.
        panel->move(2000, 20);
        panel->hide_window();
        show_at(*panel, QPoint(100, 100));
        QCOMPARE(panel->pos(), QPoint(1919 - 700, 20));
    }

    void openAtCursorFollowsThePointerEveryTime() {
        const auto panel = make_panel();
        panel->set_open_at_cursor(true);
        QCOMPARE(store_->get(keys::OPEN_AT_CURSOR), QVariant(true));
        show_at(*panel, QPoint(100, 100));
        panel->move(600, 300);
        panel->hide_window();
        show_at(*panel, QPoint(200, 150));
        QCOMPARE(panel->pos(), QPoint(212, 150));
        panel->hide_window();

        panel->set_open_at_cursor(false);
        QCOMPARE(store_->get(keys::OPEN_AT_CURSOR), QVariant(false));
        show_at(*panel, QPoint(900, 50));
        QCOMPARE(panel->pos(), QPoint(212, 150));
    }

    void sizeIsRememberedAfterResizingAndAtHide() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));

        panel->resize(900, 700);
        panel->resize(950, 720);
        QVERIFY(stored_size() != QSize(950, 720));  // written once the resizing settled
        QTRY_COMPARE(stored_size(), QSize(950, 720));

        // Wider than the bound by the grip: stored as it is, shrunk to the bound at the next
        // show.
        panel->resize(1400, 720);
        panel->hide_window();
        QCOMPARE(stored_size(), QSize(1400, 720));
        show_at(*panel, QPoint(100, 100));
        QCOMPARE(panel->size(), QSize(1200, 720));

        const auto next_run = make_panel();
        QCOMPARE(next_run->size(), QSize(1200, 720));
    }

    void hidingWhileMinimizedKeepsTheSavedSize() {
        QVERIFY(store_->update(saved_size(900, 700)));
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        panel->showMinimized();
        QCoreApplication::processEvents();
        panel->resize(650, 490);
        panel->hide_window();
        QTest::qWait(350);
        QCOMPARE(stored_size(), QSize(900, 700));

        // The next show clears the minimized state.
        show_at(*panel, QPoint(100, 100));
        QVERIFY(!panel->isMinimized());
        QVERIFY(panel->isVisible());
    }

    void toggleEscapeAndCloseHide() {
        const auto panel = make_panel();
        panel->toggle();
        QVERIFY(panel->isVisible());
        // A letter goes to the search; the first Escape empties it, the next one hides.
        QTest::keyClick(panel.get(), Qt::Key_A);
        QVERIFY(panel->isVisible());
        QTest::keyClick(panel.get(), Qt::Key_Escape);
        QVERIFY(panel->isVisible());
        QTest::keyClick(panel.get(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());

        panel->toggle();
        QVERIFY(panel->isVisible());
        panel->toggle();
        QVERIFY(!panel->isVisible());

        // A close from the window manager only hides, and the watch stops with it.
        panel->toggle();
        QVERIFY(!panel->close());
        QVERIFY(!panel->isVisible());
        QVERIFY(!watches_.running());

        // A hide of the hidden panel changes nothing.
        panel->hide_window();
        QVERIFY(!panel->isVisible());
    }

    // Without a tray icon the more menu is the way to Settings, Help and Exit: it shows in
    // the wide form too and gains Exit. The notice shows at the next opening only, until
    // dismissed.
    void withoutATrayThePanelLeadsEverywhere_data() {
        QTest::addColumn<bool>("built_before");
        QTest::newRow("told before the first showing") << false;
        QTest::newRow("told once built") << true;
    }
    void withoutATrayThePanelLeadsEverywhere() {
        QFETCH(bool, built_before);
        QStringList asked;
        QuarloClipboardWindow::OpenCallbacks callbacks;
        callbacks.settings = [&] { asked << u"settings"_s; };
        callbacks.help = [&] { asked << u"help"_s; };
        callbacks.exit = [&] { asked << u"exit"_s; };
        store_->update({{keys::WINDOW_W, 1000}, {keys::WINDOW_H, 600}});
        const auto owned = harness_->make_panel({.with_store = false,
                                                 .build_on_first_use = true,
                                                 .callbacks = std::move(callbacks),
                                                 .pointer_watches = watches_.factory()});
        QuarloClipboardWindow& panel = *owned;
        if (built_before)
            panel.ensure_built();
        panel.run_without_tray();
        panel.show_notice_at_next_open(u"Open it with ALT+V."_s);
        show_at(panel, QPoint(300, 300));
        QCOMPARE(panel.width(), 1000);

        auto* more = panel.findChild<QPushButton*>(u"panelHeader_more"_s);
        QVERIFY(more);
        QVERIFY(more->isVisible());
        QMap<QString, QAction*> entries;
        for (QAction* action : more->menu()->actions())
            entries.insert(action->text(), action);
        for (const QString& entry : {u"Settings"_s, u"Help && Support"_s, u"Exit"_s}) {
            QVERIFY2(entries.contains(entry), qPrintable(entry));
            entries.value(entry)->trigger();
        }
        QCOMPARE(asked, (QStringList{u"settings"_s, u"help"_s, u"exit"_s}));

        auto* banner = panel.findChild<QFrame*>(u"noticeBanner"_s);
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        QCOMPARE(panel.findChild<QLabel*>(u"noticeText"_s)->text(), u"Open it with ALT+V."_s);
        QTest::mouseClick(panel.findChild<QPushButton*>(u"noticeGotIt"_s), Qt::LeftButton);
        QVERIFY(!banner->isVisible());
        panel.hide_window();
        show_at(panel, QPoint(300, 300));
        QVERIFY(!banner->isVisible());
    }

    void headerMovesThePanel() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        const QPoint start = panel->pos();
        // Empty header space between the tabs and the buttons on the right.
        const QWidget* header = panel->header();
        QPoint in_header;
        for (int x = header->width() / 2; x < header->width(); ++x) {
            if (!header->childAt(x, 20)) {
                in_header = header->mapTo(panel.get(), QPoint(x, 20));
                break;
            }
        }
        QVERIFY(!in_header.isNull());

        QTest::mousePress(panel->windowHandle(), Qt::LeftButton, {}, in_header);
        QTest::mouseMove(panel->windowHandle(), in_header + QPoint(40, 25));
        QTRY_COMPARE(panel->pos(), start + QPoint(40, 25));
        // The panel followed the pointer, which is over the same header point again.
        QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, {}, in_header);
        QCoreApplication::processEvents();
        QCOMPARE(panel->pos(), start + QPoint(40, 25));

        // A press below the header moves nothing.
        const QPoint moved = panel->pos();
        const QPoint in_body(300, 200);
        QTest::mousePress(panel->windowHandle(), Qt::LeftButton, {}, in_body);
        QTest::mouseMove(panel->windowHandle(), in_body + QPoint(40, 25));
        QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, {}, in_body + QPoint(40, 25));
        QCoreApplication::processEvents();
        QCOMPARE(panel->pos(), moved);
    }

    void outsideWatchRunsExactlyWhileShown() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        QCOMPARE(watches_.made, 1);
        QVERIFY(watches_.running());
        QCOMPARE(watches_.live.last()->thread_name(), u"qc-mouse-hook"_s);

        show_at(*panel, QPoint(100, 100));
        QCOMPARE(watches_.made, 1);  // still one watch

        panel->hide_window();
        // The hidden panel holds no watch; the next show starts a new one.
        QVERIFY(watches_.live.isEmpty());
        show_at(*panel, QPoint(100, 100));
        QCOMPARE(watches_.made, 2);
        QVERIFY(watches_.running());
    }

    void outsideClick_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("stays_open");
        // The panel opens at (112, 100) with 700 x 660; the sibling's client area is
        // (1000, 100) to (1399, 399).
        QTest::newRow("off: outside") << false << QPoint(1500, 900) << true;
        QTest::newRow("on: outside") << true << QPoint(1500, 900) << false;
        QTest::newRow("on: inside") << true << QPoint(400, 400) << true;
        QTest::newRow("on: top left corner of the panel") << true << QPoint(112, 100) << true;
        QTest::newRow("on: just right of the panel") << true << QPoint(812, 400) << false;
        QTest::newRow("on: in a sibling window") << true << QPoint(1100, 200) << true;
        QTest::newRow("on: just below the sibling") << true << QPoint(1100, 400) << false;
        QTest::newRow("on: on the other screen") << true << QPoint(2000, 100) << false;
    }

    void outsideClick() {
        QFETCH(bool, setting);
        QFETCH(QPoint, pointer);
        QFETCH(bool, stays_open);
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, setting));
        const auto panel = make_panel();
        QWidget sibling;
        sibling.setGeometry(1000, 100, 400, 300);
        sibling.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sibling));
        panel->register_sibling_window(&sibling);
        panel->register_sibling_window(&sibling);
        QCOMPARE(panel->sibling_windows().size(), 1);

        show_at(*panel, QPoint(100, 100));
        QCOMPARE(panel->frameGeometry(), QRect(112, 100, 700, 660));
        click_at(pointer);
        QCOMPARE(panel->isVisible(), stays_open);
        QCOMPARE(watches_.running(), stays_open);
    }

    void outsideClickSettingCountsAtEveryClick() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        click_at(QPoint(1500, 900));
        QVERIFY(panel->isVisible());

        panel->set_close_on_outside_click(true);
        QCOMPARE(store_->get(keys::CLOSE_ON_OUTSIDE_CLICK), QVariant(true));
        click_at(QPoint(1500, 900));
        QVERIFY(!panel->isVisible());
    }

    // Windows shown while the panel is open but never registered (a context menu, a tag or
    // message dialog) are the program's own: only a press beyond them is outside.
    void clickInOtherOwnWindowsCountsAsInside_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("stays_open");
        for (const QString& kind : {u"dialog"_s, u"menu"_s, u"window"_s}) {
            QTest::addRow("%s: inside", qPrintable(kind)) << kind << QPoint(1550, 650) << true;
            QTest::addRow("%s: beyond", qPrintable(kind)) << kind << QPoint(1550, 850) << false;
        }
    }

    void clickInOtherOwnWindowsCountsAsInside() {
        QFETCH(QString, kind);
        QFETCH(QPoint, pointer);
        QFETCH(bool, stays_open);
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, true));
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        std::unique_ptr<QWidget> other;
        if (kind == u"dialog")
            other = std::make_unique<QDialog>();
        else if (kind == u"menu")
            other = std::make_unique<QMenu>();
        else
            other = std::make_unique<QWidget>();
        other->setGeometry(1500, 600, 200, 150);
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        other->setGeometry(1500, 600, 200, 150);
        click_at(pointer);
        QCOMPARE(panel->isVisible(), stays_open);
    }

    // A press into a dialog's button or a menu entry whose release closed that window before
    // the watch's report was checked: the toolkit's event for the same press (same time
    // stamp) says it landed inside.
    void pressIntoAWindowItsReleaseClosed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("pressed_at");
        QTest::addColumn<quint64>("toolkit_time");
        QTest::addColumn<quint64>("watch_time");
        QTest::addColumn<bool>("stays_open");
        QTest::newRow("dialog: the same press") << u"dialog"_s << QPoint(1550, 650) << quint64(4242) << quint64(4242) << true;
        QTest::newRow("menu: the same press") << u"menu"_s << QPoint(1550, 650) << quint64(4242) << quint64(4242) << true;
        QTest::newRow("dialog: a later press") << u"dialog"_s << QPoint(1550, 650) << quint64(4242) << quint64(4300) << false;
        QTest::newRow("menu: a press beside it") << u"menu"_s << QPoint(1550, 850) << quint64(4242) << quint64(4242) << false;
        QTest::newRow("no time stamps") << u"dialog"_s << QPoint(1550, 650) << quint64(0) << quint64(0) << false;
    }

    void pressIntoAWindowItsReleaseClosed() {
        QFETCH(QString, kind);
        QFETCH(QPoint, pressed_at);
        QFETCH(quint64, toolkit_time);
        QFETCH(quint64, watch_time);
        QFETCH(bool, stays_open);
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, true));
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        std::unique_ptr<QWidget> other;
        if (kind == u"dialog")
            other = std::make_unique<QDialog>();
        else
            other = std::make_unique<QMenu>();
        other->setGeometry(1500, 600, 200, 150);
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        other->setGeometry(1500, 600, 200, 150);

        // A menu open takes every press, those beside it included.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pressed_at - other->pos()), QPointF(pressed_at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        press.setTimestamp(toolkit_time);
        QApplication::sendEvent(other.get(), &press);
        other->hide();
        QCursor::setPos(pressed_at);
        watches_.live.last()->click(watch_time);
        QCoreApplication::processEvents();
        QCOMPARE(panel->isVisible(), stays_open);
    }

    // An image editor opened from an item counts as inside while it is shown and exists.
    void clickInsideAnImageEditorCountsAsInside() {
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, true));
        const auto panel = make_panel();
        auto editor = std::make_unique<QWidget>();
        editor->setGeometry(1000, 100, 400, 300);
        ImageEditorLauncher::track_editor(editor.get());
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));

        show_at(*panel, QPoint(100, 100));
        click_at(QPoint(1100, 200));
        QVERIFY(panel->isVisible());
        editor->hide();
        click_at(QPoint(1100, 200));
        QVERIFY(!panel->isVisible());

        show_at(*panel, QPoint(100, 100));
        editor.reset();
        QVERIFY(ImageEditorLauncher::open_editors().isEmpty());
        click_at(QPoint(1100, 200));
        QVERIFY(!panel->isVisible());
    }

    void hiddenAndDestroyedSiblingsDoNotCount() {
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, true));
        const auto panel = make_panel();
        QWidget hidden_sibling;
        hidden_sibling.setGeometry(1000, 100, 400, 300);
        panel->register_sibling_window(&hidden_sibling);
        {
            QWidget gone;
            panel->register_sibling_window(&gone);
        }
        QCOMPARE(panel->sibling_windows(), QList<QWidget*>{&hidden_sibling});

        show_at(*panel, QPoint(100, 100));
        click_at(QPoint(1100, 200));
        QVERIFY(!panel->isVisible());
    }

    void failedWatchLeavesThePanelWorking() {
        QVERIFY(store_->set(keys::CLOSE_ON_OUTSIDE_CLICK, true));
        const auto panel = make_panel();

        watches_.next_start_error = 5;
        QTest::ignoreMessage(QtWarningMsg, "WinMouseHook: failed (error 5)");
        show_at(*panel, QPoint(100, 100));
        QVERIFY(panel->isVisible());
        QVERIFY(!watches_.running());
        panel->hide_window();

        watches_.throw_next = true;
        QTest::ignoreMessage(QtWarningMsg, "_OutsideClickFilter.install failed: no watch today");
        show_at(*panel, QPoint(100, 100));
        QVERIFY(panel->isVisible());
        panel->hide_window();

        // The next show tries again.
        show_at(*panel, QPoint(100, 100));
        click_at(QPoint(1500, 900));
        QVERIFY(!panel->isVisible());
    }

    void settersApplyEvenWhenStoringFails() {
        // The settings file would lie inside a regular file: every write fails.
        test::writeFile(env_->path(u"blocker"_s), "x");
        ConfigManager broken(env_->path(u"blocker/config.json"_s),
                             env_->path(u"install_defaults.json"_s));
        const auto owned =
            harness_->make_panel({.with_store = false, .pointer_watches = watches_.factory(), .settings = &broken});
        QuarloClipboardWindow& panel = *owned;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ConfigManager write failed"_s));
        panel.set_open_at_cursor(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ConfigManager write failed"_s));
        panel.set_close_after_copy(false);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ConfigManager write failed"_s));
        panel.set_promote_copied_to_top(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ConfigManager write failed"_s));
        panel.set_close_on_outside_click(true);
        QVERIFY(panel.open_at_cursor());
        QVERIFY(!panel.close_after_copy());
        QVERIFY(panel.promote_copied_to_top());
        QVERIFY(panel.close_on_outside_click());

        // The good store takes each key.
        const auto stored = make_panel();
        stored->set_close_after_copy(false);
        stored->set_promote_copied_to_top(true);
        QCOMPARE(store_->get(keys::CLOSE_AFTER_COPY), QVariant(false));
        QCOMPARE(store_->get(keys::PROMOTE_COPIED_TO_TOP), QVariant(true));
    }

    void stayOnTopChangeKeepsPlaceSizeAndWatch() {
        const auto panel = make_panel();
        show_at(*panel, QPoint(100, 100));
        panel->move(250, 120);
        panel->resize(800, 600);
        const FakePointerWatch* watch = watches_.live.last();

        panel->set_always_on_top(false);
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(panel->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(panel->pos(), QPoint(250, 120));
        QCOMPARE(panel->size(), QSize(800, 600));
        QCOMPARE(watches_.made, 1);
        QVERIFY(watch->is_running());
        // Nothing stored: the caller owns the setting.
        QVERIFY(!store_->all().contains(keys::ALWAYS_ON_TOP));

        panel->set_always_on_top(true);
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // On a hidden panel the flag changes and the panel stays hidden.
        panel->hide_window();
        panel->set_always_on_top(false);
        QVERIFY(!panel->isVisible());
    }
};

int suite_main(int argc, char** argv) {
    test::OffscreenScreens screens({SCREEN_A, SCREEN_B});
    QApplication app(argc, argv);
    TestPanelWindow test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_panel_window

QUARLO_TEST_RUN(test_panel_window::suite_main)

#include "test_panel_window.moc"
