// The update dialog on a real X display, over the shown and over the hidden panel, in
// English, German and right-to-left Arabic: every text must fit. With QUARLO_SHOT_DIR set,
// each is also saved there as a PNG (scripts/update-shots).

#include "core/stack/clipboard_stack.h"
#include "core/updates/update_checker.h"
#include "support/dialog_clipping.h"
#include "support/panel_harness.h"
#include "support/shot_languages.h"
#include "support/test_environment.h"
#include "ui/help/update_dialog.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include "support/test_suite.h"

namespace test_update_dialog_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestUpdateDialogShots : public QObject {
    Q_OBJECT

private:
    // The harness is given *settings_ and a path from env_, so it is declared last and destroyed
    // first.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<test::PanelHarness> harness_;
    // Written by the timer callback in when_shown while the dialog is open, and read by the test
    // after prompt_update returns.
    QStringList faults_;

    // Arms a timer that examines the next modal dialog and then closes it. Call it before
    // prompt_update, which blocks until the dialog ends; the timer fires from the dialog's own
    // event loop.
    void when_shown(const QString& name, QWidget* panel) {
        auto* poll = new QTimer;
        connect(poll, &QTimer::timeout, this, [this, poll, name, panel] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Leaves the timer running, so the next tick tries again until a modal dialog is up
            // and exposed.
            if (!dialog || !QTest::qWaitForWindowExposed(dialog))
                return;
            poll->stop();
            // deleteLater, because this code runs inside the timer's own signal.
            poll->deleteLater();
            QTest::qWait(400);  // the window manager's frame and the first paint
            // Overwrites the "never showed" entry placed by the test, so an empty list means that
            // the dialog was seen and fits.
            faults_ = test::clipped_parts(dialog);
            if (dialog->width() < 420 || dialog->width() > 620)
                faults_ << u"width %1"_s.arg(dialog->width());
            if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty()) {
                // The picture is taken from the screen, not from the widget, so it includes the
                // window frame. With a visible panel the area grows to hold both windows plus 20
                // pixels on each side.
                QRect area = dialog->frameGeometry();
                if (panel->isVisible())
                    area = area.united(panel->frameGeometry()).adjusted(-20, -20, 20, 20);
                const QPixmap shot =
                    dialog->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
                QVERIFY(shot.save(QDir(dir).filePath(name + u".png"_s)));
            }
            // Ends the modal loop, so prompt_update returns "later" to the waiting test.
            dialog->reject();
        });
        poll->start(20);
    }

private Q_SLOTS:
    void initTestCase() {
        // Clipping depends on real fonts and window frames, so the run stops here on any platform
        // plugin but xcb.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s),
                                                    env_->path(u"install_defaults.json"_s));
        install_window_geometry_manager(qApp, *settings_);
        harness_ = std::make_unique<test::PanelHarness>(env_->path(u"stack"_s), *settings_, nullptr);
    }

    // Three languages with the panel shown and hidden give six rows. The row's tag, such as
    // "update_de_panel_shown", also becomes the name of the PNG.
    void nothingIsClipped_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("panel_shown");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            QTest::newRow(qPrintable(u"update_"_s + language + u"_panel_shown"_s)) << language << true;
            QTest::newRow(qPrintable(u"update_"_s + language + u"_panel_hidden"_s)) << language << false;
        }
    }

    void nothingIsClipped() {
        QFETCH(QString, language);
        QFETCH(bool, panel_shown);
        test::use_language(language);
        QCOMPARE(i18n::current_language(), language);
        const auto owned = harness_->make_panel({.with_store = false, .pointer_watches = create_pointer_watch});
        QuarloClipboardWindow& panel = *owned;
        if (panel_shown) {
            panel.show_window();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
        }
        UpdateCheckResult result;
        result.ok = true;
        result.current_version = u"2.0.1"_s;
        result.latest_version = u"2.1.0-rc1"_s;
        result.update_available = true;
        // The channel is not set here, so the address follows the default channel of
        // UpdateCheckResult.
        result.update_url = update_destination(result.channel);
        // Stays in place if the callback never finds a dialog, and then fails the last check with
        // this text.
        faults_ = {u"the dialog never showed"_s};
        when_shown(QString::fromLatin1(QTest::currentDataTag()), &panel);
        QCOMPARE(prompt_update(&panel, result), u"later"_s);
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u"; "_s)));
        // The layout direction belongs to the whole application, so it is put back after a
        // right-to-left row.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

}  // namespace test_update_dialog_shots

QUARLO_TEST_MAIN(test_update_dialog_shots::TestUpdateDialogShots)
#include "test_update_dialog_shots.moc"
