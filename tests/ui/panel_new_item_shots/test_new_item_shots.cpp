// The new item dialog on a real X display with a window manager, for the history and the
// favorites target, in English, German and right-to-left Arabic. Each scene checks that no
// label or button is cut off and that the dialog fits its screen; with QUARLO_SHOT_DIR set
// each is saved as a PNG (scripts/favorites-shots).

#include "core/capture/payload_writer.h"
#include "core/store/database.h"
#include "store_fixture.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "support/stack_parts.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/panel/new_item_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_new_item_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

class TestNewItemShots : public QObject {
    Q_OBJECT

    std::unique_ptr<StoreFixture> f_;
    std::unique_ptr<StackParts> parts_;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        f_ = std::make_unique<StoreFixture>();
        f_->db().init_db();
        parts_ = std::make_unique<StackParts>(f_->env.path(u"stack"_s));
        // Sized by the window-size memory, as in the program.
        install_window_geometry_manager(qApp, f_->settings);
    }

    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("target");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            for (const QString& target : {u"history"_s, u"favorite"_s})
                QTest::newRow(qPrintable(u"new_item_%1_%2"_s.arg(target, language))) << language << target;
        }
    }

    void scenes() {
        QFETCH(QString, language);
        QFETCH(QString, target);
        use_language(language);
        NewItemDialog dialog(f_->db(), &parts_->writer);
        dialog.content_edit()->setPlainText(u"Flat 4B, 12 Harbour Street\nRing twice"_s);
        dialog.target_combo()->setCurrentIndex(dialog.target_combo()->findData(QVariant::fromValue(entity_kind_from_text(target))));
        if (target == u"favorite")
            dialog.title_edit()->setText(u"Home address"_s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(150);

        QStringList faults;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->isVisible() && button->width() < button->sizeHint().width())
                faults << u"button cut off: %1"_s.arg(button->text());
        }
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->wordWrap() && label->width() < label->sizeHint().width())
                faults << u"label cut off: %1"_s.arg(label->text());
        }
        if (!dialog.screen()->availableGeometry().contains(dialog.frameGeometry()))
            faults << u"dialog outside the screen"_s;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));

        test::save_screen_area(dialog.frameGeometry(), QString::fromLatin1(QTest::currentDataTag()));
        dialog.reject();
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestNewItemShots test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_new_item_shots

QUARLO_TEST_RUN(test_new_item_shots::suite_main)

#include "test_new_item_shots.moc"
