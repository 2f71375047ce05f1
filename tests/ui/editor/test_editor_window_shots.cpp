// The editor window on a real X display in English, German and Arabic, 1000, 1500 and 1800 px
// wide, with the brush options, the text options, the Shapes menu open and the resize
// prompt (and the Save As dialog over it). In every one the toolbars fit without an overflow button and every shown control
// lies inside the window; the prompt's and the dialog's buttons speak the language. With QUARLO_SHOT_DIR set each scene is saved there as a PNG
// (scripts/editor-shots).

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "canvas_test_support.h"
#include "editor_window_support.h"
#include "support/editor_fixture.h"
#include "support/shot_languages.h"
#include "support/test_environment.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_editor_window_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QImage shot_of(const QRect& area) {
    QTest::qWait(150);
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

void save(const QImage& shot, const QString& name) {
    if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty())
        QVERIFY(shot.save(QDir(dir).filePath(name + u".png"_s)));
}

// The texts of the dialog's buttons, without their mnemonic marks, in order.
QStringList button_texts(const QWidget* dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible())
            texts << QString(button->text()).remove(u'&');
    }
    texts.sort();
    return texts;
}

QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

}  // namespace

class TestEditorWindowShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<EditorFixture> fixture_;

    // No toolbar hides controls behind its overflow button, and every shown control of
    // both rows lies inside the window.
    static void verify_toolbars_fit(ImageEditorWindow* window) {
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            auto* overflow = bar->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
            QVERIFY2(!overflow || !overflow->isVisible(), qPrintable(bar->objectName()));
            for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->isVisible() || child == overflow)
                    continue;
                const QRect in_window(child->mapTo(window, QPoint(0, 0)), child->size());
                QVERIFY2(window->rect().contains(in_window), qPrintable(child->objectName()));
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // The window manager shows the program's name after each title, as the program sets it.
        QGuiApplication::setApplicationDisplayName(u"Quarlo Clipboard"_s);
        env_ = std::make_unique<TestEnvironment>();
        fixture_ = std::make_unique<EditorFixture>(env_->path(u"roots"_s));
        qt_i18n::install();
    }
    void cleanupTestCase() {
        fixture_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void scenes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            for (const int width : {1000, 1500, 1800})
                QTest::addRow("%s_%d", qPrintable(language), width) << language << width;
        }
        QTest::addRow("ja_1000") << u"ja"_s << 1000;
    }
    void scenes() {
        QFETCH(QString, language);
        QFETCH(int, width);
        test::use_language(language);
        qt_i18n::install();  // Qt's own texts in the language, as the program loads them
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        ImageEditorWindow window(pattern_image(900, 520), fixture_->services());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(width, 760);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.width(), width);
        const auto frame = [&window] { return window.frameGeometry(); };

        control<QToolButton>(&window, "tool_brush")->click();
        verify_toolbars_fit(&window);
        save(shot_of(frame()), tag + u"_brush"_s);

        control<QToolButton>(&window, "tool_text")->click();
        verify_toolbars_fit(&window);
        save(shot_of(frame()), tag + u"_text"_s);

        // The text tool's prompt over the editor, in the program's colours, its title whole.
        QImage add_text;
        bool title_fits = false;
        answer_dialog<QInputDialog>([&](QInputDialog* dialog) {
            title_fits = dialog->width() >= title_width_needed(dialog);
            [[maybe_unused]] const bool framed =
                QTest::qWaitFor([dialog] { return dialog->frameGeometry() != dialog->geometry(); }, 2000);
            add_text = shot_of(frame().united(dialog->frameGeometry()));
            dialog->reject();
        });
        QTest::mouseClick(canvas_of(&window), Qt::LeftButton, {}, QPoint(60, 60));
        QTRY_VERIFY(!add_text.isNull());
        QVERIFY(title_fits);
        save(add_text, tag + u"_add_text_prompt"_s);

        auto* shapes = control<QToolButton>(&window, "imageEditorShapes");
        QMenu* menu = shapes->menu();
        menu->popup(shapes->mapToGlobal(QPoint(0, shapes->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        save(shot_of(frame().united(menu->geometry())), tag + u"_shapes_menu"_s);
        menu->hide();

        QImage prompt;
        QStringList buttons;
        answer_dialog<QInputDialog>([&](QInputDialog* dialog) {
            QCOMPARE(dialog->textValue(), u"900 x 520"_s);
            buttons = button_texts(dialog);
            prompt = shot_of(frame().united(dialog->frameGeometry()));
            dialog->reject();
        });
        trigger(&window, "resize");
        QVERIFY(!prompt.isNull());
        QCOMPARE(buttons, sorted({i18n::get(u"common.cancel"_s), i18n::get(u"common.ok"_s)}));
        save(prompt, tag + u"_resize_prompt"_s);

        QImage save_dialog;
        answer_dialog<QFileDialog>([&](QFileDialog* dialog) {
            buttons = button_texts(dialog);
            save_dialog = shot_of(frame().united(dialog->frameGeometry()));
            dialog->reject();
        });
        control<QPushButton>(&window, "imageEditorSave")->click();
        QVERIFY(!save_dialog.isNull());
        QCOMPARE(buttons, sorted({i18n::get(u"common.cancel"_s), i18n::get(u"common.save"_s)}));
        save(save_dialog, tag + u"_save_dialog"_s);
    }
};

}  // namespace test_editor_window_shots

QUARLO_TEST_MAIN(test_editor_window_shots::TestEditorWindowShots)
#include "test_editor_window_shots.moc"
