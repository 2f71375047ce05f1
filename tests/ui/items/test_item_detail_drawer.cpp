// The detail drawer against a real temporary database: what it shows of each kind of record,
// clipboard text kept as plain text, and the tag button's edit of history items and favorites.

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QtTest>
#include <ctime>

#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "support/dialog_queue.h"
#include "support/png_bytes.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/long_text_view.h"
#include "ui/items/tag_events.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_detail_drawer {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = QList<qint64>;

// The result is null when the block is absent, which callers use as the sign that it is not shown.
// Only a QLabel matches, so a widget of another class under the same object name is not found.
QLabel* part(const ItemDetailDrawer& drawer, const QString& name) {
    return drawer.findChild<QLabel*>(name);
}

// The metadata box as "key=value" lines, in the order shown.
QStringList metadata(const ItemDetailDrawer& drawer) {
    // Keys and values are collected separately and paired by position, so this relies on the
    // drawer adding both labels of a row in the same order.
    QStringList rows;
    const QList<QLabel*> keys = drawer.findChildren<QLabel*>(u"detailMetaKey"_s);
    const QList<QLabel*> values = drawer.findChildren<QLabel*>(u"detailMetaValue"_s);
    // A surplus label on either side gives one row that matches no expectation, instead of an
    // index past the end of the shorter list.
    if (keys.size() != values.size())
        return {u"unpaired"_s};
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append(keys[i]->text() + u'=' + values[i]->text());
    return rows;
}

// The picture fits within 300 x 220 px, and within the drawer when that leaves less room.
bool preview_fits(const QLabel* preview, const QSize& source) {
    // The size is taken in logical pixels, so a screen with a scale factor above 1 gives the same
    // numbers as an ordinary one.
    const QSize shown = preview->pixmap().deviceIndependentSize().toSize();
    // The 14 px taken off here are the same 14 that the box's minimum height adds to 220. With
    // room for 300, a 600 x 300 source becomes 300 x 150, while 4000 x 3000 is bound by the height
    // and becomes 293 x 220.
    const int room = std::min(300, preview->width() - 14);
    const QSize expected = source.scaled(room, 220, Qt::KeepAspectRatio);
    // One pixel either way is allowed for rounding of the scaled side.
    const bool fits = std::abs(shown.width() - expected.width()) <= 1 &&
                      std::abs(shown.height() - expected.height()) <= 1;
    if (!fits)
        qWarning() << "preview" << shown << "expected" << expected;
    return fits;
}

QString tags_label(const ItemDetailDrawer& drawer) {
    return drawer.findChild<QPushButton*>(u"detailTags"_s)->text();
}

// Builds the label expected once a record is shown, zero included. Before the first record the
// button has the bare text without a count.
QString tags_text(int count) {
    return i18n::get(u"tags.edit_item"_s) + u"  ("_s + QString::number(count) + u')';
}

// Works through the picker as a user would: the first count boxes are ticked and the others
// unticked, so earlier choices are replaced and a count of 0 clears them. Which tags that means
// depends on the order of the boxes in the picker.
void tick_first(QDialog* picker, int count) {
    int seen = 0;
    for (QCheckBox* box : picker->findChildren<QCheckBox*>())
        box->setChecked(seen++ < count);
    for (QPushButton* button : picker->findChildren<QPushButton*>()) {
        // The button is recognised by its translated text, so the picker must have been built in
        // the language loaded now.
        if (button->text() == i18n::get(u"common.save"_s)) {
            button->click();
            return;
        }
    }
}

// The order of the tags is kept, so comparisons with the result check order as well as membership.
Ids ids_of(const QList<Record>& tags) {
    Ids ids;
    for (const Record& tag : tags)
        ids.append(tag.value(record::ID).toLongLong());
    return ids;
}

}  // namespace

// Every test function, and every data row of one, builds its own database and drawer, so records
// and tags do not leak between them. The language, the time zone and the clipboard belong to the
// whole process and are shared.
class TestItemDetailDrawer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Local time is 5 h 30 min ahead of UTC, so a shown time proves its conversion.
        qputenv("TZ", "XST-05:30");
        // In a TZ value the sign counts westward, so the minus sign means east of UTC. The C
        // library reads the variable again only on this call.
        tzset();
        // English is loaded before the first test because many expectations are literal English,
        // such as "Size=" or the message about 20 tags.
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    void builtHidden();
    void render_data();
    void render();
    void previewDecodesOffTheInterfaceThread();
    void longTextShownWhole_data();
    void longTextShownWhole();
    void linksAndColoursOfTheShownPart();
    void clipboardTextStaysPlain_data();
    void clipboardTextStaysPlain();
    void tagEdit_data();
    void tagEdit();
    void favoriteReadsItsOwnTags();
};

void TestItemDetailDrawer::builtHidden() {
    StoreFixture f;
    f.db().init_db();
    // The parent is declared before its children, so they are destroyed first and detach
    // themselves. In the opposite order the parent would try to delete objects that live on the
    // stack.
    QWidget panel;
    QWidget sibling(&panel);
    ItemDetailDrawer drawer(f.db(), &panel);
    QCOMPARE(drawer.objectName(), u"itemDetail"_s);
    QCOMPARE(drawer.width(), 340);
    QVERIFY(drawer.isHidden());
    QCOMPARE(tags_label(drawer), i18n::get(u"tags.edit_item"_s));
    // Nothing shown yet: the tag button does nothing.
    drawer.findChild<QPushButton*>(u"detailTags"_s)->click();

    // Created after the drawer, this sibling starts out stacked above it, so the drawer can end up
    // on top only by being raised.
    QWidget later(&panel);
    // A child counts as visible only while its parent is, so the panel must be shown before the
    // drawer's visibility is checked.
    panel.show();
    drawer.show_item({{record::ID, 1}, {record::CONTENT_TYPE, u"text"_s}});
    QVERIFY(drawer.isVisible());
    QCOMPARE(panel.children().last(),
             static_cast<QObject*>(&drawer));  // raised above the later sibling
    drawer.findChild<QPushButton*>(u"detailClose"_s)->click();
    QVERIFY(drawer.isHidden());
}

// In these rows a null string stands for a block that must not exist at all, which differs from a
// block with unexpected text. The rows lean on the defaults of the two lambdas below and name only
// what departs from them.
void TestItemDetailDrawer::render_data() {
    QTest::addColumn<Record>("item");
    QTest::addColumn<QString>("content");  // null: no content block
    QTest::addColumn<QStringList>("meta");
    QTest::addColumn<QString>("links");   // null: no links block
    QTest::addColumn<QString>("colors");  // null: no colours block
    QTest::addColumn<QSize>("preview");   // the picture's size; invalid: no preview

    const QByteArray wide_png = pngOf(QSize(600, 300), Qt::red);
    const QString when = u"2024-03-01T10:00:00Z"_s;
    // 10:00 UTC plus 5 h 30 min is 15:30. The two invisible characters are a left-to-right isolate
    // and its end, which keep the date in order inside right-to-left text.
    const QString shown_when = u"\u20663/1/24 3:30 PM\u2069"_s;
    // Unless a row says otherwise, the record has no blob, the common creation time, size 0 and
    // the source "Editor".
    auto row = [](const QString& type, const QString& text, const QVariant& blob = {},
                  const QVariant& created = u"2024-03-01T10:00:00Z"_s, const QVariant& size = 0,
                  const QVariant& source = u"Editor"_s) {
        return Record{{record::ID, 1},
                      {record::CONTENT_TYPE, type},
                      {record::CONTENT_TEXT, text},
                      {record::CONTENT_BLOB, blob},
                      {record::SOURCE_APP, source},
                      {record::CREATED_AT, created},
                      {record::SIZE_BYTES, size}};
    };
    // The order of the lines matters, since the whole list is compared at once. File rows append
    // their Snapshot line after these four.
    auto meta = [&](const QString& type, const QString& size, const QString& created,
                    const QString& source = u"Editor"_s) {
        return QStringList{u"Type="_s + type, u"Source="_s + source, u"Created="_s + created,
                           u"Size="_s + size};
    };

    const QString text =
        u"See https://example.com/a and www.example.org, colours #FF5C7A and "
        "rgba(0, 128, 255, 0.5)."_s;
    // Sizes go by 1024: 1536 / 1024 is 1.5 KB.
    QTest::newRow("text with links and colours")
        << row(u"text"_s, text, {}, when, 1536) << text << meta(u"Text"_s, u"1.5 KB"_s, shown_when)
        << u"https://example.com/a\nhttps://www.example.org"_s << u"#ff5c7aff, #0080ff80"_s
        << QSize();
    // 512 is below 1024 and stays in bytes. The address appears twice, as the content and in the
    // links block.
    QTest::newRow("link") << row(u"link"_s, u"https://example.com/"_s, {}, when, 512)
                          << u"https://example.com/"_s << meta(u"Link"_s, u"512 B"_s, shown_when)
                          << u"https://example.com/"_s << QString() << QSize();
    // 1073741824 is 1024 x 1024 x 1024, hence 1.0 GB. An image without text gets no content block,
    // unlike a text record without text further down.
    QTest::newRow("image without text")
        << row(u"image"_s, QString(), wide_png, when, 1073741824) << QString()
        << meta(u"Image"_s, u"1.0 GB"_s, shown_when) << QString() << QString() << QSize(600, 300);
    QTest::newRow("image with text")
        << row(u"image"_s, u"A chart"_s, wide_png) << u"A chart"_s
        << meta(u"Image"_s, u"0 B"_s, shown_when) << QString() << QString() << QSize(600, 300);
    // The record still renders with its metadata; only the preview is missing.
    QTest::newRow("image bytes that do not decode")
        << row(u"image"_s, QString(), QByteArray("not an image")) << QString()
        << meta(u"Image"_s, u"0 B"_s, shown_when) << QString() << QString() << QSize();
    // The Snapshot line depends on whether the record has a blob: with stored bytes it reads Yes,
    // and in the next row, without them, No.
    QTest::newRow("file with snapshot")
        << row(u"filepath"_s, u"/home/u/a.txt"_s, QByteArray("PK\x03\x04")) << u"/home/u/a.txt"_s
        << meta(u"File"_s, u"0 B"_s, shown_when) + QStringList{u"Snapshot=Yes"_s} << QString()
        << QString() << QSize();
    QTest::newRow("file by path") << row(u"filepath"_s, u"/home/u/a.txt"_s) << u"/home/u/a.txt"_s
                                  << meta(u"File"_s, u"0 B"_s, shown_when) +
                                         QStringList{u"Snapshot=No"_s}
                                  << QString() << QString() << QSize();
    // A text record without text still gets a content label, filled with a placeholder.
    QTest::newRow("empty text") << row(u"text"_s, QString()) << u"Binary content"_s
                                << meta(u"Text"_s, u"0 B"_s, shown_when) << QString() << QString()
                                << QSize();
    // Three fallbacks in one row: an unknown type reads as Text, an empty source as "-", and a
    // size that is no value at all as 0 B.
    QTest::newRow("other type counts as text, no source")
        << row(u"rtf"_s, u"x"_s, {}, when, {}, QString()) << u"x"_s
        << meta(u"Text"_s, u"0 B"_s, shown_when, u"-"_s) << QString() << QString() << QSize();
    // 10:00 at two hours ahead of UTC is 08:00 UTC, which is 13:30 local time.
    QTest::newRow("time with an offset")
        << row(u"text"_s, u"x"_s, {}, u"2024-03-01T10:00:00+02:00"_s) << u"x"_s
        << meta(u"Text"_s, u"0 B"_s, u"\u20663/1/24 1:30 PM\u2069"_s) << QString() << QString() << QSize();
    QTest::newRow("time without a zone is UTC")
        << row(u"text"_s, u"x"_s, {}, u"2024-03-01 10:00:00"_s) << u"x"_s
        << meta(u"Text"_s, u"0 B"_s, shown_when) << QString() << QString() << QSize();
    // A time that cannot be parsed is passed through without the isolate characters that surround
    // a formatted one.
    QTest::newRow("unreadable time as stored")
        << row(u"text"_s, u"x"_s, {}, u"yesterday"_s) << u"x"_s
        << meta(u"Text"_s, u"0 B"_s, u"yesterday"_s) << QString() << QString() << QSize();
    QTest::newRow("no time") << row(u"text"_s, u"x"_s, {}, QString()) << u"x"_s
                             << meta(u"Text"_s, u"0 B"_s, u"-"_s) << QString() << QString()
                             << QSize();
}

void TestItemDetailDrawer::render() {
    QFETCH(Record, item);
    QFETCH(QString, content);
    QFETCH(QStringList, meta);
    QFETCH(QString, links);
    QFETCH(QString, colors);
    QFETCH(QSize, preview);
    StoreFixture f;
    f.db().init_db();
    ItemDetailDrawer drawer(f.db());
    // The record is not in the database; the drawer renders the fields it is handed.
    drawer.show_item(item);

    QLabel* shown = part(drawer, u"detailContent"_s);
    QCOMPARE(shown != nullptr, !content.isNull());
    if (shown) {
        QCOMPARE(shown->text(), content);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QVERIFY(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    QCOMPARE(metadata(drawer), meta);
    QCOMPARE(part(drawer, u"detailLinks"_s) != nullptr, !links.isNull());
    if (!links.isNull()) {
        QCOMPARE(part(drawer, u"detailLinksTitle"_s)->text(), u"Link:"_s);
        QCOMPARE(part(drawer, u"detailLinks"_s)->text(), links);
    }
    QCOMPARE(part(drawer, u"detailColors"_s) != nullptr, !colors.isNull());
    if (!colors.isNull()) {
        QCOMPARE(part(drawer, u"detailColorsTitle"_s)->text(), u"Color:"_s);
        QCOMPARE(part(drawer, u"detailColors"_s)->text(), colors);
    }
    // The database is empty, so looking up tags for id 1 finds none and the label shows a zero
    // count.
    QCOMPARE(tags_label(drawer), tags_text(0));

    if (preview.isValid()) {
        // The picture arrives through the event loop, which this macro keeps running while it
        // waits. A plain check would run before the decode had delivered.
        QTRY_VERIFY(!part(drawer, u"detailPreview"_s)->pixmap().isNull());
        QVERIFY(preview_fits(part(drawer, u"detailPreview"_s), preview));
    } else {
        // Give a decode the time to come back: none may show.
        QTest::qWait(100);
        // Either outcome is fine: a record that is no image has no preview label, and one whose
        // bytes fail to decode has it hidden.
        QVERIFY(!part(drawer, u"detailPreview"_s) || part(drawer, u"detailPreview"_s)->isHidden());
    }
    // Nothing widens the body beyond the drawer, where it would be cut off.
    QVERIFY(drawer.findChild<QWidget*>(u"detailBody"_s)->width() <=
            drawer.findChild<QScrollArea*>(u"detailScroll"_s)->viewport()->width());
}

void TestItemDetailDrawer::previewDecodesOffTheInterfaceThread() {
    StoreFixture f;
    f.db().init_db();
    ItemDetailDrawer drawer(f.db());
    const QByteArray big = pngOf(QSize(4000, 3000), Qt::blue);
    const Record image{
        {record::ID, 1}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, big}};
    drawer.show_item(image);
    // The box already has its final height, its picture still to come from the decode.
    QLabel* preview = part(drawer, u"detailPreview"_s);
    // No events have run since show_item, so an empty pixmap here shows that the call returned
    // without waiting for the decode.
    QVERIFY(preview && preview->pixmap().isNull());
    QCOMPARE(preview->minimumHeight(), 220 + 14);
    QTRY_VERIFY(!preview->pixmap().isNull());
    QVERIFY(preview_fits(preview, QSize(4000, 3000)));

    // The same picture shown again keeps its preview at once.
    drawer.show_item(image);
    // The label is looked up again because a render may replace it. No events run between the call
    // and this check, so the picture cannot have come from a newly delivered decode.
    QVERIFY(!part(drawer, u"detailPreview"_s)->pixmap().isNull());

    // A decode still running when another record is shown never reaches it.
    const Record other{{record::ID, 2},
                       {record::CONTENT_TYPE, u"image"_s},
                       {record::CONTENT_BLOB, pngOf(QSize(3000, 3000), Qt::green)}};
    // Followed directly by the next call, with no events in between, so the result for this record
    // can only arrive once the text item is showing.
    drawer.show_item(other);
    // A stored row is used here, unlike the records above, so that the tag edit below works on an
    // item that exists.
    drawer.show_item(*f.db().get_item(insert_row(f, {.text = u"x"_s})));
    QTest::qWait(300);
    QVERIFY(!part(drawer, u"detailPreview"_s));
    // Nor does it come back when the text item renders again after a tag edit.
    DialogQueue save({[](QDialog* picker) { tick_first(picker, 0); }});
    // The picker's handler was queued beforehand because the click does not return until the
    // picker has been answered.
    drawer.findChild<QPushButton*>(u"detailTags"_s)->click();
    QVERIFY(save.done());
    QVERIFY(!part(drawer, u"detailPreview"_s));
}

// The limits show that blocks follow the amount of text and not its line breaks. The single long
// line has 7 << 20 characters of two units, 14680064 units in all, and may use 14736 blocks, close
// to 1000 units each.
void TestItemDetailDrawer::longTextShownWhole_data() {
    QTest::addColumn<QString>("text");
    // Blocks of the view at most, for a text that the view lays out.
    QTest::addColumn<int>("blocks");
    QString lines;
    // Each line contains the length reached so far, so no two lines are alike and a misplaced
    // piece would show up in the comparison.
    while (lines.size() < 1024 * 1024)
        lines += u"line of a long log %1\r\n"_s.arg(lines.size());
    // The longest of these lines has 19 characters with its line feed. A block that ends at a line
    // boundary is therefore short of full by less than the 30 characters that the limit below
    // allows.
    QString log;
    for (int i = 0; i < 200000; ++i)
        log += u"worker %1 done\n"_s.arg(i);
    // At exactly the limit the text still goes into a label and the test returns early, so the
    // block count of this row is not used.
    QTest::newRow("at the limit") << QString(ItemDetailDrawer::CONTENT_CHAR_LIMIT, u'x') << 0;
    QTest::newRow("one more") << QString(ItemDetailDrawer::CONTENT_CHAR_LIMIT + 1, u'x') << 21;
    QTest::newRow("a megabyte of lines ending in CR LF") << lines << int(lines.count(u'\n')) + 1;
    // Short lines share blocks.
    QTest::newRow("a log of 200 000 lines") << log << int(log.size() / (LongTextView::PIECE - 30)) + 1;
    // Characters of two UTF-16 units fall on every boundary of the view's blocks.
    QTest::newRow("one line of 15 MB") << u"\U0001F600"_s.repeated(7 << 20) + u"\r\rend"_s << (14 << 10) + 400;
    // 40000 repeats of six characters plus three give 240003. The ending puts a paragraph
    // separator between two line feeds; Qt's text documents use that character for their own block
    // breaks, so a copy must tell the two apart.
    QTest::newRow("right to left") << u"\u0645\u0631\u062D\u0628\u0627 "_s.repeated(40000) + u"\n\u2029\n"_s
                                   << 250;
}

// A label holds a text up to the limit; a longer one is shown whole in a view that lays out
// only what is on screen, each of its blocks bounded however long a line, and a copy of a
// selection there holds exactly the characters selected.
void TestItemDetailDrawer::longTextShownWhole() {
    QFETCH(QString, text);
    QFETCH(int, blocks);
    StoreFixture f;
    f.db().init_db();
    ItemDetailDrawer drawer(f.db());
    // The drawer is not shown in this test, so it gets a definite size for the view to lay out and
    // scroll in.
    drawer.resize(ItemDetailDrawer::DRAWER_WIDTH, 600);
    drawer.show_item({{record::ID, 1}, {record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}});
    QVERIFY(!drawer.findChild<QLabel*>(u"detailContentCut"_s));
    if (text.size() <= ItemDetailDrawer::CONTENT_CHAR_LIMIT) {
        QCOMPARE(part(drawer, u"detailContent"_s)->text(), text);
        return;
    }
    // The view has the same object name as the label used for short texts, so the class asked for
    // decides which of the two is found.
    auto* view = drawer.findChild<LongTextView*>(u"detailContent"_s);
    QVERIFY(view);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->source_text(), text);
    // A block's length includes its separator, which takes up part of the 2 allowed over PIECE.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() <= LongTextView::PIECE + 2);
    QVERIFY2(view->document()->blockCount() <= blocks, qPrintable(QString::number(view->document()->blockCount())));
    // A text document counts a final separator that is not part of the text, so the last cursor
    // position is one less than the count.
    const int end = view->document()->characterCount() - 1;
    QCOMPARE(view->source_between(0, end), text);
    QTextCursor cursor(view->document());
    cursor.setPosition(end / 3);
    // The selection runs from a third of the way to just before the end, so its edges fall inside
    // the text and it covers about two thirds of it.
    cursor.setPosition(end - 5, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QClipboard* clipboard = QGuiApplication::clipboard();
    view->copy();
    const QString copied = clipboard->text();
    // The exact source range is not computed, since positions in the view need not equal positions
    // in the text, for example where a line ends in CR LF.
    QVERIFY(text.contains(copied));
    // Without a minimum length an empty copy would pass the check above, because every string
    // contains the empty one.
    QVERIFY(copied.size() >= text.size() / 2);
    view->selectAll();
    view->copy();
    QCOMPARE(clipboard->text(), text);
    view->moveCursor(QTextCursor::End);
    // Reaching the maximum shows that the scroll range agrees with the true end, although most of
    // the text has not been laid out.
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // Hidden, the drawer holds none of it any more.
    drawer.hide();
    // No events run after the hide, so the view must be gone at once and not merely scheduled for
    // deletion.
    QVERIFY(!drawer.findChild<LongTextView*>());
}

// Links and colour codes are looked for in the part of a long text that is shown: a scan of
// the whole of a text of megabytes held the interface for half a second.
void TestItemDetailDrawer::linksAndColoursOfTheShownPart() {
    const int limit = ItemDetailDrawer::CONTENT_CHAR_LIMIT;
    QString text = u"see https://shown.example/a and #ff0000 "_s;
    // The filler brings the text to 5 characters past the limit, so the second address and colour
    // lie wholly beyond it while the first pair lies near the start.
    text += u"x"_s.repeated(limit - text.size() + 5) + u" https://beyond.example/b #00ff00 "_s;
    text += u"y"_s.repeated(15 << 20);
    StoreFixture f;
    f.db().init_db();
    ItemDetailDrawer drawer(f.db());
    drawer.show_item({{record::ID, 1}, {record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}});
    // Exact equality also proves that nothing from beyond the limit was added to the list.
    QCOMPARE(part(drawer, u"detailLinks"_s)->text(), u"https://shown.example/a"_s);
    QCOMPARE(part(drawer, u"detailColors"_s)->text(), u"#ff0000ff"_s);
}

void TestItemDetailDrawer::clipboardTextStaysPlain_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("bold markup") << u"<b>x</b>"_s;
    QTest::newRow("image markup") << u"<img src=\"file:///etc/hosts\">"_s;
    QTest::newRow("an English word the hooks know") << u"Personal"_s;
}

// Whatever the text looks like, the drawer shows it as it was copied, also in German with the
// widget text hooks on.
void TestItemDetailDrawer::clipboardTextStaysPlain() {
    QFETCH(QString, text);
    i18n::init(paths::locale_dir(), u"de"_s);
    qt_i18n::install();
    // Proves that the hooks are active and would translate this word. Otherwise the unchanged
    // label below could simply mean that they were off.
    QCOMPARE(qt_i18n::hooked_text(u"Personal"_s), u"Persönlich"_s);
    StoreFixture f;
    f.db().init_db();
    ItemDetailDrawer drawer(f.db());
    // The same text serves as content and as source, so both kinds of label are put to the test.
    drawer.show_item({{record::ID, 1},
                      {record::CONTENT_TYPE, u"text"_s},
                      {record::CONTENT_TEXT, text},
                      {record::SOURCE_APP, text}});
    for (const QString& name : {u"detailContent"_s, u"detailMetaValue"_s}) {
        QLabel* label = part(drawer, name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(part(drawer, u"detailContent"_s)->text(), text);
    // Row 1 is the source. Its key is translated while its value stays exactly as stored.
    QCOMPARE(metadata(drawer).at(1), i18n::get(u"details.source"_s) + u'=' + text);
    // The language is shared by the process, and later tests compare with English wording.
    i18n::init(paths::locale_dir(), u"en"_s);
}

// Count is what must be stored afterwards. Each item starts with one tag, so a refused or
// cancelled edit leaves 1.
void TestItemDetailDrawer::tagEdit_data() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<int>("ticks");  // -1 cancels the picker
    QTest::addColumn<int>("count");
    QTest::newRow("history, three") << u"history"_s << 3 << 3;
    QTest::newRow("favorite, twenty") << u"favorite"_s << 20 << 20;
    QTest::newRow("twenty-one refused") << u"history"_s << 21 << 1;
    QTest::newRow("cancelled") << u"history"_s << -1 << 1;
}

void TestItemDetailDrawer::tagEdit() {
    QFETCH(QString, entity);
    QFETCH(int, ticks);
    QFETCH(int, count);
    StoreFixture f;
    f.db().init_db();
    const qint64 id = entity == u"history"_s
                          ? insert_row(f, {.text = u"note"_s})
                          : *f.db().add_favorite({{record::CONTENT_TYPE, u"text"_s},
                                                  {record::CONTENT_TEXT, u"note"_s}});
    Ids all;
    // One tag more than an item may have. The numbers are padded to two digits, t00 to t20, so
    // sorting by name gives the same order as creation and the first boxes match the start of this
    // list.
    for (int i = 0; i < 21; ++i)
        all.append(f.db().create_tag(u"t%1"_s.arg(i, 2, 10, QChar(u'0'))));
    f.db().set_entity_tags(entity_kind_from_text(entity), id, {all[0]});
    // The stored row is text, but the drawer is handed an image under the same id. It takes the
    // picture from the record and the tags from the database, so one test covers both.
    const Record item{{record::ID, id},
                      {record::CONTENT_TYPE, u"image"_s},
                      {record::CONTENT_BLOB, pngOf(QSize(40, 20), Qt::red)}};
    ItemDetailDrawer drawer(f.db());
    drawer.show_item(item, entity_kind_from_text(entity));
    QCOMPARE(tags_label(drawer), tags_text(1));
    // The decode has to finish before the edit, because the last check expects the picture to be
    // there without waiting.
    QTRY_VERIFY(!part(drawer, u"detailPreview"_s)->pixmap().isNull());
    // The spy starts after the setup has assigned its tag, so only a change made through the
    // drawer is counted.
    QSignalSpy announced(&tag_events(), &TagEvents::assignments_changed);

    // The handlers answer dialogs in the order they open. The second is for the message that
    // follows a refused choice and is not reached in the other rows.
    DialogQueue hands({[&](QDialog* picker) {
                           if (ticks < 0)
                               picker->reject();
                           else
                               tick_first(picker, ticks);
                       },
                       [](QDialog* message) { message->accept(); }});
    drawer.findChild<QPushButton*>(u"detailTags"_s)->click();

    QCOMPARE(tags_label(drawer), tags_text(count));
    QCOMPARE(ids_of(f.db().get_entity_tags(entity_kind_from_text(entity), id)), all.mid(0, count));
    // Twenty is still accepted; a cancelled picker and twenty-one ticks must leave the database
    // unchanged and announce nothing.
    const bool stored = ticks > 0 && ticks <= 20;
    QCOMPARE(announced.size(), stored ? 1 : 0);
    if (stored) {
        QCOMPARE(announced.first().at(0).value<EntityKind>(), entity_kind_from_text(entity));
        QCOMPARE(announced.first().at(1).value<Ids>(), Ids{id});
    }
    // A refusal opens two dialogs, the picker and then the message; the other rows open the picker
    // alone.
    if (ticks > 20) {
        QCOMPARE(hands.shown.size(), 2);
        QCOMPARE(hands.shown.at(1).title, i18n::get(u"tags.edit_item"_s));
        QCOMPARE(hands.shown.at(1).text, u"An item can have at most 20 tags."_s);
    } else {
        QCOMPARE(hands.shown.size(), 1);
    }
    // The re-render keeps the record's preview without decoding it again.
    QVERIFY(!part(drawer, u"detailPreview"_s)->pixmap().isNull());
}

// A favorite shown with the entity "favorite" counts and edits its own tags, never those of
// the history item it came from.
void TestItemDetailDrawer::favoriteReadsItsOwnTags() {
    StoreFixture f;
    f.db().init_db();
    const qint64 item_id = insert_row(f, {.text = u"shared text"_s});
    const Record item = *f.db().get_item(item_id);
    const qint64 favorite_id = *f.db().add_favorite(item);
    const qint64 a = f.db().create_tag(u"A"_s);
    const qint64 b = f.db().create_tag(u"B"_s);
    const qint64 c = f.db().create_tag(u"C"_s);
    // The two sets share no tag and differ in size, one against two, so the count on the button
    // tells whose tags were read.
    f.db().set_entity_tags(EntityKind::History, item_id, {a});
    f.db().set_entity_tags(EntityKind::Favorite, favorite_id, {b, c});
    ItemDetailDrawer drawer(f.db());

    drawer.show_item(*f.db().get_favorite(favorite_id), EntityKind::Favorite);
    QCOMPARE(tags_label(drawer), tags_text(2));
    bool opened_on_own_tags = false;
    DialogQueue hands({[&](QDialog* picker) {
        // The boxes are inspected before tick_first overwrites them. B belongs to the favorite
        // alone, so finding it ticked shows that the picker opened with the favorite's tags.
        for (QCheckBox* box : picker->findChildren<QCheckBox*>())
            opened_on_own_tags = opened_on_own_tags || (box->text() == u"B"_s && box->isChecked());
        tick_first(picker, 3);
    }});
    drawer.findChild<QPushButton*>(u"detailTags"_s)->click();
    QVERIFY(opened_on_own_tags);
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(ids_of(f.db().get_entity_tags(EntityKind::Favorite, favorite_id)), (Ids{a, b, c}));
    QCOMPARE(ids_of(f.db().get_entity_tags(EntityKind::History, item_id)), Ids{a});
    QCOMPARE(tags_label(drawer), tags_text(3));

    // Without an entity argument the record is treated as a history item, so its single tag is
    // counted even after the favorite was edited.
    drawer.show_item(item);
    QCOMPARE(tags_label(drawer), tags_text(1));
}

}  // namespace test_item_detail_drawer

// The test class is declared in this source file and not in a header, so its generated meta-object
// code has to be included after it.
QUARLO_TEST_MAIN(test_item_detail_drawer::TestItemDetailDrawer)
#include "test_item_detail_drawer.moc"
