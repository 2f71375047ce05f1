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

#include <functional>

#include "support/test_suite.h"

namespace test_stack_drawer_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

// The panel at its first size (700 x 660), in its own coordinates; the drawer covers its right
// 390 px.
constexpr int PANEL_WIDTH = 700;
// A right click on a history row lands this far in from its end (beside the row's buttons),
// or, while the drawer covers that end, this far in from the drawer's edge.
constexpr int HISTORY_ROW_END_INSET = 90;
constexpr int HISTORY_ROW_DRAWER_INSET = 110;
// The Stack page's row markers (the number, ✓ or ↷), as the screen shows them.
constexpr int STACK_MARKER_X = 344;
constexpr int STACK_FIRST_ROW_Y = 212;
constexpr int STACK_ROW_PITCH = 70;

const QStringList COPIES = {u"alpha one"_s, u"bravo two"_s, u"charlie three"_s, u"delta four"_s};
const QStringList QUEUED = {u"alpha one"_s, u"bravo two"_s, u"charlie three"_s};
const QString PROFILE_NAME = u"Morning texts"_s;
const QString ADD_TO_STACK = u"Add to Stack"_s;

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
    TestStackDrawerEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    XWindow panel_;

    std::optional<XWindow> ourWindow(const QString& id) const {
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.id == id)
                return window;
        }
        return std::nullopt;
    }

    // A dialog by its title, once it is mapped and has the keyboard.
    XWindow waitForDialog(const QString& title) const {
        const QString pattern = u'^' + QRegularExpression::escape(title) + u'$';
        std::optional<XWindow> found;
        const auto focused = [&] {
            const QString focus = xdotool({u"getwindowfocus"_s});
            if (focus.isEmpty() || !run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern})
                                        .split(u'\n', Qt::SkipEmptyParts)
                                        .contains(focus))
                return false;
            return (found = ourWindow(focus)).has_value();
        };
        if (!QTest::qWaitFor(focused, 5000))
            qWarning("No window \"%s\" took the keyboard.", qPrintable(title));
        return found.value_or(XWindow());
    }

    // Waits until `request` (see widget_probe.h) is on screen, then clicks `button` at its
    // centre; `at`, when given, picks the point from the place found.
    bool clickFound(const QString& request, int button = 1,
                    const std::function<QPoint(const QRect&)>& at = {}) const {
        std::optional<QRect> place;
        if (!QTest::qWaitFor([&] { return (place = probe(request)).has_value(); }, 5000)) {
            qWarning("\"%s\" is not on screen.", qPrintable(request));
            return false;
        }
        const QPoint point = at ? at(*place) : place->center();
        xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y()), u"click"_s,
                 QString::number(button)});
        return true;
    }
    void clickPanel(const QString& request) const {
        const std::optional<QRect> place = probe(request);
        QVERIFY2(!place || panel_.geometry.contains(place->center()), qPrintable(request));
        QVERIFY(clickFound(request));
    }

    // A click into one of the program's own windows beside the panel leaves the panel open.
    void clickBesideThePanel(const QString& request) const {
        std::optional<QRect> place;
        QTRY_VERIFY_WITH_TIMEOUT((place = probe(request)).has_value(), 5000);
        QVERIFY2(!panel_.geometry.contains(place->center()), "the click would land on the panel");
        QVERIFY(clickFound(request));
        // The panel would close at the press; what follows need not show whether it did.
        QTest::qWait(200);
        QVERIFY2(panelVisible(), "the click closed the panel");
    }

    void openThePanel() {
        xdotool({u"mousemove"_s, u"40"_s, u"60"_s});
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(ourWindow(panelWindow()).has_value(), 5000);
        panel_ = *ourWindow(panelWindow());
        QCOMPARE(panel_.geometry.width(), PANEL_WIDTH);
        // The click watch starts with the show, which ends with the focus in the panel.
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
    }

    // The drawer opened from the header's Stack button, its Stack page up.
    void openTheDrawer() {
        clickPanel(u"widget panelStackBadge"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget stackPage"_s).has_value(), 5000);
    }

    // Adds the history row (0 = newest) to the Stack through its card's menu, opened with a
    // right click beside the row's buttons, or beside the drawer while it covers them.
    void queueHistoryRow(int row) {
        const std::optional<QRect> drawer = probe(u"widget stackDrawer"_s);
        QVERIFY(clickFound(u"row historyList %1"_s.arg(row), 3, [&](const QRect& place) {
            const int x = drawer ? drawer->left() - HISTORY_ROW_DRAWER_INSET : place.right() - HISTORY_ROW_END_INSET;
            return QPoint(x, place.center().y());
        }));
        const QString entry = u"action "_s + ADD_TO_STACK;
        std::optional<QRect> place;
        QTRY_VERIFY_WITH_TIMEOUT((place = probe(entry)).has_value(), 5000);
        if (panel_.geometry.contains(place->center()))
            QVERIFY(clickFound(entry));
        else
            clickBesideThePanel(entry);
        QTRY_VERIFY_WITH_TIMEOUT(!probe(entry), 3000);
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
        QTest::qWait(300);  // painted: nothing outside the program tells when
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
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList %1"_s.arg(COPIES.size() - 1)).has_value(), 5000);
        for (const QString& text : QUEUED)
            queueHistoryRow(int(COPIES.size() - 1 - COPIES.indexOf(text)));
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QUEUED, 5000);

        openTheDrawer();
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4), (QStringList{u"number"_s, u"number"_s, u"number"_s, u"none"_s}), 3000);
        savePanelShot(u"stack_drawer_queued_en"_s);
    }

    // Saved through the storage notice and the editor, cleared, and loaded with Replace over
    // a Stack that holds another copy meanwhile; every click into those windows keeps the
    // panel open.
    void savesClearsAndLoadsTheProfileWithReplace() {
        clickPanel(u"widget stackTabProfiles"_s);
        clickPanel(u"widget stackSaveCurrent"_s);
        const XWindow notice = waitForDialog(u"Saving profiles"_s);
        saveWindowShot(notice, u"stack_storage_notice_en"_s);
        clickBesideThePanel(u"widget quarloConfirmButton"_s);

        const XWindow editor = waitForDialog(u"Save as profile"_s);
        clickBesideThePanel(u"widget profileName"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"profileName"_s, 3000);
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, PROFILE_NAME});
        clickBesideThePanel(u"widget profileDescription"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"profileDescription"_s, 3000);
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, u"three texts"_s});
        QTRY_COMPARE_WITH_TIMEOUT(probedText(u"profileName"_s), PROFILE_NAME, 3000);
        saveWindowShot(editor, u"stack_profile_editor_en"_s);
        clickBesideThePanel(u"widget profileSave"_s);
        // The message that says it is saved, under the editor's title.
        QTRY_VERIFY_WITH_TIMEOUT(!probe(u"widget profileSave"_s), 3000);
        waitForDialog(u"Save as profile"_s);
        clickBesideThePanel(u"widget quarloOkButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT name FROM stack_profiles"), PROFILE_NAME, 3000);
        QCOMPARE(queryText("SELECT group_concat(content_text, '|') FROM "
                           "(SELECT content_text FROM stack_profile_items ORDER BY position)"),
                 QUEUED.join(u'|'));
        QCOMPARE(config().value(u"stack_profile_notice_seen"_s).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!probe(u"widget quarloOkButton"_s), 3000);

        clickPanel(u"widget stackTabStack"_s);
        clickPanel(u"widget stackClear"_s);
        waitForDialog(u"Clear the Stack"_s);
        clickBesideThePanel(u"widget quarloConfirmButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QStringList(), 3000);
        queueHistoryRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(sessionTexts(), QStringList{COPIES.last()}, 3000);

        clickPanel(u"widget stackTabProfiles"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget stackProfileMenu"_s).has_value(), 3000);
        savePanelShot(u"stack_profiles_page_en"_s);
        clickPanel(u"widget stackProfileMenu"_s);
        clickBesideThePanel(u"action stack.load"_s);
        const XWindow load = waitForDialog(u"Load profile"_s);
        clickBesideThePanel(u"widget loadProfileText"_s);
        saveWindowShot(load, u"stack_load_dialog_en"_s);
        clickBesideThePanel(u"widget loadProfile_replace"_s);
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
        openTheDrawer();
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4), (QStringList{u"done"_s, u"done"_s, u"done"_s, u"none"_s}), 3000);
        savePanelShot(u"stack_drawer_done_en"_s);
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
        openTheDrawer();
        // The whole panel mirrors, the drawer with it: it opens on the left.
        const std::optional<QRect> drawer = probe(u"widget stackDrawer"_s);
        QVERIFY(drawer);
        QCOMPARE(drawer->center().x() < panel_.geometry.center().x(), mirrored);
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(4, mirrored), (QStringList{u"done"_s, u"done"_s, u"done"_s, u"none"_s}), 3000);
        savePanelShot(u"stack_drawer_done_"_s + language);
        clickPanel(u"widget stackTabProfiles"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget stackProfileMenu"_s).has_value(), 3000);
        savePanelShot(u"stack_profiles_page_"_s + language);
    }
};

}  // namespace test_stack_drawer_end_to_end

QUARLO_TEST_MAIN(test_stack_drawer_end_to_end::TestStackDrawerEndToEnd)
#include "test_stack_drawer_end_to_end.moc"
