// The Clipboard Stack drawer inside the real program under the X session, driven from outside
// as a user would: texts copied with xclip, the panel opened with its hotkey, rows queued from
// the cards' menus, the Stack saved as a profile, cleared and loaded again with Replace, and
// handed out with the paste hotkey into a line edit of this test's own window. The panel
// closes on outside clicks, so every click into its dialogs and menus also shows that they
// count as inside.
//
// The functions are one user's session in order: each starts where the one before ended.

#include "app/support/program_test_case.h"
#include "support/paste_target_window.h"
#include "support/screen_shot.h"

#include <QImage>
#include <QJsonObject>
#include <QScreen>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_drawer_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

// The panel at its first size (700 x 660), in its own coordinates; the drawer covers its right
// 390 px. The Stack button is clicked near its right end: its label's width varies by language.
constexpr int PANEL_WIDTH = 700;
constexpr QPoint STACK_BUTTON{578, 27};
constexpr QPoint DRAWER_STACK_TAB{413, 67};
constexpr QPoint DRAWER_PROFILES_TAB{597, 67};
constexpr QPoint SAVE_CURRENT_STACK{505, 107};
constexpr QPoint CLEAR_STACK{597, 628};
constexpr QPoint PROFILE_CARD_MENU_BUTTON{663, 195};
// History rows, newest first: a right click beside the row's buttons.
constexpr int HISTORY_ROW_X = 600;
constexpr int HISTORY_ROW_X_BESIDE_DRAWER = 200;
constexpr int HISTORY_FIRST_ROW_Y = 175;
constexpr int HISTORY_ROW_PITCH = 64;
// The Stack page's row markers (the number, ✓ or ↷).
constexpr int STACK_MARKER_X = 344;
constexpr int STACK_FIRST_ROW_Y = 212;
constexpr int STACK_ROW_PITCH = 70;

// In the windows' own coordinates: the card's menu (Copy, Add to Stack, ...), the profile
// menu (Load first), the editor at its first size (620 x 560) and the load dialog.
constexpr QPoint CARD_MENU_ADD_TO_STACK{140, 49};
constexpr QPoint PROFILE_MENU_LOAD{90, 19};
constexpr QPoint EDITOR_NAME{400, 51};
constexpr QPoint EDITOR_DESCRIPTION{400, 127};
constexpr QPoint EDITOR_SAVE{549, 524};
constexpr QPoint LOAD_DIALOG_TEXT{200, 40};
constexpr QPoint LOAD_DIALOG_REPLACE{85, 90};

const QStringList COPIES = {u"alpha one"_s, u"bravo two"_s, u"charlie three"_s, u"delta four"_s};
const QStringList QUEUED = {u"alpha one"_s, u"bravo two"_s, u"charlie three"_s};
const QString PROFILE_NAME = u"Morning texts"_s;

// The marker colours by hue, so that anti-aliased edges count: the accent is strongly blue,
// the completed mark's green strongly green.
bool accent_pixel(QRgb pixel) {
    return qBlue(pixel) - qGreen(pixel) > 90;
}
bool green_pixel(QRgb pixel) {
    return qGreen(pixel) - qRed(pixel) > 50 && qGreen(pixel) - qBlue(pixel) > 30;
}

}  // namespace

class TestStackDrawerEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestStackDrawerEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

private:
    XWindow panel_;

    std::optional<XWindow> ourWindow(const QString& id) const {
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.id == id)
                return window;
        }
        return std::nullopt;
    }

    // A dialog by its title; `small` tells the saved message from the editor of the same title.
    std::optional<XWindow> dialogNamed(const QString& title, bool small = false) const {
        const QString pattern = u'^' + QRegularExpression::escape(title) + u'$';
        for (const QString& id : run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern})
                                     .split(u'\n', Qt::SkipEmptyParts)) {
            const std::optional<XWindow> window = ourWindow(id);
            if (window && (!small || window->geometry.height() < 200))
                return window;
        }
        return std::nullopt;
    }
    XWindow waitForDialog(const QString& title, bool small = false) const {
        std::optional<XWindow> found;
        const bool shown = QTest::qWaitFor([&] { return (found = dialogNamed(title, small)).has_value(); }, 5000);
        if (!shown)
            qWarning("No window \"%s\" appeared.", qPrintable(title));
        QTest::qWait(250);  // mapped, then laid out and painted
        return found.value_or(XWindow());
    }

    // The open menu: the tallest unmanaged window (a tooltip may be up beside it).
    std::optional<XWindow> openMenu() const {
        std::optional<XWindow> menu;
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.override_redirect && !window.docked && window.geometry.height() > 100 &&
                (!menu || window.geometry.height() > menu->geometry.height()))
                menu = window;
        }
        return menu;
    }
    XWindow waitForMenu() const {
        std::optional<XWindow> found;
        if (!QTest::qWaitFor([&] { return (found = openMenu()).has_value(); }, 5000))
            qWarning("No menu opened.");
        QTest::qWait(200);
        return found.value_or(XWindow());
    }

    void clickIn(const XWindow& window, const QPoint& at, int button = 1) const {
        xdotool({u"mousemove"_s, u"--window"_s, window.id, QString::number(at.x()), QString::number(at.y()),
                 u"click"_s, QString::number(button)});
        QTest::qWait(300);
    }
    void clickPanel(const QPoint& at, int button = 1) const { clickIn(panel_, at, button); }

    // A click into one of the program's own windows beside the panel leaves the panel open.
    void clickBesideThePanel(const XWindow& window, const QPoint& at) const {
        QVERIFY2(!panel_.geometry.contains(window.geometry.topLeft() + at), "the click would land on the panel");
        clickIn(window, at);
        QTest::qWait(200);
        QVERIFY2(panelVisible(), "the click closed the panel");
    }
    // The kit's question and message dialogs: the confirming button sits at the bottom right,
    // a message's OK spans the width.
    static QPoint confirmButton(const XWindow& dialog) {
        return {dialog.geometry.width() - 56, dialog.geometry.height() - 35};
    }
    static QPoint messageButton(const XWindow& dialog) {
        return {dialog.geometry.width() / 2, dialog.geometry.height() - 34};
    }

    void openThePanel() {
        xdotool({u"mousemove"_s, u"40"_s, u"60"_s});
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(ourWindow(panelWindow()).has_value(), 5000);
        panel_ = *ourWindow(panelWindow());
        QCOMPARE(panel_.geometry.width(), PANEL_WIDTH);
        QTest::qWait(300);  // the click watch starts with the show
    }

    // Adds the history row (0 = newest) to the Stack through its card's menu.
    void queueHistoryRow(int row, int x) {
        clickPanel({x, HISTORY_FIRST_ROW_Y + row * HISTORY_ROW_PITCH}, 3);
        const XWindow menu = waitForMenu();
        if (panel_.geometry.contains(menu.geometry.topLeft() + CARD_MENU_ADD_TO_STACK))
            clickIn(menu, CARD_MENU_ADD_TO_STACK);
        else
            clickBesideThePanel(menu, CARD_MENU_ADD_TO_STACK);
        QTRY_VERIFY_WITH_TIMEOUT(!openMenu(), 3000);
        QVERIFY(panelVisible());
    }

    QStringList sessionTexts() const {
        return queryText("SELECT group_concat(content_text, '|') FROM "
                         "(SELECT content_text FROM stack_session_items ORDER BY position)")
            .split(u'|', Qt::SkipEmptyParts);
    }
    QStringList sessionStates() const {
        return queryText("SELECT group_concat(state, '|') FROM (SELECT state FROM stack_session_items ORDER BY position)")
            .split(u'|', Qt::SkipEmptyParts);
    }

    // How the row markers of the Stack page look on screen, row by row: "number" (accent),
    // "done" (the green ✓) or "none"; `mirrored` for a right-to-left panel, whose drawer
    // opens on the left.
    QStringList shownMarkers(int rows, bool mirrored = false) const {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const int x = mirrored ? PANEL_WIDTH - STACK_MARKER_X : STACK_MARKER_X;
        QStringList markers;
        for (int row = 0; row < rows; ++row) {
            const QPoint centre = panel_.geometry.topLeft() + QPoint(x, STACK_FIRST_ROW_Y + row * STACK_ROW_PITCH);
            int accent = 0;
            int green = 0;
            for (int dy = -9; dy <= 9; ++dy) {
                for (int dx = -9; dx <= 9; ++dx) {
                    const QRgb pixel = screen.pixel(centre + QPoint(dx, dy));
                    accent += accent_pixel(pixel) ? 1 : 0;
                    green += green_pixel(pixel) ? 1 : 0;
                }
            }
            markers.append(green >= 6 ? u"done"_s : accent >= 6 ? u"number"_s : u"none"_s);
        }
        return markers;
    }

    void savePanelShot(const QString& name) const {
        QTest::qWait(300);
        quarlo::test::save_screen_area(panel_.geometry, name);
    }
    void saveWindowShot(const XWindow& window, const QString& name) const {
        quarlo::test::save_screen_area(window.geometry.adjusted(-4, -28, 4, 4), name);
    }

private Q_SLOTS:
    void initTestCase() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        writeConfig({{u"close_on_outside_click"_s, true}});
        // No start-up balloon: every unmanaged window seen is a menu or a tooltip.
        startProgram({u"--startup"_s});
        for (const QString& text : COPIES) {
            const qint64 before = queryInt("SELECT COUNT(*) FROM clipboard_items");
            copyText(text.toUtf8());
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), before + 1, 5000);
        }
    }
    void cleanupTestCase() {
        if (program_ && program_->state() == QProcess::Running)
            stopProgram();
        endAll();
    }

    // Three copies queued through their cards' menus (the entries lie beside the panel), then
    // the drawer opened from the panel's header shows them in that order.
    void queuesCopiesThroughTheCardsMenus() {
        openThePanel();
        for (const QString& text : QUEUED)
            queueHistoryRow(int(COPIES.size() - 1 - COPIES.indexOf(text)), HISTORY_ROW_X);
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QUEUED, 5000);

        clickPanel(STACK_BUTTON);
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4), (QStringList{u"number"_s, u"number"_s, u"number"_s, u"none"_s}), 3000);
        savePanelShot(u"stack_drawer_queued_en"_s);
    }

    // Saved through the storage notice and the editor, cleared, and loaded with Replace over
    // a Stack that holds another copy meanwhile; every click into those windows keeps the
    // panel open.
    void savesClearsAndLoadsTheProfileWithReplace() {
        clickPanel(DRAWER_PROFILES_TAB);
        clickPanel(SAVE_CURRENT_STACK);
        const XWindow notice = waitForDialog(u"Saving profiles"_s);
        saveWindowShot(notice, u"stack_storage_notice_en"_s);
        clickBesideThePanel(notice, confirmButton(notice));

        const XWindow editor = waitForDialog(u"Save as profile"_s);
        clickBesideThePanel(editor, EDITOR_NAME);
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, PROFILE_NAME});
        clickBesideThePanel(editor, EDITOR_DESCRIPTION);
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, u"three texts"_s});
        saveWindowShot(editor, u"stack_profile_editor_en"_s);
        clickBesideThePanel(editor, EDITOR_SAVE);
        const XWindow saved = waitForDialog(u"Save as profile"_s, true);
        clickBesideThePanel(saved, messageButton(saved));
        QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT name FROM stack_profiles"), PROFILE_NAME, 3000);
        QCOMPARE(queryText("SELECT group_concat(content_text, '|') FROM "
                           "(SELECT content_text FROM stack_profile_items ORDER BY position)"),
                 QUEUED.join(u'|'));
        QCOMPARE(config().value(u"stack_profile_notice_seen"_s).toBool(), true);

        clickPanel(DRAWER_STACK_TAB);
        clickPanel(CLEAR_STACK);
        const XWindow question = waitForDialog(u"Clear the Stack"_s);
        clickBesideThePanel(question, confirmButton(question));
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QStringList(), 3000);
        queueHistoryRow(0, HISTORY_ROW_X_BESIDE_DRAWER);
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QStringList{COPIES.last()}, 3000);

        clickPanel(DRAWER_PROFILES_TAB);
        savePanelShot(u"stack_profiles_page_en"_s);
        clickPanel(PROFILE_CARD_MENU_BUTTON);
        const XWindow menu = waitForMenu();
        clickBesideThePanel(menu, PROFILE_MENU_LOAD);
        const XWindow load = waitForDialog(u"Load profile"_s);
        clickBesideThePanel(load, LOAD_DIALOG_TEXT);
        saveWindowShot(load, u"stack_load_dialog_en"_s);
        clickBesideThePanel(load, LOAD_DIALOG_REPLACE);
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QUEUED, 3000);
        QCOMPARE(queryText("SELECT active_profile_name FROM stack_session_state"), PROFILE_NAME);
        QCOMPARE(queryInt("SELECT use_count FROM stack_profiles"), qint64(1));
        // A loaded profile shows on the Stack page.
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4), (QStringList{u"number"_s, u"number"_s, u"number"_s, u"none"_s}), 3000);
    }

    // A click into another program's window is truly outside and closes the panel; three
    // presses of the paste hotkey there paste the three texts in order, and the drawer opened
    // again shows every row done.
    void pastesTheLoadedProfileInOrder() {
        quarlo::test::PasteTargetWindow target;
        target.window.move(1300, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&target.window));
        QTest::qWait(300);
        const QPoint field = target.edit->mapToGlobal(target.edit->rect().center());
        QVERIFY(!panel_.geometry.contains(field));
        xdotool({u"mousemove"_s, QString::number(field.x()), QString::number(field.y()), u"click"_s, u"1"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 3000);
        QVERIFY(QTest::qWaitForWindowActive(&target.window));
        QTRY_VERIFY(target.edit->hasFocus());

        QString pasted;
        for (const QString& text : QUEUED) {
            xdotool({u"key"_s, u"ctrl+alt+space"_s});
            pasted += text;
            QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), pasted, 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sessionStates(), (QStringList{u"completed"_s, u"completed"_s, u"completed"_s}), 5000);

        openThePanel();
        clickPanel(STACK_BUTTON);
        savePanelShot(u"stack_drawer_done_en"_s);
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4), (QStringList{u"done"_s, u"done"_s, u"done"_s, u"none"_s}), 3000);
    }

    // Restarted in another language, the drawer shows the saved session (mirrored in
    // Arabic) and its Profiles page.
    void drawerInOtherLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("de") << u"de"_s << false;
        QTest::newRow("ar") << u"ar"_s << true;
    }
    void drawerInOtherLanguages() {
        QFETCH(QString, language);
        QFETCH(bool, mirrored);
        stopProgram();
        QJsonObject settings = config();
        settings.insert(u"language"_s, language);
        writeConfig(settings);
        startProgram({u"--startup"_s});
        openThePanel();
        // The whole panel mirrors, the drawer with it: it opens on the left.
        const auto mirror = [mirrored](const QPoint& ltr) {
            return mirrored ? QPoint(PANEL_WIDTH - ltr.x(), ltr.y()) : ltr;
        };
        clickPanel(mirror(STACK_BUTTON));
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4, mirrored), (QStringList{u"done"_s, u"done"_s, u"done"_s, u"none"_s}), 3000);
        savePanelShot(u"stack_drawer_done_"_s + language);
        clickPanel(mirror(DRAWER_PROFILES_TAB));
        savePanelShot(u"stack_profiles_page_"_s + language);
    }
};

}  // namespace test_stack_drawer_end_to_end

QUARLO_TEST_MAIN(test_stack_drawer_end_to_end::TestStackDrawerEndToEnd)
#include "test_stack_drawer_end_to_end.moc"
