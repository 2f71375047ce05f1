// On a small screen the settings window fits it and takes its narrow layout.

#include "settings_fixture.h"
#include "support/offscreen_screens.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_narrow_screen {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Opens the settings window on an offscreen 700 by 500 screen, once for each of English, German
// and Arabic, and checks its size, sidebar and margins before clicking through the pages.
// suite_main sets up that screen, and the sizes expected here hold only for it.
class TestSettingsNarrowScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitsA700By500Screen_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void fitsA700By500Screen() {
        QFETCH(QString, language);
        i18n::init(paths::locale_dir(), language);
        test::SettingsFixture fixture;
        auto window = fixture.window();
        // The minimum is checked with the size, so the window must also be allowed to be this
        // small: 700 - 32 = 668 wide and 500 - 48 = 452 high.
        QCOMPARE(window->minimumSize(), QSize(668, 452));
        QCOMPARE(window->size(), QSize(668, 452));
        QCOMPARE(window->sidebar()->width(), 148);
        QCOMPARE(window->section_page(0)->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Pages never scroll sideways.
        for (int page = 0; page < SettingsWindow::PAGE_COUNT; ++page) {
            window->navigation_button(page)->click();
            QTest::qWait(30);
            QVERIFY2(window->section_scroll_area(page)->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QString::number(page)));
        }
    }
};

int suite_main(int argc, char** argv) {
    // The screens are set up before QApplication, which reads its screens from the platform as it
    // starts.
    quarlo::test::OffscreenScreens screens({QRect(0, 0, 700, 500)});
    QApplication app(argc, argv);
    TestSettingsNarrowScreen suite;
    return QTest::qExec(&suite, argc, argv);
}

}  // namespace test_settings_narrow_screen

QUARLO_TEST_RUN(test_settings_narrow_screen::suite_main)

#include "test_settings_narrow_screen.moc"
