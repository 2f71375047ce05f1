// The history card's context menu (with its favorites submenu open) and the text editor
// dialog, in English, German and right-to-left Arabic: every entry and button shows its whole
// text and the menu runs in the language's direction. With QUARLO_SHOT_DIR set, each is also
// saved there as a PNG (scripts/item-shots).

#include "support/screen_shot.h"
#include "ui/items/card_fixture.h"
#include "ui/items/text_editor_dialog.h"
#include "ui/kit/window_geometry_manager.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_item_card_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every entry's text fits the width the menu gives it.
void check_entries_fit(const QMenu& menu, const QString& name) {
    // A failed check in this helper returns only from the helper: the test is marked as failed,
    // but the caller goes on to its next step.
    QVERIFY2(menu.width() >= menu.sizeHint().width(), qPrintable(name));
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        // The entry's rectangle spans the whole row, including any icon and padding, so this is a
        // lower bound: text wider than the row is certain to be cut.
        const int needed = menu.fontMetrics().horizontalAdvance(action->text());
        QVERIFY2(menu.actionGeometry(action).width() >= needed, qPrintable(name + u": "_s + action->text()));
    }
}

}  // namespace

class TestItemCardShots : public QObject {
    Q_OBJECT

private:
    TestEnvironment env_;
    // Declared after env_ and so destroyed before it, since its two files lie in that
    // environment's folder.
    std::unique_ptr<ConfigManager> settings_;

private Q_SLOTS:
    void initTestCase() {
        settings_ = std::make_unique<ConfigManager>(env_.path(u"config.json"_s),
                                                    env_.path(u"defaults.json"_s));
        install_window_geometry_manager(qApp, *settings_);
    }

    void cardMenuAndEditor_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
        QTest::newRow("ar") << u"ar"_s;
    }

    void cardMenuAndEditor() {
        QFETCH(QString, language);
        // Language and direction are application-wide and outlast a row of test data, so both are
        // set anew for each row, before any widget is built.
        i18n::init(paths::locale_dir(), language);
        const bool rtl = i18n::is_rtl(language);
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        CardFixture f;
        Record item = f.history({.text = u"Palette #6C63FF and rgba(255, 92, 122, 0.5), see "
                                         u"https://example.com/guide and www.example.org"_s});
        Record other = f.history({.text = u"other"_s});
        // The ampersand matters in a menu, where Qt reads it as the mark of a mnemonic.
        f.store.db().add_favorite(other, u"Code & notes"_s);
        f.store.db().add_favorite(item, u"Work"_s);
        f.panel.move(300, 120);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        const auto card = f.history_actions(item);

        const std::unique_ptr<QMenu> menu = card->build_context_menu();
        // A right-to-left menu opens its submenu towards the left, so it starts further right, at
        // 900 instead of 400, to leave room there.
        menu->popup(QPoint(rtl ? 900 : 400, 160));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        // Exposure says only that the window is on screen; the pause gives it time to be painted
        // before the picture is taken.
        QTest::qWait(300);
        QCOMPARE(menu->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        check_entries_fit(*menu, language);
        test::save_screen_area(menu->geometry(), u"card_menu_"_s + language);

        QAction* favorites = menu_entry(menu.get(), {i18n::literal(u"Add to Favorites"_s)});
        QVERIFY(favorites && favorites->menu());
        menu->setActiveAction(favorites);
        // The key acts on the active entry, hence the call before it. The arrow that opens a
        // submenu points the way the menu runs, so it is Left in Arabic.
        QTest::keyClick(menu.get(), rtl ? Qt::Key_Left : Qt::Key_Right);
        QMenu* submenu = favorites->menu();
        QTRY_VERIFY(submenu->isVisible());
        QTest::qWait(300);
        check_entries_fit(*submenu, language + u" favorites"_s);
        // The union of both rectangles puts the menu and its submenu in one picture.
        test::save_screen_area(menu->geometry().united(submenu->geometry()), u"card_menu_favorites_"_s + language);
        // Closed from the inside out before the editor opens, since an open popup takes the mouse
        // and keyboard input.
        submenu->hide();
        menu->hide();

        TextEditorDialog editor(u"Meeting notes\n<b>not bold</b>\n- agenda"_s, &f.panel);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::qWait(300);
        // The size is the same in every language, so longer translations have to fit into the same
        // 560 by 420 pixels.
        QCOMPARE(editor.size(), QSize(560, 420));
        // The buttons wear their own style in every language: OK bold on the accent colour.
        const auto* ok = editor.findChild<QPushButton*>(u"textEditorOk"_s);
        QVERIFY(ok && ok->font().bold() && ok->text() == i18n::get(u"common.ok"_s));
        // The search is recursive, so buttons nested in inner containers are measured as well.
        for (const QPushButton* button : editor.findChildren<QPushButton*>()) {
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(button->width() >= needed, qPrintable(language + u": "_s + button->text()));
        }
        test::save_screen_area(editor.frameGeometry(), u"text_editor_"_s + language);
    }
};

}  // namespace test_item_card_shots

QUARLO_TEST_MAIN(test_item_card_shots::TestItemCardShots)
#include "test_item_card_shots.moc"
