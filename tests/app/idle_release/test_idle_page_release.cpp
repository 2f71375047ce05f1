// What the idle tray program gives back, and when: a while after the start and after each
// closing of the panel, never while the panel shows, a menu is open or one of the program's
// windows has the focus; the panel shows the same after the pages came back.

#include "app/idle_page_release.h"
#include "platform/free_memory.h"
#include "support/panel_harness.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include "support/test_suite.h"

namespace test_idle_page_release {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestIdlePageRelease : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<test::PanelHarness> harness_;
    int releases_ = 0;

    std::unique_ptr<IdlePageRelease> watch(QWidget& panel, IdlePageRelease::Release release = {}) {
        if (!release)
            release = [this] { ++releases_; };
        return std::make_unique<IdlePageRelease>(panel, std::move(release), 10);
    }
    // The panel's drawing once shown, its text fields blanked: whether one draws its text
    // cursor depends on where the focus went, at any showing.
    static QImage drawing_when_shown(QuarloClipboardWindow& panel) {
        panel.show_window();
        QCoreApplication::processEvents();
        QImage image = panel.grab().toImage();
        QPainter painter(&image);
        for (const QLineEdit* field : panel.findChildren<QLineEdit*>()) {
            if (field->isVisible())
                painter.fillRect(QRect(field->mapTo(&panel, QPoint()), field->size()), Qt::magenta);
        }
        return image;
    }
    static QTimer* timer_of(const IdlePageRelease& release) {
        return release.findChild<QTimer*>(u"idlePageRelease"_s);
    }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        harness_.reset();
        env_ = std::make_unique<test::TestEnvironment>();
        QVERIFY(env_->isValid());
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s),
                                                    env_->path(u"install_defaults.json"_s));
        harness_ = std::make_unique<test::PanelHarness>(env_->path(u"stack"_s), *settings_, nullptr);
        releases_ = 0;
    }

    // Once after the start, once after each closing; a showing cancels what is armed.
    void releasesAfterTheStartAndEachClosing() {
        QuarloClipboardWindow& panel = harness_->build_panel({.with_store = false});
        auto release = watch(panel);
        QVERIFY(timer_of(*release));
        release->start();
        QTRY_COMPARE(releases_, 1);
        QVERIFY(!timer_of(*release)->isActive());

        panel.show_window();
        QVERIFY(panel.isVisible());
        panel.hide_window();
        QVERIFY(timer_of(*release)->isActive());
        panel.show_window();
        QVERIFY(!timer_of(*release)->isActive());
        QCOMPARE(releases_, 1);
        panel.hide_window();
        QTRY_COMPARE(releases_, 2);
        QVERIFY(!timer_of(*release)->isActive());
    }

    // A window of the program with the focus or an open menu holds the release back; it
    // follows once they are gone, with no closing of the panel to arm it again.
    void waitsWhileTheProgramIsInUse_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("a window has the focus") << false;
        QTest::newRow("a menu is open") << true;
    }
    void waitsWhileTheProgramIsInUse() {
        QFETCH(bool, menu);
        QuarloClipboardWindow& panel = harness_->build_panel({.with_store = false});
        auto release = watch(panel);
        QWidget window;
        QMenu popup;
        popup.addAction(u"Open"_s);
        if (menu) {
            popup.popup(QPoint(100, 100));
            QTRY_VERIFY(QApplication::activePopupWidget());
        } else {
            window.show();
            window.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &window);
        }
        release->start();
        // Two turns of the timer at least: each found the program in use and armed it again.
        QTimer* timer = timer_of(*release);
        QSignalSpy turns(timer, &QTimer::timeout);
        QTRY_VERIFY(turns.size() >= 2);
        QCOMPARE(releases_, 0);
        QVERIFY(timer->isActive());

        popup.close();
        window.close();
        QTRY_VERIFY(!QApplication::activePopupWidget() && !QApplication::activeWindow());
        QTRY_COMPARE(releases_, 1);
    }

    // With the real release: the panel built ahead, its pages given back, then shown, draws
    // exactly what it drew before them.
    void thePanelShowsTheSameAfterTheRelease() {
        QuarloClipboardWindow& panel = harness_->build_panel({.with_store = false});
        const QImage before = drawing_when_shown(panel);
        bool released = false;
        auto release = watch(panel, [&released] {
            return_free_memory();
            release_file_pages();
            released = true;
        });
        panel.hide_window();
        QTRY_VERIFY(released);

        QCOMPARE(drawing_when_shown(panel), before);
        panel.hide_window();
    }
};

}  // namespace test_idle_page_release

QUARLO_TEST_MAIN(test_idle_page_release::TestIdlePageRelease)
#include "test_idle_page_release.moc"
