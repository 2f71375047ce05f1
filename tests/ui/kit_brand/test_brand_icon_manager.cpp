/*
 * Checks which logo a BrandIconManager picks for the desktop's theme, when it announces a change
 * and what it falls back to. Logos writes one solid-coloured picture per variant, so a single
 * pixel read by ink() tells which file an icon came from. Probe hands a fake theme probe to the
 * manager but keeps a pointer to it, through which a test changes the theme afterwards. Setting
 * the fake's fields changes what it answers without telling anyone, so the manager notices at
 * refresh() or at a notice from the desktop. The logos must be written before a manager is built
 * on them.
 */
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "platform/fake/fake_theme_probe.h"
#include "ui/kit/brand_icon_manager.h"
#include "utils/paths.h"
#include "support/test_suite.h"

namespace test_brand_icon_manager {

using namespace quarlo;

namespace {

// These five must stay different from each other, and from the magenta used below, or a wrong
// variant would pass for the right one.
const QColor DEFAULT_INK(0xff, 0, 0);
const QColor DARK_INK(0, 0xff, 0);
const QColor WHITE_INK(0, 0, 0xff);
const QColor BLACK_INK(0xff, 0xff, 0);
const QColor FALLBACK_INK(0, 0xff, 0xff);

// QVERIFY expands to a bare return, which a function returning QString cannot contain, hence the
// lambda. A failure is recorded but does not stop this function. The file is flushed and closed
// when `file` goes out of scope.
QString solid_svg(const QString& path, const QColor& color) {
    QFile file(path);
    [&] { QVERIFY(file.open(QIODevice::WriteOnly)); }();
    file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                              "height=\"16\" viewBox=\"0 0 16 16\"><rect width=\"16\" "
                              "height=\"16\" fill=\"%1\"/></svg>")
                   .arg(color.name())
                   .toUtf8());
    return path;
}

QImage picture(const QIcon& icon, int size = 16) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Reads the middle of a 16 by 16 picture, away from any softened edge. An icon with no picture
// gives an invalid colour, which equals none of the inks.
QColor ink(const QIcon& icon) {
    const QImage image = picture(icon);
    return image.isNull() ? QColor() : image.pixelColor(8, 8);
}

// Logo variants that tell apart by colour, in a folder of the test's own.
struct Logos {
    Logos() {
        files.default_svg = solid_svg(dir.filePath(QStringLiteral("default.svg")), DEFAULT_INK);
        files.dark_svg = solid_svg(dir.filePath(QStringLiteral("dark.svg")), DARK_INK);
        files.white_svg = solid_svg(dir.filePath(QStringLiteral("white.svg")), WHITE_INK);
        files.black_svg = solid_svg(dir.filePath(QStringLiteral("black.svg")), BLACK_INK);
        files.fallback = dir.filePath(QStringLiteral("window.ico"));
        QImage fallback(16, 16, QImage::Format_ARGB32);
        fallback.fill(FALLBACK_INK);
        [&] { QVERIFY(fallback.save(files.fallback, "ICO")); }();
    }
    // The folder is deleted with this object, so the tests declare Logos before the manager that
    // uses its files.
    QTemporaryDir dir;
    BrandIconFiles files;
};

// `owned` is declared first because `fake` is initialised from it. Moving `owned` into a manager
// leaves `fake` pointing at the same object, now owned by the manager, so it must not be used
// after that manager is gone.
struct Probe {
    std::unique_ptr<FakeThemeProbe> owned = std::make_unique<FakeThemeProbe>();
    FakeThemeProbe* fake = owned.get();
};

}  // namespace

class TestBrandIconManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // No desktop portal: the platform's own probe answers dark.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarlo-bus");
    }

    void choosesTheVariantForTheTheme_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("contrast");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("dark") << false << false << DARK_INK;
        QTest::newRow("light") << true << false << DEFAULT_INK;
        QTest::newRow("high contrast, dark") << false << true << WHITE_INK;
        QTest::newRow("high contrast, light") << true << true << BLACK_INK;
    }
    // The probe is set before the manager is built, because the icon is compared without a
    // refresh(). The manager's parent is qApp although it lives on the stack; it is destroyed
    // first and so leaves the parent's child list in time.
    void choosesTheVariantForTheTheme() {
        QFETCH(bool, light);
        QFETCH(bool, contrast);
        QFETCH(QColor, expected);
        Logos logos;
        Probe probe;
        probe.fake->light = light;
        probe.fake->contrast = contrast;
        QWidget window;
        BrandIconManager manager(qApp, std::move(probe.owned), logos.files);
        QCOMPARE(ink(manager.current_icon()), expected);
        QCOMPARE(ink(qApp->windowIcon()), expected);
        QCOMPARE(ink(window.windowIcon()), expected);
        QCOMPARE(manager.parent(), qApp);
    }

    // Two refreshes with an unchanged theme emit nothing, the switch to light emits once, and
    // refresh(true) emits again although nothing differs, which makes two in total.
    void announcesOnlyChanges() {
        Logos logos;
        Probe probe;
        BrandIconManager manager(qApp, std::move(probe.owned), logos.files);
        QSignalSpy spy(&manager, &BrandIconManager::changed);
        manager.refresh();
        manager.refresh();
        QCOMPARE(spy.count(), 0);

        QWidget window;
        probe.fake->light = true;
        manager.refresh();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ink(spy.at(0).at(0).value<QIcon>()), DEFAULT_INK);
        QCOMPARE(ink(window.windowIcon()), DEFAULT_INK);
        QCOMPARE(ink(manager.property("current_icon").value<QIcon>()), DEFAULT_INK);

        manager.refresh(true);
        QCOMPARE(spy.count(), 2);
    }

    // The desktop tells of a change through the probe, the application's palette or its
    // screens; nothing polls in between, so a tray program at idle does not wake for it.
    void followsTheDesktopWithoutPolling_data() {
        QTest::addColumn<QString>("notice");
        QTest::newRow("probe") << QStringLiteral("probe");
        QTest::newRow("palette") << QStringLiteral("palette");
        QTest::newRow("screen") << QStringLiteral("screen");
    }
    void followsTheDesktopWithoutPolling() {
        QFETCH(QString, notice);
        Logos logos;
        Probe probe;
        BrandIconManager manager(qApp, std::move(probe.owned), logos.files);
        QSignalSpy spy(&manager, &BrandIconManager::changed);
        probe.fake->contrast = true;
        // Longer than any poll would wait: unannounced, nothing happens.
        QTest::qWait(2000);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(ink(manager.current_icon()), DARK_INK);

        if (notice == QLatin1String("probe")) {
            // The fake already holds these values, dark with high contrast, so this call adds
            // nothing but the announcement.
            probe.fake->set(false, true);
        } else if (notice == QLatin1String("palette")) {
            QPalette palette = QApplication::palette();
            // One percent lighter is enough to make the palette a different one; setting an equal
            // palette might not count as a change. It stays in force for later tests.
            palette.setColor(QPalette::Window, palette.color(QPalette::Window).lighter(101));
            QApplication::setPalette(palette);
        } else {
            // Emitted by hand with the same primary screen, as the test cannot rearrange the real
            // ones.
            Q_EMIT qApp->primaryScreenChanged(QGuiApplication::primaryScreen());
        }
        // Compared without waiting, so the manager has to react within the call that announces the
        // change.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ink(manager.current_icon()), WHITE_INK);
    }

    void aShownWindowTakesTheBrandIconOverItsOwn() {
        Logos logos;
        Probe probe;
        BrandIconManager manager(qApp, std::move(probe.owned), logos.files);
        QWidget window;
        QImage own(16, 16, QImage::Format_ARGB32);
        own.fill(Qt::magenta);
        // Set after the manager exists and before the window is shown, so it is showing the window
        // that must bring the brand icon back.
        window.setWindowIcon(QIcon(QPixmap::fromImage(own)));
        window.show();
        QCOMPARE(ink(window.windowIcon()), DARK_INK);
    }

    void missingFilesFallBackToTheWindowIconThenToNone() {
        Logos logos;
        BrandIconFiles files = logos.files;
        const QString nowhere = logos.dir.filePath(QStringLiteral("missing.svg"));
        // All four variants point at a file that was never written, which leaves the fallback as
        // the one usable picture.
        files.default_svg = files.dark_svg = files.white_svg = files.black_svg = nowhere;
        {
            Probe probe;
            BrandIconManager manager(qApp, std::move(probe.owned), files);
            QCOMPARE(ink(manager.current_icon()), FALLBACK_INK);
        }
        files.fallback = logos.dir.filePath(QStringLiteral("missing.ico"));
        Probe probe;
        BrandIconManager manager(qApp, std::move(probe.owned), files);
        QVERIFY(manager.current_icon().isNull());
    }

    void shellIconComesFromTheManagerOrElseFromTheThemeAlone() {
        {
            Logos logos;
            Probe probe;
            probe.fake->contrast = true;
            BrandIconManager manager(qApp, std::move(probe.owned), logos.files);
            // Equal cache keys mean the very same icon, not just one that looks alike. The scope
            // then ends the manager, so the calls below run without one.
            QCOMPARE(current_shell_icon().cacheKey(), manager.current_icon().cacheKey());
        }
        // No manager and no portal: the dark logo, never a high-contrast variant.
        const QImage shell = picture(current_shell_icon(), 32);
        QVERIFY(!shell.isNull());
        QCOMPARE(shell, picture(QIcon(paths::brand_dark_svg()), 32));
        // Shows that the comparison above can tell two logos apart at this size.
        QVERIFY(shell != picture(QIcon(paths::brand_white_svg()), 32));
        QCOMPARE(picture(dark_surface_icon(), 32), shell);
    }
};

}  // namespace test_brand_icon_manager

QUARLO_TEST_MAIN(test_brand_icon_manager::TestBrandIconManager)
#include "test_brand_icon_manager.moc"
