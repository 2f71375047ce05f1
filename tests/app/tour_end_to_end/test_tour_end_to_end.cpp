// One user's session with the real program under the X session, driven from outside as a user
// would, in one run of the program: copies made in other programs, the panel opened by the
// hotkey, a search, a pin, a favorite, a tag and a collection, two rows queued on the Stack
// and pasted with its hotkey into another window, an image cropped in the editor and copied,
// monitoring paused and resumed from the tray, Locked Notes given a PIN, locked and unlocked,
// a setting changed, the history exported, help's link to a settings page followed, and a
// quit from the tray. On the way every tray entry and panel button opens its window, and the
// log shows the start-up and shutdown steps in their order.
//
// The functions are that session in order: each starts where the one before ended, and once
// one fails the rest are skipped. Menus are read in English.

#include "app/support/program_test_case.h"
#include "support/paste_target_window.h"
#include "utils/constants.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QtTest>
#include "support/test_suite.h"

namespace test_tour_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray TEXT = "plain words from an editor";
const QByteArray LINK = "https://example.org/quarlo/page";
const QSize IMAGE_SIZE{160, 100};
const QString TYPED = u"typed by hand"_s;
const QString TAG = u"tour"_s;
const QString COLLECTION = u"Example links"_s;
const QString PIN = u"4711"_s;
const QString SECRET = u"s3cret words"_s;

// The image editor's crop: a drag from above left of the canvas's centre to below right.
constexpr QPoint CROP_FROM{-60, -35};
constexpr QPoint CROP_TO{10, 15};

QByteArray png_bytes() {
    QImage image(IMAGE_SIZE, QImage::Format_RGB32);
    image.fill(QColor(u"#FFA500"_s));
    QPainter(&image).fillRect(QRect(30, 20, 60, 50), Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The selected row of the settings window's navigation is drawn in the accent colour.
bool accent(QRgb pixel) {
    return qBlue(pixel) - qGreen(pixel) > 60 && qRed(pixel) > 100;
}

}  // namespace

class TestTourEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestTourEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    bool broken_ = false;
    XWindow panel_;
    QString opened_log_;

    std::optional<XWindow> ourWindow(const QString& id) const {
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.id == id)
                return window;
        }
        return std::nullopt;
    }
    std::optional<XWindow> windowNamed(const QString& title) const {
        const QString pattern = u'^' + QRegularExpression::escape(title) + u'$';
        for (const QString& id : xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern})
                                     .split(u'\n', Qt::SkipEmptyParts)) {
            if (const std::optional<XWindow> window = ourWindow(id))
                return window;
        }
        return std::nullopt;
    }
    // A window by its title, once the server shows it.
    XWindow waitForWindow(const QString& title) const {
        std::optional<XWindow> found;
        if (!QTest::qWaitFor([&] { return (found = windowNamed(title)).has_value() && viewable(found->id); }, 8000))
            qWarning("No window \"%s\" appeared.", qPrintable(title));
        return found.value_or(XWindow());
    }
    bool active(const XWindow& window) const {
        return xdotool({u"getactivewindow"_s}) == window.id;
    }

    // Waits until `request` (see widget_probe.h) is on screen and settled, then clicks `button`
    // at its centre.
    void click(const QString& request, int button = 1) const {
        const std::optional<QRect> place = settledPlace(request);
        QVERIFY2(place, qPrintable(request));
        xdotool({u"mousemove"_s, QString::number(place->center().x()), QString::number(place->center().y()),
                 u"click"_s, QString::number(button)});
    }
    // Where `request` is once two looks in a row agree: a window that filters or lays out
    // anew moves what it shows.
    std::optional<QRect> settledPlace(const QString& request) const {
        std::optional<QRect> last;
        std::optional<QRect> now;
        const bool settled = QTest::qWaitFor(
            [&] {
                last = std::exchange(now, probe(request));
                return now && last == now;
            },
            5000);
        return settled ? now : std::nullopt;
    }
    // Keys reach the window with the focus. Never xdotool's --window for a key that closes its
    // window: the release then goes to a window that is gone, and the server keeps the key
    // down and repeats it into whatever comes next.
    void press(const QString& keys) const { xdotool({u"key"_s, keys}); }
    void type(const QString& text) const { xdotool({u"type"_s, u"--delay"_s, u"10"_s, text}); }

    void openPanelWithTheHotkey() {
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(ourWindow(panelWindow()).has_value(), 5000);
        panel_ = *ourWindow(panelWindow());
        QCOMPARE(panel_.geometry.size(), QSize(700, 660));
        // The click watch starts with the show, which ends with the focus in the panel.
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
    }
    // The first row's card menu, its entry `entry` clicked.
    void firstRowMenu(const QString& entry) {
        click(u"row historyList 0"_s, 3);
        click(u"action "_s + entry);
        QTRY_VERIFY_WITH_TIMEOUT(!probe(u"action "_s + entry), 3000);
    }
    void panelMore(const QString& entry) {
        click(u"widget panelHeader_more"_s);
        click(u"action "_s + entry);
    }
    // A search that leaves one row; the search before it is emptied first, so that the row
    // waited for is not the one that search left.
    void searchFor(const QString& text) {
        click(u"widget historySearch"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"historySearch"_s, 3000);
        press(u"ctrl+a"_s);
        press(u"BackSpace"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 1"_s).has_value(), 5000);
        type(text);
        QTRY_COMPARE_WITH_TIMEOUT(probedText(u"historySearch"_s), text, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 0"_s) && !probe(u"row historyList 1"_s), 5000);
    }

    // The tray menu's `entry`, by its text; `then`, an entry of the submenu it opens.
    void trayMenu(const QString& entry, const QString& then = {}) {
        QVERIFY(chooseTrayEntry(entry));
        if (!then.isEmpty())
            click(u"action "_s + then);
    }

    void copy(const QByteArray& bytes, const QString& target) const {
        run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, target, u"-i"_s}, bytes);
    }
    QString clipboardText() const {
        return run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s});
    }
    qint64 rows() const { return queryInt("SELECT COUNT(*) FROM clipboard_items"); }
    QByteArray blob(const char* sql) const {
        return QByteArray::fromHex(queryText(sql).toLatin1());
    }
    QStringList stackTexts() const {
        return queryText(
                   "SELECT group_concat(content_text, '|') FROM "
                   "(SELECT content_text FROM stack_session_items ORDER BY position)")
            .split(u'|', Qt::SkipEmptyParts);
    }
    QStringList opened() const {
        return QString::fromUtf8(quarlo::test::readFile(opened_log_))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // The lines of `lines` appear in the log in this order, each after `from`.
    void inOrder(const QList<QByteArray>& lines, qsizetype from = 0) const {
        const QByteArray text = log();
        qsizetype previous = from - 1;
        for (const QByteArray& line : lines) {
            const qsizetype at = text.indexOf(line, previous + 1);
            QVERIFY2(at > previous, line.constData());
            previous = at;
        }
    }

private Q_SLOTS:
    void initTestCase() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        opened_log_ = recordDesktopOpener();
        extra_environment_.insert(u"QT_LOGGING_RULES"_s,
                                  u"main.debug=true;database.debug=true;tray.debug=true"_s);
        // The panel opens beside the pointer the first time: at the screen's top left.
        xdotool({u"mousemove"_s, u"40"_s, u"60"_s});
        // As at login (no balloon over the icon), and the panel asked for at start.
        startProgram({u"--startup"_s, u"--show-window"_s});
    }
    void init() {
        if (broken_)
            QSKIP("an earlier step of the session failed");
    }
    void cleanup() { broken_ = broken_ || QTest::currentTestFailed(); }
    void cleanupTestCase() { endAll(); }

    // The start-up steps log in their order; the help window and the supporters list wait
    // for the event loop, and "--show-window" opens the panel 2 s after the start.
    void startsInOrder() {
        QVERIFY(waitForTrayIcon());
        inOrder({"main - Quarlo Clipboard 2.0.1 starting", "main - Locale: en",
                 "main - DB ready: ", "main - Backup manager started.", "tray - Tray icon shown.",
                 "update_checker - Update manager started: ",
                 "clipboard_monitor - ClipboardMonitor started", "main - Hotkey registered: alt+v",
                 "main - Clipboard Stack hotkey registered: ctrl+alt+space",
                 "main - Clipboard Stack restart hotkey registered: ctrl+alt+r",
                 "main - Quarlo Clipboard running. Press ALT+V to open.",
                 "main - Startup window open requested - window will open automatically."});
        QVERIFY(!log().contains("hotkey registered: ctrl+alt+left"));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("main - Help window prewarmed."), 5000);
        const qsizetype running = log().indexOf(" running. Press ");
        inOrder({"supporters - Supporters unavailable on startup and no cache exists."}, running);
        inOrder({"main - Help window prewarmed."}, running);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        QCOMPARE(popupCount(), 0);
        xdotool({u"key"_s, u"alt+v"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
    }

    // Each copy with the target its kind of program offers.
    void capturesCopiesFromOtherPrograms() {
        QStringList files;
        for (const char* name : {"one.txt", "two.txt"}) {
            files << env_->path(u"files/"_s + QLatin1String(name));
            quarlo::test::writeFile(files.last(), name);
        }
        const QByteArray uris = QUrl::fromLocalFile(files[0]).toEncoded() + "\r\n" +
                                QUrl::fromLocalFile(files[1]).toEncoded() + "\r\n";
        const std::pair<QByteArray, QString> copies[] = {{TEXT, u"text/plain"_s},
                                                         {LINK, u"text/plain"_s},
                                                         {png_bytes(), u"image/png"_s},
                                                         {uris, u"text/uri-list"_s}};
        for (const auto& [bytes, target] : copies) {
            const qint64 before = rows();
            copy(bytes, target);
            QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 5000);
        }
        QCOMPARE(queryText("SELECT group_concat(content_type) FROM (SELECT content_type FROM "
                           "clipboard_items ORDER BY id)"),
                 u"text,link,image,filepath"_s);
        QCOMPARE(queryText("SELECT content_text FROM clipboard_items WHERE content_type = 'link'"),
                 QString::fromUtf8(LINK));
        QCOMPARE(
            QImage::fromData(
                blob("SELECT hex(content_blob) FROM clipboard_items WHERE content_type = 'image'"))
                .size(),
            IMAGE_SIZE);
        QCOMPARE(
            queryText("SELECT content_text FROM clipboard_items WHERE content_type = 'filepath'"),
            files.join(u'\n'));
        // The file selection keeps a snapshot of both files: a ZIP archive.
        QVERIFY(
            blob("SELECT hex(content_blob) FROM clipboard_items WHERE content_type = 'filepath'")
                .startsWith("PK\x03\x04"));
    }

    // The hotkey opens the panel; its + button opens the new item dialog.
    void opensThePanelAndAddsAnItemByHand() {
        openPanelWithTheHotkey();
        click(u"widget panelHeader_new_item"_s);
        const XWindow dialog = waitForWindow(u"New Item"_s);
        QTRY_VERIFY_WITH_TIMEOUT(active(dialog), 5000);
        type(TYPED);
        click(u"widget newItemCreate"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text = 'typed by hand'"),
            qint64(1), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"New Item"_s), 3000);
    }

    // Searched down to the link, which is then the first row (without the search the newest
    // row is): the pin, the favorite, the tag and the Stack all land on it.
    void searchesPinsFavoritesTagsAndCollects() {
        searchFor(u"example.org"_s);
        firstRowMenu(u"Pin"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            queryInt("SELECT is_pinned FROM clipboard_items WHERE content_type = 'link'"),
            qint64(1), 3000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE is_pinned = 1"), qint64(1));

        click(u"row historyList 0"_s, 3);
        click(u"action Add to Favorites"_s);
        click(u"action Work"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            queryText(
                "SELECT f.category FROM favorites f JOIN clipboard_items i ON i.id = f.item_id "
                "WHERE i.content_type = 'link'"),
            u"Work"_s, 3000);

        // Return in the new tag's name creates it and leaves the picker open for Save.
        firstRowMenu(u"Edit tags"_s);
        const XWindow picker = waitForWindow(u"Choose tags"_s);
        QTRY_VERIFY_WITH_TIMEOUT(active(picker), 5000);
        type(TAG);
        press(u"Return"_s);
        QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT name FROM tags"), TAG, 3000);
        QVERIFY(!windowNamed(u"Manage tags"_s));
        click(u"widget tagPickerSave"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            queryText("SELECT t.name FROM tags t JOIN clipboard_item_tags l ON l.tag_id = t.id "
                      "JOIN clipboard_items i ON i.id = l.item_id WHERE i.content_type = 'link'"),
            TAG, 3000);

        firstRowMenu(u"Add to Stack"_s);
        QTRY_COMPARE_WITH_TIMEOUT(stackTexts(), QStringList{QString::fromUtf8(LINK)}, 3000);

        // The search bar's save button keeps the search as a smart collection.
        click(u"widget historySaveSearch"_s);
        const XWindow editor = waitForWindow(u"Smart collection"_s);
        QTRY_VERIFY_WITH_TIMEOUT(active(editor), 5000);
        type(COLLECTION);
        press(u"Return"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            queryText("SELECT name || '|' || query_text FROM smart_collections"),
            COLLECTION + u"|example.org"_s, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"Smart collection"_s), 3000);
        click(u"widget panelTab_pano"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget historySearch"_s).has_value(), 3000);
        searchFor(QString::fromUtf8(TEXT));
        firstRowMenu(u"Add to Stack"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            stackTexts(), (QStringList{QString::fromUtf8(LINK), QString::fromUtf8(TEXT)}), 3000);
    }

    // Cropped in the editor and copied, the image comes back as a new, smaller image row.
    void editsAnImageAndCopiesIt() {
        click(u"widget historySearchClear"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 1"_s).has_value(), 5000);
        click(u"widget historyChip_image"_s);
        // Under the Image chip the history is a gallery of the one image.
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 0"_s) && !probe(u"row historyList 1"_s), 5000);
        firstRowMenu(u"Edit Image"_s);
        const XWindow editor = waitForWindow(u"Image Editor"_s);
        QCOMPARE(editor.geometry.size(), QSize(820, 620));
        const std::optional<QRect> canvas = settledPlace(u"widget imageEditorCanvas"_s);
        QVERIFY(canvas);
        const QPoint from = canvas->center() + CROP_FROM;
        const QPoint to = canvas->center() + CROP_TO;
        xdotool({u"mousemove"_s, QString::number(from.x()), QString::number(from.y()), u"mousedown"_s, u"1"_s,
                 u"mousemove"_s, QString::number(from.x() + 30), QString::number(from.y() + 20), u"mousemove"_s,
                 QString::number(to.x()), QString::number(to.y()), u"mouseup"_s, u"1"_s});
        const qint64 before = rows();
        click(u"widget imageEditorCopy"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 8000);
        const QImage edited =
            QImage::fromData(blob("SELECT hex(content_blob) FROM clipboard_items WHERE id = "
                                  "(SELECT MAX(id) FROM clipboard_items)"));
        QVERIFY2(edited.width() < IMAGE_SIZE.width() && edited.height() < IMAGE_SIZE.height() &&
                     !edited.isNull(),
                 qPrintable(u"%1 x %2"_s.arg(edited.width()).arg(edited.height())));
        click(u"widget imageEditorClose"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!ourWindow(editor.id), 3000);
        click(u"widget historyChip_all"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 1"_s).has_value(), 5000);
    }

    // Closed with its close button, the panel leaves the window in front to the Stack's
    // hotkey, which pastes the two queued rows in their order.
    void pastesTheStackIntoAnotherWindow() {
        click(u"widget panelClose"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 3000);
        quarlo::test::PasteTargetWindow target;
        target.window.move(1300, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&target.window));
        const QPoint field = target.edit->mapToGlobal(target.edit->rect().center());
        xdotool({u"mousemove"_s, QString::number(field.x()), QString::number(field.y()), u"click"_s,
                 u"1"_s});
        QVERIFY(QTest::qWaitForWindowActive(&target.window));
        QTRY_VERIFY(target.edit->hasFocus());
        QString pasted;
        for (const QByteArray& text : {LINK, TEXT}) {
            press(u"ctrl+alt+space"_s);
            pasted += QString::fromUtf8(text);
            QTRY_COMPARE_WITH_TIMEOUT(target.edit->text(), pasted, 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(queryText("SELECT group_concat(state) FROM (SELECT state FROM "
                                            "stack_session_items ORDER BY position)"),
                                  u"completed,completed"_s, 5000);
    }

    // Follow on X reaches the desktop's opener, New Item and Open their windows, and a pause
    // keeps the next copy out.
    void trayEntriesOpenTheirWindows() {
        trayMenu(u"Follow on X"_s);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{QString::fromLatin1(quarlo::SOCIAL_X_URL)},
                                  5000);
        trayMenu(u"New Item"_s);
        const XWindow dialog = waitForWindow(u"New Item"_s);
        QVERIFY(pressUntilClosed(dialog.id, u"Escape"_s));
        trayMenu(u"Open"_s);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);

        trayMenu(u"Clipboard Monitoring"_s, u"Pause Until Resumed"_s);
        QTRY_COMPARE_WITH_TIMEOUT(config().value(u"clipboard_paused"_s).toBool(), true, 3000);
        const qint64 before = rows();
        copy("copied while paused", u"text/plain"_s);
        // A copy kept out leaves no later state to wait for while the pause lasts.
        QTest::qWait(800);
        QCOMPARE(rows(), before);
    }

    // The panel's X button and its more menu's Donate.
    void panelButtonsOpenTheirWindows() {
        click(u"widget panelFollowX"_s);
        QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 2, 5000);
        QCOMPARE(opened().last(), QString::fromLatin1(quarlo::SOCIAL_X_URL));
        panelMore(u"Support the Developer"_s);
        const XWindow donate = waitForWindow(u"Support Quarlo Clipboard"_s);
        QTRY_VERIFY_WITH_TIMEOUT(active(donate), 5000);
        QVERIFY(log().contains("main - Donate window opened."));
        QVERIFY(pressUntilClosed(donate.id, u"Escape"_s));
    }

    void resumesMonitoringFromTheTray() {
        trayMenu(u"Clipboard Monitoring"_s, u"Resume Monitoring"_s);
        QTRY_COMPARE_WITH_TIMEOUT(config().value(u"clipboard_paused"_s).toBool(true), false, 3000);
        const qint64 before = rows();
        copy("copied after the pause", u"text/plain"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 5000);
    }

    // From the panel's Settings: a switch of the Locked Notes page, then its window: a PIN
    // set, a note added, locked, unlocked with the PIN and the note copied, which the
    // history does not record.
    void changesASettingAndLocksAndUnlocksNotes() {
        panelMore(u"Settings"_s);
        const XWindow settings = waitForWindow(u"Settings"_s);
        QCOMPARE(settings.geometry.size(), QSize(800, 680));
        click(u"widget settingsNav_vault"_s);
        click(u"widget settingsToggle_clear_clipboard_on_windows_lock"_s);
        QTRY_COMPARE_WITH_TIMEOUT(config().value(u"clear_clipboard_on_windows_lock"_s).toBool(),
                                  true, 3000);

        click(u"widget settingsOpenVault"_s);
        const XWindow notes = waitForWindow(u"Locked Notes"_s);
        QTRY_VERIFY_WITH_TIMEOUT(active(notes), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"quarloVaultPin"_s, 5000);
        type(PIN);
        press(u"Tab"_s);
        type(PIN);
        press(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("vault - Vault PIN configured."), 20000);
        QVERIFY(config().contains(u"vault_verifier"_s));
        click(u"widget quarloVaultLabelField"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"quarloVaultLabelField"_s, 3000);
        type(u"bank"_s);
        click(u"widget quarloVaultSecretField"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"quarloVaultSecretField"_s, 3000);
        type(SECRET);
        click(u"widget quarloVaultAdd"_s);
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM vault_items"), qint64(1), 5000);
        QCOMPARE(queryInt("SELECT instr(content_enc, CAST('s3cret' AS BLOB)) FROM vault_items"),
                 qint64(0));

        click(u"widget quarloVaultLock"_s);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("vault - Vault locked."), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"quarloVaultUnlockField"_s, 5000);
        type(PIN);
        press(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("vault - Vault unlocked."), 20000);
        const qint64 before = rows();
        click(u"widget quarloVaultCopy"_s);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), SECRET, 5000);
        // The note's copy is not a row: copies are read in order, so a later copy's row shows
        // that it was read and left out.
        copy("after the note", u"text/plain"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 5000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text LIKE '%s3cret%'"), qint64(0));
        QVERIFY(pressUntilClosed(notes.id, u"Escape"_s));
    }

    // The Export page's JSON export through its file dialog: every row goes out.
    void exportsTheHistory() {
        const XWindow settings = waitForWindow(u"Settings"_s);
        QVERIFY(!settings.id.isEmpty());
        click(u"widget settingsNav_export"_s);
        click(u"widget settingsExportJson"_s);
        const QString path = env_->path(u"export/history.json"_s);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        chooseFile(u"Export as JSON"_s, path);
        acceptMessage(u"Export"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 5000);
        const QJsonArray items = QJsonDocument::fromJson(quarlo::test::readFile(path))
                                     .object()
                                     .value(u"items"_s)
                                     .toArray();
        QCOMPARE(items.size(), rows());
        QStringList texts;
        for (const QJsonValue& item : items) {
            texts << item.toObject().value(u"content_text"_s).toString();
            if (texts.last() == QString::fromUtf8(LINK))
                QCOMPARE(item.toObject().value(u"tags"_s).toArray(), QJsonArray{TAG});
        }
        for (const QString& text : {QString::fromUtf8(TEXT), QString::fromUtf8(LINK), TYPED})
            QVERIFY2(texts.contains(text), qPrintable(text));
        QVERIFY(log().contains("exporter - Exported "));
        QVERIFY(pressUntilClosed(settings.id, u"Escape"_s));
    }

    // Help from the panel's more menu; the tray topic's button hides help and opens the
    // settings window at the Clipboard Stack page.
    void followsAHelpTopicToItsSettingsPage() {
        panelMore(u"Help & Support"_s);
        waitForWindow(u"Help & Support"_s);
        click(u"widget helpSearch"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"helpSearch"_s, 3000);
        type(u"tray, support"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedText(u"helpSearch"_s), u"tray, support"_s, 3000);
        // Only the tray topic is left, and with it its button to the settings.
        const std::optional<QRect> link = settledPlace(u"widget helpTopicSettings"_s);
        QVERIFY(link);
        xdotool({u"mousemove"_s, QString::number(link->center().x()), QString::number(link->center().y()),
                 u"click"_s, u"1"_s});
        const XWindow settings = waitForWindow(u"Settings"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"Help & Support"_s), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget settingsPage_stack"_s).has_value(), 3000);
        // The navigation shows the page chosen in the accent colour, the others not.
        const std::optional<QRect> stack_entry = probe(u"widget settingsNav_stack"_s);
        const std::optional<QRect> languages_entry = probe(u"widget settingsNav_languages"_s);
        QVERIFY(stack_entry && languages_entry);
        const auto entry_shade = [](const QRect& entry) { return QPoint(entry.left() + 6, entry.center().y()); };
        QTRY_VERIFY_WITH_TIMEOUT(
            accent(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(entry_shade(*stack_entry))), 3000);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QVERIFY(!accent(screen.pixel(entry_shade(*languages_entry))));
        QCOMPARE(log().count("main - Help window opened."), 1);
        QCOMPARE(log().count("main - Settings window opened."), 2);
        QVERIFY(pressUntilClosed(settings.id, u"Escape"_s));
    }

    // Exit from the tray: the shutdown steps in their order, a clean exit and a sound store.
    void quitsFromTheTray() {
        const qsizetype quit_from = log().size();
        trayMenu(u"Exit"_s);
        verifyCleanExit();
        inOrder({"main - Shutting down…", "hotkeys - Hotkey unregistered: 'alt+v'",
                 "hotkeys - Hotkey unregistered: 'ctrl+alt+space'",
                 "hotkeys - Hotkey unregistered: 'ctrl+alt+r'",
                 "clipboard_monitor - ClipboardMonitor stopped.",
                 "database - Database connection closed: ", "main - Shutdown complete."},
                quit_from);
        for (const QByteArray& line : log().split('\n')) {
            const QByteArray level = line.mid(10, 8).trimmed();
            QVERIFY2(level != "ERROR" && level != "CRITICAL", line.constData());
        }
        QCOMPARE(queryText("PRAGMA integrity_check"), u"ok"_s);
        // The Stack's session was saved as it ended.
        QCOMPARE(queryText("SELECT group_concat(state) FROM (SELECT state FROM stack_session_items "
                           "ORDER BY position)"),
                 u"completed,completed"_s);
    }
};

}  // namespace test_tour_end_to_end

QUARLO_TEST_MAIN(test_tour_end_to_end::TestTourEndToEnd)
#include "test_tour_end_to_end.moc"
