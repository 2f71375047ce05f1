// The history and favorite cards' context menus against a real temporary database: what
// each menu holds for a text, link, image, file and pinned item, what every entry does, the
// favorites submenu, text and title edits, the tag limit, and user words shown as typed.

#include "card_fixture.h"
#include "support/dialog_queue.h"
#include "support/png_bytes.h"
#include "ui/items/item_texts.h"
#include "ui/items/tag_events.h"
#include "ui/items/text_editor_dialog.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_suite.h"

namespace test_item_cards {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Two colours and two links, the second link without a scheme. The tables below spell out what
// becomes of them, so a change here changes the expected link counts, colour entries and clipboard
// lines.
const QString TEXT = u"Call #ff5c7a or rgba(10, 20, 30, 0.5) at https://one.example/a and www.two.example"_s;
// The name holds a colour code, to show which cards look for colours in a file's path.
const QString FILE_NAME = u"report #abcdef.txt"_s;

// The items the tables name, built in the fixture's store. "{dir}" in a file item's text is
// the fixture's own folder.
Record make_item(CardFixture& f, const QString& kind) {
    const QString dir = f.store.env.path(u"docs"_s);
    QDir().mkpath(dir);
    QFile file(dir + u'/' + FILE_NAME);
    if (file.open(QIODevice::WriteOnly))
        file.write("report");
    const QString file_text = dir + u'/' + FILE_NAME + u"\n/gone/old.txt"_s;
    if (kind == u"text"_s)
        return f.history({.text = TEXT});
    // Megabytes of text whose first part holds TEXT, and more links and colours far beyond it.
    if (kind == u"longtext"_s)
        return f.history({.text = QString(TEXT + u" "_s + u"x"_s.repeated(items::SCANNED_TEXT_LIMIT) +
                                          u" https://far.example/ #00ff00 "_s + u"y"_s.repeated(15 << 20))});
    // Markup as the item's text, for the plain copy that has to strip it down to "bold text".
    if (kind == u"rich"_s)
        return f.history({.text = u"<b>bold</b> text"_s});
    if (kind == u"link"_s)
        return f.history({.type = u"link"_s, .text = u"https://one.example/"_s});
    // Typed as a link although its text is no URL, so the type alone decides on the Open entry and
    // the click has to cope with the text.
    if (kind == u"badlink"_s)
        return f.history({.type = u"link"_s, .text = u"not a link"_s});
    // Nine links are one more than the submenu lists.
    if (kind == u"ninelinks"_s) {
        QStringList urls;
        for (int i = 1; i <= 9; ++i)
            urls.append(u"https://l%1.example/"_s.arg(i));
        return f.history({.text = urls.join(u' ')});
    }
    if (kind == u"image"_s)
        return f.history({.type = u"image"_s, .size = 100, .blob = pngOf(QSize(8, 6), Qt::red)});
    // Typed as an image with bytes that do not decode, to follow the failure path of copying and
    // the entries that depend on decoding.
    if (kind == u"badimage"_s)
        return f.history({.type = u"image"_s, .size = 9, .blob = QByteArray("not a png")});
    // The size of 2048 bytes is what the snapshot info shows as 2.0 KB. There is no blob, so the
    // item counts as a path reference.
    if (kind == u"file"_s)
        return f.history({.type = u"filepath"_s, .text = file_text, .size = 2048});
    // No path exists here, unlike in the "file" kind, so there is nothing to show in a folder.
    if (kind == u"gonefile"_s)
        return f.history({.type = u"filepath"_s, .text = u"/gone/a.txt\n/gone/b.txt"_s});
    if (kind == u"pinned"_s)
        return f.history({.text = u"pinned note"_s, .pinned = 1});
    // An unknown kind gives an empty record, so a misspelt name in a table shows up as a failing
    // row and not as a compile error.
    return {};
}

// Splitting an empty string would give a list with one empty entry, so an empty layout needs its
// own case to mean no entries.
QStringList split(const QString& joined) {
    return joined.isEmpty() ? QStringList() : joined.split(u" | "_s);
}

// Finds a tag's check box by its exact name, or gives null. tagLimit() uses the result without a
// check, so the names there must match the created tags.
QCheckBox* tag_check(QWidget* picker, const QString& name) {
    for (QCheckBox* c : picker->findChildren<QCheckBox*>()) {
        if (c->text() == name)
            return c;
    }
    return nullptr;
}

QPushButton* button_with_text(QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Replaces the whole text, keeping leading spaces and line breaks as given, then accepts the
// dialog as its OK button would.
void edit_and_accept(QDialog* d, const QString& text) {
    d->findChild<QPlainTextEdit*>()->setPlainText(text);
    d->accept();
}

}  // namespace

class TestItemCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tables compare English labels and messages literally. userWordsShownAsTyped() switches
    // the language and must put it back for the tests after it.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void menuLayout_data();
    void menuLayout();
    void menuEntries_data();
    void menuEntries();
    void favoritesSubmenu();
    void addToFavorites_data();
    void addToFavorites();
    void editText_data();
    void editText();
    void renameTitle_data();
    void renameTitle();
    void tagLimit_data();
    void tagLimit();
    void userWordsShownAsTyped();
};

// Each layout is the menu written as one line: " | " between entries, "---" for a separator, ">"
// after an entry with a submenu and "(off)" after a disabled one. Order and state are compared
// along with the labels.
void TestItemCards::menuLayout_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withDb");
    QTest::addColumn<QStringList>("path");  // the submenu shown; empty: the menu itself
    QTest::addColumn<QString>("layout");
    // The end that history menus with a database share. It is joined with +, which binds tighter
    // than <<, so each row still streams a single string.
    const QString tail = u"--- | Pin | Edit tags | Add to Favorites> | --- | Delete"_s;
    // This system has no share sheet: Share is offered disabled on every card.
    QTest::newRow("text") << u"history"_s << u"text"_s << true << QStringList()
                          << u"Copy | Add to Stack | Details | Copy as Plain Text | Open links> | Edit Text | "
                             u"Edit Image (off) | Copy color as> | Share (off) | "_s + tail;
    // Without a database the entries for tags and favorites disappear altogether; they are not
    // just disabled. Pin and Delete stay, since the card only announces those.
    QTest::newRow("text without db")
        << u"history"_s << u"text"_s << false << QStringList()
        << u"Copy | Add to Stack | Details | Copy as Plain Text | Open links> | Edit Text | Edit Image (off) | "
           u"Copy color as> | Share (off) | --- | Pin | --- | Delete"_s;
    QTest::newRow("text links") << u"history"_s << u"text"_s << true << QStringList{u"Open links"_s}
                                << u"Open first link | Open all links (2) | --- | https://one.example/a | "
                                   u"https://www.two.example"_s;
    // The limit of eight also holds for the entry that opens all links: its count is that of the
    // listed links, not of the nine in the text.
    QTest::newRow("nine links, eight listed")
        << u"history"_s << u"ninelinks"_s << true << QStringList{u"Open links"_s}
        << u"Open first link | Open all links (8) | --- | https://l1.example/ | https://l2.example/ | "
           u"https://l3.example/ | https://l4.example/ | https://l5.example/ | https://l6.example/ | "
           u"https://l7.example/ | https://l8.example/"_s;
    // Colours are listed as upper-case hex with alpha last. For rgba(10, 20, 30, 0.5) the parts
    // are 0A, 14 and 1E, and the alpha 0.5 x 255 = 127.5 rounds to 128, which is 80.
    QTest::newRow("text colours") << u"history"_s << u"text"_s << true << QStringList{u"Copy color as"_s}
                                  << u"#FF5C7A> | #0A141E80>"_s;
    // Of a text of megabytes only the start is looked through.
    QTest::newRow("long text links") << u"history"_s << u"longtext"_s << true << QStringList{u"Open links"_s}
                                     << u"Open first link | Open all links (2) | --- | https://one.example/a | "
                                        u"https://www.two.example"_s;
    // The #00ff00 far into the text must not appear, which shows that the colour search stops at
    // the same limit as the link search.
    QTest::newRow("long text colours") << u"history"_s << u"longtext"_s << true << QStringList{u"Copy color as"_s}
                                       << u"#FF5C7A> | #0A141E80>"_s;
    // A path of two steps: the colour's own submenu inside the colour submenu. The same six forms
    // are used by the copy rows of menuEntries_data().
    QTest::newRow("colour forms") << u"history"_s << u"text"_s << true
                                  << QStringList{u"Copy color as"_s, u"#0A141E80"_s}
                                  << u"HEX | HEXA | RGB | RGBA | HSL | HSLA"_s;
    // A link item gets a plain Open entry in the place where a text has its submenu of links.
    QTest::newRow("link") << u"history"_s << u"link"_s << true << QStringList()
                          << u"Copy | Add to Stack | Details | Copy as Plain Text | Open | Edit Text | "
                             u"Edit Image (off) | Share (off) | "_s + tail;
    // The menu does not check the address, so its layout equals that of a working link. The
    // refusal comes on the click, as a message.
    QTest::newRow("link without a valid url") << u"history"_s << u"badlink"_s << true << QStringList()
                                              << u"Copy | Add to Stack | Details | Copy as Plain Text | Open | "
                                                 u"Edit Text | Edit Image (off) | Share (off) | "_s + tail;
    // An image has no text, so the text entries stay in place but disabled, and Edit Image is
    // enabled.
    QTest::newRow("image") << u"history"_s << u"image"_s << true << QStringList()
                           << u"Copy | Add to Stack | Details | Copy as Plain Text (off) | Open | Edit Text (off) | "
                              u"Edit Image | Share (off) | "_s + tail;
    // Only Open disappears when the bytes do not decode. Copy and Edit Image remain, so both have
    // to handle the failure when they are chosen.
    QTest::newRow("undecodable image") << u"history"_s << u"badimage"_s << true << QStringList()
                                       << u"Copy | Add to Stack | Details | Copy as Plain Text (off) | "
                                          u"Edit Text (off) | Edit Image | Share (off) | "_s + tail;
    // The colour code in the file name gives a history file item no colour submenu.
    QTest::newRow("file") << u"history"_s << u"file"_s << true << QStringList()
                          << u"Copy | Add to Stack | Details | Copy as Plain Text | Edit Text (off) | "
                             u"Edit Image (off) | Share (off) | File actions> | "_s + tail;
    // Show in folder belongs to history cards. The same submenu on a favorite has one entry fewer.
    QTest::newRow("file actions") << u"history"_s << u"file"_s << true << QStringList{u"File actions"_s}
                                  << u"Copy back to clipboard | Copy path text | Copy file names | Show in folder | "
                                     u"Show snapshot info"_s;
    // Pinning changes one label and nothing else about the menu.
    QTest::newRow("pinned") << u"history"_s << u"pinned"_s << true << QStringList()
                            << u"Copy | Add to Stack | Details | Copy as Plain Text | Edit Text | Edit Image (off) | "
                               u"Share (off) | --- | Unpin | Edit tags | Add to Favorites> | --- | Delete"_s;

    // A favorite has its tags and title entries near the top, and neither Pin nor Add to
    // Favorites.
    QTest::newRow("favorite text")
        << u"favorite"_s << u"text"_s << true << QStringList()
        << u"Copy | Add to Stack | Details | Edit tags | Rename title | Copy as Plain Text | Open links> | "
           u"Edit Text | Edit Image (off) | Copy color as> | Share (off) | --- | Delete"_s;
    // Only Edit tags depends on the database here; Rename title is offered either way.
    QTest::newRow("favorite without db")
        << u"favorite"_s << u"link"_s << false << QStringList()
        << u"Copy | Add to Stack | Details | Rename title | Copy as Plain Text | Open | Edit Text | "
           u"Edit Image (off) | Share (off) | --- | Delete"_s;
    // Same disabled entries as on the history card, since they follow the item's type and not the
    // card.
    QTest::newRow("favorite image")
        << u"favorite"_s << u"image"_s << true << QStringList()
        << u"Copy | Add to Stack | Details | Edit tags | Rename title | Copy as Plain Text (off) | Open | "
           u"Edit Text (off) | Edit Image | Share (off) | --- | Delete"_s;
    // A favorite reads colour codes whatever its type.
    QTest::newRow("favorite file")
        << u"favorite"_s << u"file"_s << true << QStringList()
        << u"Copy | Add to Stack | Details | Edit tags | Rename title | Copy as Plain Text | Edit Text (off) | "
           u"Edit Image (off) | Copy color as> | Share (off) | File actions> | --- | Delete"_s;
    QTest::newRow("favorite file actions")
        << u"favorite"_s << u"file"_s << true << QStringList{u"File actions"_s}
        << u"Copy back to clipboard | Copy path text | Copy file names | Show snapshot info"_s;
}

void TestItemCards::menuLayout() {
    QFETCH(QString, card);
    QFETCH(QString, kind);
    QFETCH(bool, withDb);
    QFETCH(QStringList, path);
    QFETCH(QString, layout);
    // A new fixture with its own store for every row. It is declared before the records, the card
    // and the menu, so it outlives them all.
    CardFixture f;
    Record item = make_item(f, kind);
    // The favorite is declared outside the branch because the card is built on it and goes on
    // being used after the branch has ended.
    Record favorite;
    std::unique_ptr<ItemActions> c;
    if (card == u"history"_s) {
        c = f.history_actions(item, withDb);
    } else {
        // A favorite row starts from a history item of the same kind, so one table of kinds serves
        // both cards.
        favorite = f.favorite_of(item);
        c = f.favorite_actions(favorite, withDb);
    }
    const std::unique_ptr<QMenu> menu = c->build_context_menu();
    const QMenu* shown = menu.get();
    // An empty path compares the menu itself; otherwise the path is followed to a submenu.
    if (!path.isEmpty()) {
        QAction* entry = menu_entry(menu.get(), path);
        // The check stops the test before the next line would use a null submenu.
        QVERIFY(entry && entry->menu());
        shown = entry->menu();
    }
    QCOMPARE(menu_layout(shown), split(layout));
}

// The events are lines in which the fixture records what a click caused: clipboard writes,
// messages, opened links and signals. They are compared as a whole list, so an extra event or a
// different order fails as well.
void TestItemCards::menuEntries_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("uses");  // the favorite's use count afterwards; -1 for history
    // The clipboard's content and the guard label it was written under.
    const auto clip = [](const QString& what, const char* reason) {
        // The label tells apart writes that put the same text on the clipboard, for instance a
        // normal copy and a plain one.
        return u"clipboard %1 via %2"_s.arg(what, QLatin1String(reason));
    };
    const auto text = [](const QString& value) { return u"'%1'"_s.arg(value); };
    const QString no_link = u"toast The link could not be opened. 1800"_s;
    const QString path_text = u"{dir}/"_s + FILE_NAME + u"\\n/gone/old.txt"_s;
    const QString names = FILE_NAME + u"\\nold.txt"_s;
    // The return type is spelt out because a plain lambda would return QTestData by value, and a
    // row has to be filled through the reference.
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // A history copy leaves three traces in this order: the clipboard write, the message, and the
    // click reported to the owner.
    row("text: copy") << u"history"_s << u"text"_s << QStringList{u"Copy"_s}
                      << QStringList{clip(text(TEXT), "history-card-copy"), u"copy Copied to the clipboard."_s, u"clicked 1"_s} << -1;
    // Stack, details, pin and delete only send a signal. The card itself writes nothing and shows
    // no message for them.
    row("text: stack") << u"history"_s << u"text"_s << QStringList{u"Add to Stack"_s}
                       << QStringList{u"stack_requested history 1"_s} << -1;
    row("text: details") << u"history"_s << u"text"_s << QStringList{u"Details"_s}
                         << QStringList{u"details_requested history 1"_s} << -1;
    row("text: plain copy") << u"history"_s << u"text"_s << QStringList{u"Copy as Plain Text"_s}
                            << QStringList{clip(text(TEXT), "history-card-copy-plain"), u"copy Copied as plain text."_s, u"clicked 1"_s} << -1;
    // Plain copy strips the tags: "<b>bold</b> text" arrives as "bold text".
    row("rich text: plain copy strips markup")
        << u"history"_s << u"rich"_s << QStringList{u"Copy as Plain Text"_s}
        << QStringList{clip(text(u"bold text"_s), "history-card-copy-plain"), u"copy Copied as plain text."_s, u"clicked 1"_s} << -1;
    row("text: first link") << u"history"_s << u"text"_s << QStringList{u"Open links"_s, u"Open first link"_s}
                            << QStringList{u"open https://one.example/a"_s} << -1;
    // The links open one by one in the order of the text, and the one without a scheme gets https.
    row("text: all links") << u"history"_s << u"text"_s << QStringList{u"Open links"_s, u"Open all links (2)"_s}
                           << QStringList{u"open https://one.example/a"_s, u"open https://www.two.example"_s} << -1;
    row("text: one listed link") << u"history"_s << u"text"_s
                                 << QStringList{u"Open links"_s, u"https://www.two.example"_s}
                                 << QStringList{u"open https://www.two.example"_s} << -1;
    // Copying a value, such as a colour or a path, is not a use of the item: no "clicked" line
    // follows, and the message quotes the value.
    row("text: colour hex") << u"history"_s << u"text"_s << QStringList{u"Copy color as"_s, u"#FF5C7A"_s, u"HEX"_s}
                            << QStringList{clip(text(u"#FF5C7A"_s), "history-card-value"), u"copy Copied: #FF5C7A"_s} << -1;
    // A colour written without alpha counts as opaque, so its HEXA form gains FF.
    row("text: colour hexa") << u"history"_s << u"text"_s
                             << QStringList{u"Copy color as"_s, u"#FF5C7A"_s, u"HEXA"_s}
                             << QStringList{clip(text(u"#FF5C7AFF"_s), "history-card-value"), u"copy Copied: #FF5C7AFF"_s} << -1;
    // The alpha comes back as 0.5 although it is listed as the byte 80: 128 / 255 = 0.502, which
    // is shown shortened.
    row("text: colour rgba") << u"history"_s << u"text"_s
                             << QStringList{u"Copy color as"_s, u"#0A141E80"_s, u"RGBA"_s}
                             << QStringList{clip(text(u"rgba(10, 20, 30, 0.5)"_s), "history-card-value"),
                                            u"copy Copied: rgba(10, 20, 30, 0.5)"_s} << -1;
    // Worked out for 10, 20, 30: lightness (30 + 10) / 2 / 255 = 7.8%, shown as 8%; saturation (30
    // - 10) / (30 + 10) = 50%; and, with blue the largest, hue 240 + 60 x (10 - 20) / 20 = 210.
    row("text: colour hsla") << u"history"_s << u"text"_s
                             << QStringList{u"Copy color as"_s, u"#0A141E80"_s, u"HSLA"_s}
                             << QStringList{clip(text(u"hsla(210, 50%, 8%, 0.5)"_s), "history-card-value"),
                                            u"copy Copied: hsla(210, 50%, 8%, 0.5)"_s} << -1;
    row("text: pin") << u"history"_s << u"text"_s << QStringList{u"Pin"_s} << QStringList{u"pin_toggled 1"_s}
                     << -1;
    row("text: delete") << u"history"_s << u"text"_s << QStringList{u"Delete"_s}
                        << QStringList{u"delete_requested 1"_s} << -1;
    row("link: open") << u"history"_s << u"link"_s << QStringList{u"Open"_s}
                      << QStringList{u"open https://one.example/"_s} << -1;
    // The text is not a URL, so nothing is opened and the user is told instead.
    row("link without a valid url: open") << u"history"_s << u"badlink"_s << QStringList{u"Open"_s}
                                          << QStringList{no_link} << -1;
    // An image goes out under its own label, so the event shows that the image path was taken and
    // not the text one.
    row("image: copy") << u"history"_s << u"image"_s << QStringList{u"Copy"_s}
                       << QStringList{clip(u"image"_s, "history-card-image-copy"), u"copy Copied to the clipboard."_s, u"clicked 1"_s} << -1;
    // The image has no file of its own, so the event names an image file and gives no path.
    row("image: open") << u"history"_s << u"image"_s << QStringList{u"Open"_s}
                       << QStringList{u"open image file"_s} << -1;
    row("image: edit image") << u"history"_s << u"image"_s << QStringList{u"Edit Image"_s}
                             << QStringList{u"editor"_s} << -1;
    // The failure is logged only, and the click still counts.
    row("undecodable image: copy") << u"history"_s << u"badimage"_s << QStringList{u"Copy"_s}
                                   << QStringList{u"clicked 1"_s} << -1;
    // A path-only item with a path gone goes on the clipboard as its path text.
    row("file: copy") << u"history"_s << u"file"_s << QStringList{u"Copy"_s}
                      << QStringList{clip(text(path_text), "history-card-file-copy"), u"copy Copied to the clipboard."_s,
                                     u"clicked 1"_s} << -1;
    // The same events as the Copy entry of the card, down to the guard label: both entries lead to
    // one and the same copy.
    row("file: copy back") << u"history"_s << u"file"_s
                           << QStringList{u"File actions"_s, u"Copy back to clipboard"_s}
                           << QStringList{clip(text(path_text), "history-card-file-copy"), u"copy Copied to the clipboard."_s,
                                          u"clicked 1"_s} << -1;
    // Copies the paths as a value, so unlike the file copy above it carries the value label and
    // reports no click.
    row("file: path text") << u"history"_s << u"file"_s << QStringList{u"File actions"_s, u"Copy path text"_s}
                           << QStringList{clip(text(path_text), "history-card-value"),
                                          u"copy Copied: "_s + path_text.left(80 + 1)} << -1;
    // Names of missing files are included, since they are read from the path text and not from the
    // disk.
    row("file: file names") << u"history"_s << u"file"_s << QStringList{u"File actions"_s, u"Copy file names"_s}
                            << QStringList{clip(text(names), "history-card-value"), u"copy Copied: "_s + names} << -1;
    // The existing file is the one shown in its folder; the path that is gone is passed over.
    row("file: show in folder") << u"history"_s << u"file"_s << QStringList{u"File actions"_s, u"Show in folder"_s}
                                << QStringList{u"folder {dir}/"_s + FILE_NAME} << -1;
    // 2048 bytes / 1024 gives 2.0 KB. "Path reference" marks an item that has no snapshot.
    row("file: snapshot info") << u"history"_s << u"file"_s
                               << QStringList{u"File actions"_s, u"Show snapshot info"_s}
                               << QStringList{u"toast 1 file - 2.0 KB - Path reference 2600"_s} << -1;
    // With no existing path left, a message replaces the folder window.
    row("missing files: show in folder") << u"history"_s << u"gonefile"_s
                                         << QStringList{u"File actions"_s, u"Show in folder"_s}
                                         << QStringList{u"toast None of the files exists any more. 1800"_s} << -1;
    // The event reads the same as for Pin, so it does not tell the new state. menuEntries() asks
    // the card for that.
    row("pinned: unpin") << u"history"_s << u"pinned"_s << QStringList{u"Unpin"_s}
                         << QStringList{u"pin_toggled 1"_s} << -1;

    // A favorite reports no click to its owner. It counts the use in the database instead, hence
    // the last column.
    row("favorite text: copy counts a use")
        << u"favorite"_s << u"text"_s << QStringList{u"Copy"_s}
        << QStringList{clip(text(TEXT), "favorite-card-copy"), u"copy Copied to the clipboard."_s} << 1;
    row("favorite text: plain copy counts a use")
        << u"favorite"_s << u"rich"_s << QStringList{u"Copy as Plain Text"_s}
        << QStringList{clip(text(u"bold text"_s), "favorite-card-copy-plain"), u"copy Copied as plain text."_s} << 1;
    // Copying a value leaves the count at 0, in line with history cards, where it is not reported
    // as a click.
    row("favorite text: colour counts none")
        << u"favorite"_s << u"text"_s << QStringList{u"Copy color as"_s, u"#FF5C7A"_s, u"RGB"_s}
        << QStringList{clip(text(u"rgb(255, 92, 122)"_s), "favorite-card-value"), u"copy Copied: rgb(255, 92, 122)"_s} << 0;
    row("favorite text: stack") << u"favorite"_s << u"text"_s << QStringList{u"Add to Stack"_s}
                                << QStringList{u"stack_requested favorite 1"_s} << 0;
    row("favorite text: details") << u"favorite"_s << u"text"_s << QStringList{u"Details"_s}
                                  << QStringList{u"details_requested favorite 1"_s} << 0;
    // The favorite's event differs from the history card's "delete_requested", so the two kinds of
    // card cannot be mixed up in the table.
    row("favorite text: delete") << u"favorite"_s << u"text"_s << QStringList{u"Delete"_s}
                                 << QStringList{u"removed 1"_s} << 0;
    // Opening a link is not a use either; among the favorite rows only the copies of the item
    // itself raise the count.
    row("favorite link: open") << u"favorite"_s << u"link"_s << QStringList{u"Open"_s}
                               << QStringList{u"open https://one.example/"_s} << 0;
    // The message for an image differs from the one a history card shows for the same action.
    row("favorite image: copy") << u"favorite"_s << u"image"_s << QStringList{u"Copy"_s}
                                << QStringList{clip(u"image"_s, "favorite-card-image-copy"), u"copy Image copied to the clipboard."_s} << 1;
    row("favorite image: edit image") << u"favorite"_s << u"image"_s << QStringList{u"Edit Image"_s}
                                      << QStringList{u"editor"_s} << 0;
    row("favorite image: open") << u"favorite"_s << u"image"_s << QStringList{u"Open"_s}
                                << QStringList{u"open image file"_s} << 0;
    // The failed copy is logged; nothing after it runs, no use is counted.
    row("favorite undecodable image: copy") << u"favorite"_s << u"badimage"_s << QStringList{u"Copy"_s}
                                            << QStringList() << 0;
    // The copy counts as a use even though only the path text reached the clipboard.
    row("favorite file: copy") << u"favorite"_s << u"file"_s << QStringList{u"Copy"_s}
                               << QStringList{clip(text(path_text), "favorite-card-file-copy"), u"copy Copied to the clipboard."_s}
                               << 1;
    row("favorite file: file names count none")
        << u"favorite"_s << u"file"_s << QStringList{u"File actions"_s, u"Copy file names"_s}
        << QStringList{clip(text(names), "favorite-card-value"), u"copy Copied: "_s + names} << 0;
    row("favorite file: snapshot info") << u"favorite"_s << u"file"_s
                                        << QStringList{u"File actions"_s, u"Show snapshot info"_s}
                                        << QStringList{u"toast 1 file - 2.0 KB - Path reference 2600"_s} << 0;
    // The code is found in "report #abcdef.txt" and normalised to upper case, like a colour in
    // ordinary text.
    row("favorite file: colour of its path") << u"favorite"_s << u"file"_s
                                             << QStringList{u"Copy color as"_s, u"#ABCDEF"_s, u"HEX"_s}
                                             << QStringList{clip(text(u"#ABCDEF"_s), "favorite-card-value"), u"copy Copied: #ABCDEF"_s} << 0;
}

void TestItemCards::menuEntries() {
    QFETCH(QString, card);
    QFETCH(QString, kind);
    QFETCH(QStringList, path);
    QFETCH(QStringList, events);
    QFETCH(int, uses);
    CardFixture f;
    const QString dir = f.store.env.path(u"docs"_s);
    // The folder belongs to the fixture of this row, so it can only be filled in here and not in
    // the table.
    for (QString& line : events)
        line.replace(u"{dir}"_s, dir);
    Record item = make_item(f, kind);
    Record favorite;
    std::unique_ptr<ItemActions> c;
    if (card == u"history"_s) {
        c = f.history_actions(item);
    } else {
        favorite = f.favorite_of(item);
        c = f.favorite_actions(favorite);
    }
    const std::unique_ptr<QMenu> menu = c->build_context_menu();
    QAction* entry = menu_entry(menu.get(), path);
    // Triggering a disabled action does nothing at all, so its state is checked first to give a
    // clear failure.
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    // Retried, because part of the events arrive only when the event loop runs.
    QTRY_COMPARE(f.events(), events);
    // Read back from the database, not from the record in hand, to prove that the count was
    // stored.
    if (uses >= 0)
        QCOMPARE(f.store.db().get_favorite(record::id(favorite).value())->value(record::USE_COUNT).toInt(), uses);
    // The cast is valid because the rows that pin or unpin are all history cards. An item that was
    // pinned must now be unpinned, and the other way round.
    if (kind == u"pinned"_s || path == QStringList{u"Pin"_s})
        QCOMPARE(static_cast<HistoryItemActions*>(c.get())->is_pinned(), kind != u"pinned"_s);
}

void TestItemCards::favoritesSubmenu() {
    CardFixture f;
    Record item = make_item(f, u"text"_s);
    Record other = f.history({.text = u"other"_s});
    // Categories in use, in the store's order; a built-in one is not listed twice.
    f.store.db().add_favorite(other, u"Zeta"_s);
    f.store.db().add_favorite(other, u"Alpha"_s);
    // Work is one of the built-in categories and now also in use, which is the case that could
    // list it twice.
    f.store.db().add_favorite(other, u"Work"_s);
    // Only this category belongs to the item itself, so only Personal is shown as saved and
    // disabled. The other three belong to a different item.
    f.store.db().add_favorite(item, u"Personal"_s);
    const auto card = f.history_actions(item);
    const std::unique_ptr<QMenu> menu = card->build_context_menu();
    // The submenu is part of the menu when it is built, so the favorites above have to be in the
    // store before build_context_menu() runs.
    QAction* favorites = menu_entry(menu.get(), {u"Add to Favorites"_s});
    QVERIFY(favorites && favorites->menu());
    QCOMPARE(menu_layout(favorites->menu()),
             split(u"Work | Saved in Personal (off) | Passwords | General | Alpha | Zeta | --- | New category…"_s));
}

// The item is already saved in Personal before each row, so the categories column always contains
// it and a row without effect leaves just that one.
void TestItemCards::addToFavorites_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("typed");  // the new category's name, for the prompt
    QTest::addColumn<QStringList>("categories");  // the item's categories afterwards
    QTest::addColumn<QStringList>("events");
    const QStringList saved{u"Personal"_s};
    // No text to type means that no prompt may appear: a built-in category is saved at once. The
    // owner is told first, then the user.
    QTest::newRow("built-in category") << QStringList{u"Add to Favorites"_s, u"Work"_s} << QString()
                                       << QStringList{u"Personal"_s, u"Work"_s}
                                       << QStringList{u"edited"_s, u"toast Saved to favorites in Work. 1800"_s};
    // The spaces around the name are removed before it is stored, and the message shows the
    // trimmed name.
    QTest::newRow("new category, trimmed") << QStringList{u"Add to Favorites"_s, u"New category…"_s}
                                           << u"  Home  "_s << QStringList{u"Home"_s, u"Personal"_s}
                                           << QStringList{u"edited"_s, u"toast Saved to favorites in Home. 1800"_s};
    // Typing the name of a category that already holds the item changes nothing, so neither an
    // event nor a message follows.
    QTest::newRow("new category where it is saved") << QStringList{u"Add to Favorites"_s, u"New category…"_s}
                                                    << u"Personal"_s << saved << QStringList();
    // A name of spaces is empty after trimming and is treated like a cancelled prompt.
    QTest::newRow("blank new category") << QStringList{u"Add to Favorites"_s, u"New category…"_s} << u"   "_s
                                        << saved << QStringList();
}

void TestItemCards::addToFavorites() {
    QFETCH(QStringList, path);
    QFETCH(QString, typed);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, events);
    CardFixture f;
    Record item = make_item(f, u"text"_s);
    f.store.db().add_favorite(item, u"Personal"_s);
    const auto card = f.history_actions(item);
    const std::unique_ptr<QMenu> menu = card->build_context_menu();
    // Stays empty when no prompt is expected. The difference is made by a null string, not an
    // empty one: the row of blanks is not null, so it does get its prompt.
    std::deque<DialogQueue::Hand> hands;
    if (!typed.isNull()) {
        hands.push_back([typed](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(typed);
            d->accept();
        });
    }
    // Must exist before the entry is triggered, because the prompt is answered while trigger() is
    // still running.
    DialogQueue queue(std::move(hands));
    menu_entry(menu.get(), path)->trigger();
    // Checked right after the click: every prepared answer has been used, so the prompt did appear
    // when one was expected.
    QVERIFY(queue.done());
    if (!typed.isNull())
        QCOMPARE(queue.shown.value(0).title, u"New category"_s);
    // The store gives the categories in alphabetical order, which is why Home stands before
    // Personal in the table.
    QCOMPARE(f.store.db().favorite_categories_of_item(card->item_id()), categories);
    QCOMPARE(f.events(), events);
}

void TestItemCards::editText_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("withDb");
    QTest::addColumn<QString>("typed");  // null cancels the editor
    QTest::addColumn<QString>("stored");  // the history row's text afterwards
    // Leading and trailing spaces and the line break are part of the text: unlike titles and
    // category names, it is not trimmed.
    QTest::newRow("history") << u"history"_s << true << u"  new\ntext "_s << u"  new\ntext "_s;
    // An empty literal is not a null string, so this row accepts an empty text where the next one
    // cancels.
    QTest::newRow("history, empty text") << u"history"_s << true << u""_s << u""_s;
    QTest::newRow("history, cancelled") << u"history"_s << true << QString() << u"old"_s;
    // The editor still opens without a database, but accepting it changes nothing, because there
    // is nowhere to store the text.
    QTest::newRow("history without db") << u"history"_s << false << u"new"_s << u"old"_s;
    // The favorite's edit reaches the history item it came from.
    QTest::newRow("favorite") << u"favorite"_s << true << u"new"_s << u"new"_s;
    QTest::newRow("favorite without db") << u"favorite"_s << false << u"new"_s << u"old"_s;
}

void TestItemCards::editText() {
    QFETCH(QString, card);
    QFETCH(bool, withDb);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    CardFixture f;
    Record item = f.history({.text = u"old"_s});
    // Taken from the history item in both cases, so the row checked later is the original even
    // when a favorite is edited.
    const qint64 item_id = item.value(record::ID).toLongLong();
    Record favorite;
    std::unique_ptr<ItemActions> c;
    if (card == u"history"_s) {
        c = f.history_actions(item, withDb);
    } else {
        favorite = f.favorite_of(item);
        c = f.favorite_actions(favorite, withDb);
    }
    const std::unique_ptr<QMenu> menu = c->build_context_menu();
    QString shown_text;
    QString key;
    // The answer captures local variables by reference. That works because it runs inside
    // trigger(), while all of them are still alive.
    DialogQueue queue({[&](QDialog* d) {
        shown_text = d->findChild<QPlainTextEdit*>()->toPlainText();
        key = d->property("geometryKey").toString();
        // Cancels on a null string only, so that the empty text of the second row goes through as
        // a real edit.
        if (typed.isNull())
            d->reject();
        else
            edit_and_accept(d, typed);
    }});
    menu_entry(menu.get(), {u"Edit Text"_s})->trigger();
    QVERIFY(queue.done());
    QCOMPARE(queue.shown.value(0).title, u"Edit text"_s);
    QCOMPARE(shown_text, u"old"_s);
    // The key is read from the open dialog itself, since the dialog is gone by the time trigger()
    // returns.
    QCOMPARE(key, TextEditorDialog::GEOMETRY_KEY);

    QCOMPARE(f.store.item(item_id).value(u"content_text"_s).toString(), stored);
    const bool changed = stored != u"old"_s;
    // The record the card was built on is updated along with the database, so a card on screen and
    // its stored row do not drift apart.
    const Record& shown_map = card == u"history"_s ? item : favorite;
    QCOMPARE(shown_map.value(record::CONTENT_TEXT).toString(), changed ? stored : u"old"_s);
    if (card == u"favorite"_s)
        QCOMPARE(f.store.db().get_favorite(record::id(favorite).value())->value(record::CONTENT_TEXT).toString(),
                 changed ? stored : u"old"_s);
    // A cancelled edit, or one that could not be stored, must leave no trace: no clipboard write,
    // no message and no signal.
    if (!changed) {
        QCOMPARE(f.events(), QStringList());
        return;
    }
    // New content: on the clipboard outside the guard, so capture records it.
    QCOMPARE(f.clipboard_line(), u"clipboard '%1' unguarded"_s.arg(stored));
    QCOMPARE(f.log, QStringList());  // the owner hears of it one turn later
    QTRY_COMPARE(f.log, QStringList{u"edited"_s});
    // A single message for the whole edit: the clipboard write brings no second one of its own.
    QCOMPARE(f.panel.shown.size(), 1);
    QCOMPARE(f.panel.shown[0].message, u"Text updated and copied to the clipboard."_s);
}

void TestItemCards::renameTitle_data() {
    QTest::addColumn<QString>("typed");  // null cancels the prompt
    QTest::addColumn<QVariant>("title");
    QTest::newRow("trimmed") << u"  Monthly report "_s << QVariant(u"Monthly report"_s);
    // A blank title is stored as null and not as an empty string, so the favorite has no title of
    // its own any more.
    QTest::newRow("blank clears it") << u"   "_s << QVariant();
    // The title set before the edit has to survive, which also shows that the prompt writes
    // nothing until it is accepted.
    QTest::newRow("cancelled") << QString() << QVariant(u"Old title"_s);
}

void TestItemCards::renameTitle() {
    QFETCH(QString, typed);
    QFETCH(QVariant, title);
    CardFixture f;
    Record item = f.history({.text = u"text"_s});
    Record favorite = f.favorite_of(item);
    const qint64 id = favorite.value(record::ID).toLongLong();
    QVERIFY(f.store.db().update_favorite_title(id, u"Old title"_s));
    // Read again after the update, because the record in hand was made before the title existed
    // and the card takes its title from it.
    favorite = *f.store.db().get_favorite(id);
    const auto card = f.favorite_actions(favorite);
    const std::unique_ptr<QMenu> menu = card->build_context_menu();
    QString prefilled;
    DialogQueue queue({[&](QDialog* d) {
        // Noted before the text is replaced, to check that the prompt starts from the present
        // title.
        prefilled = d->findChild<QLineEdit*>()->text();
        if (typed.isNull()) {
            d->reject();
            return;
        }
        d->findChild<QLineEdit*>()->setText(typed);
        d->accept();
    }});
    menu_entry(menu.get(), {u"Rename title"_s})->trigger();
    QVERIFY(queue.done());
    QCOMPARE(prefilled, u"Old title"_s);
    QCOMPARE(f.store.db().get_favorite(id)->value(record::DISPLAY_TITLE), title);
    // The card writes the new title into the caller's record too, as editing the text does.
    QCOMPARE(favorite.value(record::DISPLAY_TITLE), title);
    // A cancelled prompt sends nothing, so the wait for events below would never be fulfilled.
    if (typed.isNull()) {
        QCOMPARE(f.events(), QStringList());
        return;
    }
    QTRY_COMPARE(f.events(), (QStringList{u"edited"_s, u"toast Title updated. 1800"_s}));
}

// 21 is the first number over the limit of 20, and the picker has exactly that many tags to tick.
void TestItemCards::tagLimit_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("ticks");
    QTest::newRow("history, two") << u"history"_s << 2;
    QTest::newRow("history, twenty-one refused") << u"history"_s << 21;
    QTest::newRow("favorite, two") << u"favorite"_s << 2;
    QTest::newRow("favorite, twenty-one refused") << u"favorite"_s << 21;
}

void TestItemCards::tagLimit() {
    QFETCH(QString, card);
    QFETCH(int, ticks);
    CardFixture f;
    Record item = f.history({.text = u"text"_s});
    Record favorite;
    std::unique_ptr<ItemActions> c;
    // The names in the card column are also the names of the entity kinds, so one string selects
    // the card and the tag owner.
    QString entity = card;
    // Tags belong to a kind and an id. A favorite has an id of its own, so the owner is replaced
    // below when the card is a favorite.
    qint64 owner = item.value(record::ID).toLongLong();
    if (card == u"history"_s) {
        c = f.history_actions(item);
    } else {
        favorite = f.favorite_of(item);
        owner = favorite.value(record::ID).toLongLong();
        c = f.favorite_actions(favorite);
    }
    QList<qint64> all;
    // Numbers are padded to two digits, t00 to t20, so that sorting by name gives the order of
    // creation. The comparison with all.mid() needs that: unpadded, t10 would come before t2.
    for (int i = 0; i < 21; ++i)
        all.append(f.store.db().create_tag(u"t%1"_s.arg(i, 2, 10, QChar(u'0'))));
    // One tag is assigned beforehand so that a refused change can be told from one that cleared
    // the tags. It is done before the spy exists, so it cannot be counted as an announcement.
    f.store.db().set_entity_tags(entity_kind_from_text(entity), owner, {all[0]});
    QSignalSpy announced(&tag_events(), &TagEvents::assignments_changed);
    const std::unique_ptr<QMenu> menu = c->build_context_menu();
    // Two answers are prepared: the first ticks the boxes and saves, the second closes the message
    // about the limit. With two ticks no message appears and the second answer stays unused, which
    // is why done() is checked only in the refused case.
    DialogQueue queue({[&](QDialog* d) {
                           // Every box is set and not just those to be ticked, so the result does
                           // not depend on what the picker had ticked at the start.
                           for (int i = 0; i < 21; ++i)
                               tag_check(d, u"t%1"_s.arg(i, 2, 10, QChar(u'0')))->setChecked(i < ticks);
                           // The button is found by its translated label, so this works in
                           // whatever language is active.
                           button_with_text(d, i18n::get(u"common.save"_s))->click();
                       },
                       [](QDialog* d) { d->accept(); }});
    menu_entry(menu.get(), {u"Edit tags"_s})->trigger();

    QList<qint64> now;
    for (const Record& tag : f.store.db().get_entity_tags(entity_kind_from_text(entity), owner))
        now.append(tag.value(record::ID).toLongLong());
    // A refusal changes nothing: the tag assigned earlier is still the only one, and no
    // announcement goes out that would make other views reload.
    if (ticks > 20) {
        QVERIFY(queue.done());
        QCOMPARE(queue.shown.value(1).title, u"Edit tags"_s);
        QCOMPARE(queue.shown.value(1).text, u"An item can have at most 20 tags."_s);
        QCOMPARE(now, QList<qint64>{all[0]});
        QCOMPARE(announced.size(), 0);
    } else {
        // With two ticks this means t00, which was there before, and t01.
        QCOMPARE(now, all.mid(0, ticks));
        // One signal for the whole change, not one for each tag added.
        QCOMPARE(announced.size(), 1);
        // The signal carries the kind and the list of owners. An id alone would not do, since a
        // history item and a favorite can have the same number.
        QCOMPARE(announced[0].at(0).value<EntityKind>(), entity_kind_from_text(entity));
        QCOMPARE(announced[0].at(1).value<QList<qint64>>(), QList<qint64>{owner});
    }
}

// In German with the text hooks on: texts that are the user's own read as typed, even when
// they equal an English literal the German table translates ("Personal").
void TestItemCards::userWordsShownAsTyped() {
    i18n::init(paths::locale_dir(), u"de"_s);
    qt_i18n::install();
    // Runs on every way out, also when a failed check returns early, so the tests that follow
    // still find English labels.
    const auto restore = qScopeGuard([] { i18n::init(paths::locale_dir(), u"en"_s); });
    for (const QString& text : {u"Cancel"_s, u"Personal"_s, u"<b>x</b>"_s, u"<img src=\"y.png\">"_s}) {
        // A new store for each text, so the categories and items of one round cannot satisfy the
        // checks of the next.
        CardFixture f;
        Record item = f.history({.text = text});
        Record other = f.history({.text = u"other"_s});
        // The same string is used in each place where a user can type: the item's text, a category
        // and, below, a favorite's title.
        f.store.db().add_favorite(other, text);
        f.store.db().add_favorite(other, u"R&D"_s);
        Record favorite = f.favorite_of(item);
        QVERIFY(f.store.db().update_favorite_title(favorite.value(record::ID).toLongLong(), text));
        // Read again so that the record holds the title just stored, which the card and its prompt
        // are given.
        favorite = *f.store.db().get_favorite(favorite.value(record::ID).toLongLong());

        const auto history = f.history_actions(item);
        const std::unique_ptr<QMenu> menu = history->build_context_menu();
        // The label is translated in the same way as the menu does it, so the entry is found in
        // German.
        QAction* favorites = menu_entry(menu.get(), {i18n::literal(u"Add to Favorites"_s)});
        QVERIFY(favorites && favorites->menu());
        const QStringList entries = menu_layout(favorites->menu());
        // "Personal" is the exception: as a category it equals the built-in one, which is the
        // program's own word and is shown in German. The other three texts must appear unchanged,
        // including the markup.
        QVERIFY2(text == u"Personal"_s ? entries.contains(u"Persönlich"_s) : entries.contains(text),
                 qPrintable(entries.join(u" | "_s)));
        // In menu texts a single & marks the shortcut letter and is not shown, so a category name
        // has to be escaped to keep its own.
        QVERIFY(entries.contains(u"R&D"_s));

        QString in_editor;
        DialogQueue editor({[&](QDialog* d) {
            in_editor = d->findChild<QPlainTextEdit*>()->toPlainText();
            // Cancelled, because the test only looks at what is shown, and the item must stay as
            // it is for the steps that follow.
            d->reject();
        }});
        menu_entry(menu.get(), {u"Text bearbeiten"_s})->trigger();
        QVERIFY(editor.done());
        // Markup must arrive as characters. An editor that read it as rich text would give back
        // "x" for the third text and nothing legible for the fourth.
        QCOMPARE(in_editor, text);

        const auto card = f.favorite_actions(favorite);
        const std::unique_ptr<QMenu> favorite_menu = card->build_context_menu();
        QString in_prompt;
        DialogQueue prompt({[&](QDialog* d) {
            in_prompt = d->findChild<QLineEdit*>()->text();
            d->reject();
        }});
        menu_entry(favorite_menu.get(), {u"Titel umbenennen"_s})->trigger();
        QVERIFY(prompt.done());
        // The title in the prompt is the user's too, so "Cancel" must not turn into the German
        // word the program uses on its own buttons.
        QCOMPARE(in_prompt, text);
    }
}

}  // namespace test_item_cards

QUARLO_TEST_MAIN(test_item_cards::TestItemCards)
#include "test_item_cards.moc"
