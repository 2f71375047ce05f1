// The window geometry manager on three offscreen screens of known sizes: first sizes, clamps,
// centring, remembered sizes, damaged stored values, opting out, the settled-resize save and
// windows whose screen has gone.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include "support/offscreen_screens.h"
#include "support/test_environment.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/window_geometry.h"
#include "ui/kit/window_geometry_manager.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <memory>
#include "support/test_suite.h"

namespace test_kit_geometry {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The three screens lie side by side without gaps: B starts at x = 1920 where A ends, C at 1920 +
// 1024 = 2944, and the row ends at 3244. The expected sizes below follow from these numbers, so
// changing a screen changes the test tables too.
const QRect SCREEN_A(0, 0, 1920, 1040);  // primary
const QRect SCREEN_B(1920, 0, 1024, 600);
const QRect SCREEN_C(2944, 0, 300, 300);
// Far to the right of x = 3244, so a lookup of the screen under this point finds none.
const QPoint NOWHERE(9000, 9000);

// The key travels as a dynamic property, set before the window is shown. An empty key is set all
// the same, which the unmanaged-window rows use.
std::unique_ptr<QWidget> window_with_key(const QString& key) {
    auto window = std::make_unique<QWidget>();
    window->setProperty("geometryKey", key);
    return window;
}

// The position the tests expect, worked out apart from the manager. A window larger than the area
// is held at the area's top left: 320 x 280 on SCREEN_C gives (300 - 320) / 2 = -10, raised to 0,
// and (300 - 280) / 2 = 10, so the window goes to (2944, 10).
QPoint centred(const QRect& area, const QSize& size) {
    return {area.left() + std::max(0, (area.width() - size.width()) / 2),
            area.top() + std::max(0, (area.height() - size.height()) / 2)};
}

QVariantMap entry(int w, int h) {
    return {{u"w"_s, w}, {u"h"_s, h}};
}

}  // namespace

// One manager and one store serve all slots; init() clears the stored sizes between them. env_ is
// declared before store_, so the store is destroyed while the folder of its files still exists.
class TestKitGeometry : public QObject {
    Q_OBJECT

private:
    test::TestEnvironment env_;
    std::unique_ptr<ConfigManager> store_;
    WindowGeometryManager* manager_ = nullptr;

    // An absent setting, or one that is not a map, reads as an empty map, so a comparison with
    // entry() then fails instead of crashing.
    QVariantMap stored_sizes() const { return store_->get(keys::WINDOW_SIZES_V2).toMap(); }

    // Shows the window and waits for the manager's deferred sizing.
    static bool show_sized(QWidget* window) {
        window->show();
        // show() returns before the manager has sized the window. The initialised mark alone is
        // not enough when a window is shown a second time, since it may stem from the first
        // showing; the pending property must be clear as well. A timeout gives false, which
        // callers check with QVERIFY.
        return QTest::qWaitFor([window] {
                   return window_geometry_initialized(window) &&
                          !window->property("quarloGeometryApplyPending").toBool();
               }) &&
               QTest::qWaitForWindowExposed(window);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(env_.isValid());
        // Without all three screens the later positions would mean nothing, so the run stops here.
        QCOMPARE(QGuiApplication::screens().size(), 3);
        store_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                 env_.path(u"install_defaults.json"_s));
        manager_ = install_window_geometry_manager(qApp, *store_);
        // A second install for the same application hands back the manager already there.
        QCOMPARE(install_window_geometry_manager(qApp, *store_), manager_);
    }

    // Runs before each data row too. A window closed in one row leaves its size in the store, and
    // that size would replace the first size the next row expects. The pointer is parked off all
    // screens so that it does not choose one.
    void init() {
        store_->remove(keys::WINDOW_SIZES_V2);
        QCursor::setPos(NOWHERE);
    }

    void firstOpening_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("own_size");  // what the window gives itself before showing
        QTest::addColumn<QSize>("expected");
        QTest::newRow("settings on a wide screen")
            << u"SettingsWindow"_s << SCREEN_A << QSize() << QSize(800, 680);
        // The limits are the screen's width less 32 and its height less 48. SCREEN_B allows 992 x
        // 552, so the width of 900 stays and the height is cut to 552.
        QTest::newRow("help on 1024 x 600")
            << u"HelpWindow"_s << SCREEN_B << QSize() << QSize(900, 552);
        // The limits would be 268 x 252 here, below the smallest size of 320 x 280. The smallest
        // size wins, although the window is then wider than the screen.
        QTest::newRow("tiny screen: lower bounds win")
            << u"TagPickerDialog"_s << SCREEN_C << QSize() << QSize(320, 280);
        QTest::newRow("key with a leading underscore")
            << u"_ProfileEditorDialog"_s << SCREEN_A << QSize() << QSize(620, 560);
        QTest::newRow("image editor keeps its own size")
            << u"ImageEditorWindow"_s << SCREEN_A << QSize(700, 500) << QSize(700, 500);
        // A size the window gave itself meets the same limits: 1500 x 900 becomes 992 x 552.
        QTest::newRow("image editor's own size clamped")
            << u"ImageEditorWindow"_s << SCREEN_B << QSize(1500, 900) << QSize(992, 552);
    }

    void firstOpening() {
        QFETCH(QString, key);
        QFETCH(QRect, screen);
        QFETCH(QSize, own_size);
        QFETCH(QSize, expected);
        auto window = window_with_key(key);
        // A default QSize is -1 x -1 and not valid, so those rows leave the window's size
        // untouched.
        if (own_size.isValid())
            window->resize(own_size);
        // The point only tells the manager which screen is meant; the final position is centred,
        // so the offset of 10 does not survive.
        window->move(screen.topLeft() + QPoint(10, 10));
        QVERIFY(show_sized(window.get()));
        QCOMPARE(window->size(), expected);
        QCOMPARE(window->pos(), centred(screen, expected));
    }

    // Qt does not make a window smaller than its minimum, so a minimum of 1200 would defeat the
    // limit of 992. It is lowered to 992, which in turn lifts the window's first width of 900 to
    // 992. The minimum height of 300 is within the limit.
    void minimumLargerThanTheScreenIsLowered() {
        auto window = window_with_key(u"HelpWindow"_s);
        window->setMinimumSize(1200, 300);
        window->move(SCREEN_B.topLeft());
        QVERIFY(show_sized(window.get()));
        QCOMPARE(window->minimumWidth(), 992);
        QCOMPARE(window->size(), QSize(992, 552));
    }

    void sizeIsRememberedAndClamped() {
        {
            auto window = window_with_key(u"TagPickerDialog"_s);
            QVERIFY(show_sized(window.get()));
            // Differs from the first size of 460 x 520, so the later checks can tell a remembered
            // size from a default one.
            window->resize(500, 600);
            QTRY_COMPARE(window->size(), QSize(500, 600));
            window->close();
        }
        QCOMPARE(stored_sizes().value(u"TagPickerDialog"_s).toMap(), entry(500, 600));

        auto again = window_with_key(u"TagPickerDialog"_s);
        QVERIFY(show_sized(again.get()));
        QCOMPARE(again->size(), QSize(500, 600));
        again->hide();
        // The same window is sized afresh on its new screen: the width of 500 fits, the height of
        // 600 is cut to 552.
        again->move(SCREEN_B.topLeft() + QPoint(5, 5));
        QVERIFY(show_sized(again.get()));
        QCOMPARE(again->size(), QSize(500, 552));
    }

    void damagedStoredValues_data() {
        QTest::addColumn<QVariant>("sizes");
        QTest::addColumn<QSize>("expected");
        // The first size of this key on a wide screen; a stored value that cannot be used counts
        // as no value.
        const QSize fallback(460, 520);
        QTest::newRow("zero width") << QVariant(QVariantMap{{u"TagPickerDialog"_s, entry(0, 500)}})
                                    << fallback;
        QTest::newRow("negative height")
            << QVariant(QVariantMap{{u"TagPickerDialog"_s, entry(500, -5)}}) << fallback;
        QTest::newRow("width not a number")
            << QVariant(QVariantMap{{u"TagPickerDialog"_s, QVariantMap{{u"w"_s, u"x"_s}}}})
            << fallback;
        QTest::newRow("entry not an object")
            << QVariant(QVariantMap{{u"TagPickerDialog"_s, 5}}) << fallback;
        QTest::newRow("setting not an object") << QVariant(u"garbage"_s) << fallback;
        QTest::newRow("setting a list") << QVariant(QVariantList{1, 2}) << fallback;
        // 500.9 is cut to 500, not rounded to 501, and the text "600" is read as a number.
        QTest::newRow("fractions dropped, number as text")
            << QVariant(QVariantMap{
                   {u"TagPickerDialog"_s, QVariantMap{{u"w"_s, 500.9}, {u"h"_s, u"600"_s}}}})
            << QSize(500, 600);
    }

    void damagedStoredValues() {
        QFETCH(QVariant, sizes);
        QFETCH(QSize, expected);
        QVERIFY(store_->set(keys::WINDOW_SIZES_V2, sizes));
        auto window = window_with_key(u"TagPickerDialog"_s);
        QVERIFY(show_sized(window.get()));
        QCOMPARE(window->size(), expected);
        // The next save replaces whatever was unreadable.
        window->close();
        QCOMPARE(stored_sizes().value(u"TagPickerDialog"_s).toMap(),
                 entry(expected.width(), expected.height()));
    }

    // The save has to merge its entry into the stored map. Entries of other keys survive, even one
    // that is not a size at all.
    void saveKeepsOtherEntries() {
        QVERIFY(store_->set(keys::WINDOW_SIZES_V2,
                            QVariantMap{{u"HelpWindow"_s, entry(700, 500)},
                                        {u"SomethingElse"_s, u"kept"_s}}));
        auto window = window_with_key(u"VaultWindow"_s);
        QVERIFY(show_sized(window.get()));
        window->close();
        const QVariantMap sizes = stored_sizes();
        QCOMPARE(sizes.value(u"HelpWindow"_s).toMap(), entry(700, 500));
        QCOMPARE(sizes.value(u"SomethingElse"_s), QVariant(u"kept"_s));
        QCOMPARE(sizes.value(u"VaultWindow"_s).toMap(), entry(680, 720));
    }

    void unmanagedWindowsAreLeftAlone_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("skip");
        QTest::newRow("opted out") << u"SettingsWindow"_s << true;
        QTest::newRow("standard dialog key") << u"MessageDialog"_s << false;
        QTest::newRow("no key: the class name is never used") << QString() << false;
    }

    void unmanagedWindowsAreLeftAlone() {
        QFETCH(QString, key);
        QFETCH(bool, skip);
        auto window = window_with_key(key);
        window->setProperty("skipGeometryPersistence", skip);
        window->resize(333, 222);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Lets any sizing queued by show() run first; otherwise the checks below could pass merely
        // by coming too early.
        QCoreApplication::processEvents();
        QVERIFY(!window_geometry_initialized(window.get()));
        QCOMPARE(window->size(), QSize(333, 222));
        window->close();
        QVERIFY(!store_->get(keys::WINDOW_SIZES_V2).isValid());
    }

    void fittedDialogNeverGetsAnEntry() {
        QDialog dialog;
        dialog.setProperty("geometryKey", u"UpdateDialog"_s);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(u"A short note"_s));
        // The lock is applied before the first show. With it, the key set above brings the dialog
        // neither a managed size nor a stored one.
        lock_dialog_to_content(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        dialog.close();
        QVERIFY(!window_geometry_initialized(&dialog));
        QVERIFY(!store_->get(keys::WINDOW_SIZES_V2).isValid());
    }

    void draggingAnEdgeSavesOnceSettled() {
        auto window = window_with_key(u"ManageTagsDialog"_s);
        QVERIFY(show_sized(window.get()));
        // A save still due from the first showing must fall before the removal below, or it would
        // be taken for one made during the drag.
        QTest::qWait(400);  // let the manager's own resize settle
        store_->remove(keys::WINDOW_SIZES_V2);
        // Eight steps, 20 ms apart, from 570 x 405 to 640 x 440. Nothing may be stored between
        // them; only the last size is, once the resizing has stopped.
        for (int i = 1; i <= 8; ++i) {
            window->resize(560 + 10 * i, 400 + 5 * i);
            QTest::qWait(20);
        }
        QVERIFY(!store_->get(keys::WINDOW_SIZES_V2).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(stored_sizes().value(u"ManageTagsDialog"_s).toMap(),
                                  entry(640, 440), 2000);
    }

    void screenGone_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("opens under the pointer") << SCREEN_B.center() << SCREEN_B;
        QTest::newRow("pointer on no screen: primary") << NOWHERE << SCREEN_A;
    }

    void screenGone() {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, screen);
        // 900 x 900 tells the two screens apart: SCREEN_A keeps it whole, SCREEN_B cuts it to 900
        // x 552. The centred positions are (510, 70) and (1982, 24).
        QVERIFY(store_->set(keys::WINDOW_SIZES_V2,
                            QVariantMap{{u"TagPickerDialog"_s, entry(900, 900)}}));
        auto window = window_with_key(u"TagPickerDialog"_s);
        QVERIFY(show_sized(window.get()));
        window->hide();
        // Where the window last was, no screen is left.
        window->move(6000, 100);
        // Set between hiding and showing again, because the screen is chosen anew on the second
        // showing.
        QCursor::setPos(pointer);
        QVERIFY(show_sized(window.get()));
        const QSize expected =
            QSize(900, 900).boundedTo({screen.width() - 32, screen.height() - 48});
        QCOMPARE(window->size(), expected);
        QCOMPARE(window->pos(), centred(screen, expected));
    }

    // Without a window the pointer's screen counts, then the primary one. The child is not shown
    // and has no place of its own, so its visible parent decides.
    void availableGeometryOrder() {
        QCursor::setPos(SCREEN_C.center());
        QCOMPARE(available_geometry_for(), SCREEN_C);
        QCursor::setPos(NOWHERE);
        QCOMPARE(available_geometry_for(), SCREEN_A);

        QWidget parent;
        parent.move(SCREEN_B.topLeft() + QPoint(20, 20));
        parent.resize(200, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QDialog child(&parent);
        QCursor::setPos(SCREEN_C.center());
        QCOMPARE(available_geometry_for(&child), SCREEN_B);  // the parent wins over the pointer
    }
};

// Qt's platform plugin sets up its screens while QApplication is being built, so the screens must
// be described before that. The test object comes last and is destroyed before the application.
int suite_main(int argc, char** argv) {
    test::OffscreenScreens screens({SCREEN_A, SCREEN_B, SCREEN_C});
    QApplication app(argc, argv);
    TestKitGeometry test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_kit_geometry

QUARLO_TEST_RUN(test_kit_geometry::suite_main)

#include "test_kit_geometry.moc"
