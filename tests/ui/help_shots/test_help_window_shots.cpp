// The help window on a real X display in English, German and right-to-left Arabic: every topic
// collapsed, topics opened from the table of contents (one of them the one on going online), a
// search with its results, and the contact card just after the address was copied. Nothing may
// be cut off; with QUARLO_SHOT_DIR set, each view is also saved there as a PNG
// (scripts/help-shots).

#include "platform/fake/fake_clipboard.h"
#include "support/dialog_clipping.h"
#include "support/shot_languages.h"
#include "support/test_environment.h"
#include "ui/help/clickable_label.h"
#include "ui/help/help_scroll_area.h"
#include "ui/help/help_topic_card.h"
#include "ui/help/help_window.h"
#include "ui/kit/rounded_tooltip_filter.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_geometry.h"
#include "ui/kit/window_geometry_manager.h"
#include "utils/config_manager.h"
#include "utils/constants.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include "support/test_suite.h"

namespace test_help_window_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestHelpWindowShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    FakeClipboard clipboard_;

    // Checks the window and saves it (with any tooltip beside it) as <name>.png.
    void look_at(HelpWindow& help, const QString& name) {
        QTest::qWait(400);
        QStringList faults = test::clipped_parts(&help);
        // Labels of hidden cards report nothing; the scroll area may hold parts below its edge.
        faults.removeIf([](const QString& fault) { return fault.contains(u"lies outside"_s); });
        QVERIFY2(faults.isEmpty(), qPrintable(name + u": "_s + faults.join(u"; "_s)));
        if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty()) {
            const QRect area = help.frameGeometry().adjusted(-10, -10, 10, 10);
            const QPixmap shot = help.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            QVERIFY(shot.save(QDir(dir).filePath(name + u".png"_s)));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s),
                                                    env_->path(u"install_defaults.json"_s));
        install_window_geometry_manager(qApp, *settings_);
        qApp->setStyleSheet(styles::tooltip_style());
        install_rounded_tooltips(qApp);
    }

    void topicSearchAndContact_data() { test::add_language_rows(); }

    void topicSearchAndContact() {
        QFETCH(QString, language);
        test::use_language(language);
        HelpWindow help(clipboard_, [](const QString&) {});
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QCOMPARE(help.size(), QSize(900, 720));
        look_at(help, u"help_collapsed_"_s + language);

        help.contents_button(u"find_use"_s)->click();
        look_at(help, u"help_topic_"_s + language);

        help.topic_card(u"find_use"_s)->set_expanded(false);
        // The topic that says what the program does online, and in this build that it never is.
        help.contents_button(u"basics"_s)->click();
        look_at(help, u"help_online_"_s + language);
        help.topic_card(u"basics"_s)->set_expanded(false);

        help.search_box()->setText(u"alt+v"_s);
        QVERIFY(help.topic_card(u"basics"_s)->isVisible());
        QVERIFY(help.topic_card(u"tray_support"_s)->isVisible());
        QVERIFY(!help.topic_card(u"media"_s)->isVisible());
        look_at(help, u"help_search_"_s + language);

        help.search_box()->setText(u"zzqx"_s);
        QScrollBar* bar = help.scroll_area()->verticalScrollBar();
        bar->setValue(bar->maximum());
        ClickableLabel* email = help.contact_label(u"email"_s);
        QTest::qWait(100);
        QCursor::setPos(email->mapToGlobal(email->rect().center()));
        QTest::qWait(100);
        QTest::mouseClick(email, Qt::LeftButton, {}, email->rect().center());
        QCOMPARE(clipboard_.content().value(u"text/plain"_s), QByteArray(CONTACT_EMAIL));
        look_at(help, u"help_contact_"_s + language);
        help.search_box()->clear();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

}  // namespace test_help_window_shots

QUARLO_TEST_MAIN(test_help_window_shots::TestHelpWindowShots)
#include "test_help_window_shots.moc"
