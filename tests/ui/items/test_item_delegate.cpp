// Painting of item rows and tiles: heights at each density, zones and their mirroring, the
// title and source texts, tag badges that fit, the highlighted search, card states, the
// bulk-selection box, and thumbnails that replace the placeholder once decoded. Rows are
// painted into images and looked at pixel by pixel where the place of a zone matters.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "ui/items/item_delegate.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/kit/palette.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_delegate {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fills the canvas under each row that render() paints, so whatever the delegate leaves unpainted
// keeps a known colour.
const QColor LIST_BG(u"#0F1117"_s);

// Builds a history-like row with fixed defaults. Two of them are relied on elsewhere: id 7 is part
// of each thumbnail key looked up below, and the 09:00 UTC creation time lies two hours before the
// test clock, which gives "2 h ago" in the expected source lines.
Record row_of(const QString& type, const QString& text, const Record& extra = {}) {
    Record row{{record::ID, 7}, {record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text},
               {record::SOURCE_APP, u"Editor"_s}, {record::CREATED_AT, u"2024-05-01T09:00:00Z"_s}};
    // Inserting under an existing key replaces its value, so extra can override a default as well
    // as add a field. The bad-time case relies on this to put a null source app and an unparsable
    // time in place of the usual ones.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The names count up from tag1 so that a test can tell which badges were kept and in what order.
// The ids start at 1 as well, and all tags share one colour.
QVariantList tags_of(int count) {
    QVariantList tags;
    for (int i = 1; i <= count; ++i)
        tags.append(Record{{record::ID, i}, {record::NAME, u"tag%1"_s.arg(i)}, {record::COLOR, u"#35C98D"_s}});
    return tags;
}

// Tells whether at least one pixel of the area satisfies the predicate. QRect's bottom() and
// right() are the last row and column inside the rectangle, hence the inclusive loops. An empty
// area gives false, and the area has to lie inside the image for pixelColor() to be valid.
bool has_colour(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& wanted) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (wanted(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// Compares channel by channel, so each of red, green and blue may differ by up to slack at the
// same time. Alpha is not looked at.
bool near(const QColor& a, const QColor& b, int slack = 24) {
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
           std::abs(a.blue() - b.blue()) <= slack;
}

// Drains until `key` has been delivered (the drain hands each key out once).
bool delivered(ThumbnailCache& cache, const ThumbnailKey& key) {
    QSet<ThumbnailKey> keys;
    // Gives up after 500 waits of 10 ms, about five seconds, so a decode that does not arrive
    // fails the calling check instead of hanging the run. qWait() keeps the event loop running
    // meanwhile. Keys are gathered across rounds because one drain may bring other keys first.
    for (int i = 0; i < 500 && !keys.contains(key); ++i) {
        keys += cache.drain_thumbnail_result_keys();
        if (!keys.contains(key))
            QTest::qWait(10);
    }
    return keys.contains(key);
}

// Gold of a highlighted match: strong red and green, little blue.
bool goldish(const QColor& c) {
    return c.red() > 180 && c.green() > 140 && c.blue() < 120;
}

}  // namespace

// Each test takes its delegate from delegate_for(), paints a row with render() or measures it with
// size_hint(), then compares pixels or sizes. The four members are rebuilt by init() ahead of each
// data row, so settings and decoded thumbnails do not carry over. The delegates work on the shared
// settings and cache, and are locals of the tests so that they are gone before the next rebuild.
class TestItemDelegate : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
    // Stands still at the time given in init(), which keeps the age in the source line the same on
    // every run.
    std::unique_ptr<ManualClock> clock_;

    // An entity names the kind of all rows in the list. Passing an empty optional makes a delegate
    // for a mixed list, where the row itself has to say what it is.
    std::unique_ptr<ItemDelegate> delegate_for(std::optional<EntityKind> entity = EntityKind::History) {
        auto delegate = std::make_unique<ItemDelegate>(*thumbnails_, *settings_, entity);
        delegate->set_clock(*clock_);
        return delegate;
    }

    // Paints one row the way a view would and returns the pixels. The row's rectangle starts at
    // (0, 0) and fills the image, so image coordinates equal row coordinates: a 420 x 64 row
    // without a heading has its card at (4, 2), 412 x 60. The model lives for one call, so
    // anything that lasts between two renders is held by the delegate or the thumbnail cache.
    QImage render(const ItemDelegate& delegate, const Record& row, const QSize& size,
                  QStyle::State state = QStyle::State_Enabled, Qt::LayoutDirection direction = Qt::LeftToRight) {
        ItemListModel model;
        model.set_items({row});
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(LIST_BG);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);  // as a view's viewport hands it over
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.state = state;
        // The direction goes into the option as well as the painter, so that both sources agree
        // whichever one the painting code consults.
        option.direction = direction;
        delegate.paint(&painter, option, model.index(0));
        // The painter is still in scope at the return, so it is ended here to release the image
        // before it is handed out.
        painter.end();
        return image;
    }

    QSize size_hint(const ItemDelegate& delegate, const Record& row) {
        ItemListModel model;
        model.set_items({row});
        QStyleOptionViewItem option;
        // The width of 500 is expected back in the hint. The height of 10 matches no expected
        // height, so a hint that merely echoed the rectangle would be noticed.
        option.rect = QRect(0, 0, 500, 10);
        return delegate.sizeHint(option, model.index(0));
    }

private Q_SLOTS:
    // Runs once, before the first test. The expected titles and source lines below are English,
    // such as "File", "Unknown" and "2 h ago", so the language is fixed here.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Qt Test calls this before each test function and again before each of its data rows. A fresh
    // cache matters because the rows share id 7, and a fresh settings file because the density
    // rows each write their own value, or none.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        thumbnails_ = std::make_unique<ThumbnailCache>();
        clock_ = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(11, 0), Qt::UTC));
    }

    // Image rows come out 16 px taller than their preview: 44 gives 60, 54 gives 70 and 62 gives
    // 78. Other types get a small square icon tile and a height set by the density alone. A
    // section heading adds 28 px to either, as in 70 to 98 and 64 to 92.
    void rowHeightsFollowTheDensity_data() {
        QTest::addColumn<QVariant>("density");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("heading");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("compact text") << QVariant(u"compact"_s) << u"text"_s << false << 54 << QSize(26, 26);
        QTest::newRow("compact image") << QVariant(u"compact"_s) << u"image"_s << false << 60 << QSize(60, 44);
        QTest::newRow("balanced text") << QVariant(u"balanced"_s) << u"text"_s << false << 64 << QSize(30, 30);
        QTest::newRow("balanced image") << QVariant(u"balanced"_s) << u"image"_s << false << 70 << QSize(72, 54);
        QTest::newRow("balanced image, heading") << QVariant(u"balanced"_s) << u"image"_s << true << 98 << QSize(72, 54);
        QTest::newRow("balanced text, heading") << QVariant(u"balanced"_s) << u"text"_s << true << 92 << QSize(30, 30);
        QTest::newRow("comfortable link") << QVariant(u"comfortable"_s) << u"link"_s << false << 74 << QSize(32, 32);
        QTest::newRow("comfortable image") << QVariant(u"comfortable"_s) << u"image"_s << false << 78 << QSize(84, 62);
        // A density name that is not known, a value that is not a string and a setting that was
        // not written all give the balanced sizes.
        QTest::newRow("unknown density") << QVariant(u"roomy"_s) << u"image"_s << false << 70 << QSize(72, 54);
        QTest::newRow("density of the wrong kind") << QVariant(3) << u"text"_s << false << 64 << QSize(30, 30);
        QTest::newRow("no density set") << QVariant() << u"filepath"_s << false << 64 << QSize(30, 30);
    }
    void rowHeightsFollowTheDensity() {
        QFETCH(QVariant, density);
        QFETCH(QString, type);
        QFETCH(bool, heading);
        QFETCH(int, height);
        QFETCH(QSize, preview);
        // An invalid QVariant stands for a setting left alone, so the row without a density
        // exercises the default rather than a stored null.
        if (density.isValid())
            QVERIFY(settings_->set(keys::UI_DENSITY, density));
        const auto delegate = delegate_for();
        const Record row = row_of(type, u"x"_s, heading ? Record{{record::SECTION_LABEL, u"Today"_s}} : Record{});
        QCOMPARE(size_hint(*delegate, row), QSize(500, height));
        QCOMPARE(ItemDelegate::preview_size(type, *settings_), preview);
        // Gallery mode takes over from here: the hint becomes a square of the tile size, whatever
        // the density, the type or the heading said for the list.
        delegate->set_gallery_mode(true);
        delegate->set_gallery_tile(170);
        QCOMPARE(size_hint(*delegate, row), QSize(170, 170));
    }

    void densityIsReadAgainOnTheNextTurn() {
        QVERIFY(settings_->set(keys::UI_DENSITY, u"compact"_s));
        const auto delegate = delegate_for();
        const Record row = row_of(u"text"_s, u"x"_s);
        QCOMPARE(size_hint(*delegate, row).height(), 54);
        QVERIFY(settings_->set(keys::UI_DENSITY, u"comfortable"_s));
        QCOMPARE(size_hint(*delegate, row).height(), 54);  // the same turn: the value read once
        // Running the event loop ends the turn in which the density was remembered. The next hint
        // then picks up the comfortable setting, 74 instead of 54.
        QCoreApplication::processEvents();
        QCOMPARE(size_hint(*delegate, row).height(), 74);
    }

    void zonesSitAtTheTrailingEdge_data() {
        QTest::addColumn<bool>("gallery");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QRect>("pin");
        QTest::addColumn<QRect>("remove");
        // A card at (4, 30), 400 x 60.
        QTest::newRow("list, left to right") << false << false << QRect(314, 40, 40, 40) << QRect(358, 40, 40, 40);
        QTest::newRow("list, right to left") << false << true << QRect(54, 40, 40, 40) << QRect(10, 40, 40, 40);
        QTest::newRow("tile, left to right") << true << false << QRect(314, 36, 40, 40) << QRect(358, 36, 40, 40);
        QTest::newRow("tile, right to left") << true << true << QRect(54, 36, 40, 40) << QRect(10, 36, 40, 40);
    }
    void zonesSitAtTheTrailingEdge() {
        QFETCH(bool, gallery);
        QFETCH(bool, rtl);
        QFETCH(QRect, pin);
        QFETCH(QRect, remove);
        const auto delegate = delegate_for();
        delegate->set_gallery_mode(gallery);
        const ItemZones zones = delegate->interactive_rects(QRect(4, 30, 400, 60), rtl);
        QCOMPARE(zones.pin, pin);
        QCOMPARE(zones.remove, remove);
        // With a section label the top 28 px of the row belong to the heading: y goes from 2 to 30
        // and the height from 88 to 60. Without a label the card is the whole rectangle passed in.
        QCOMPARE(ItemDelegate::card_rect(QRect(4, 2, 400, 88), {{record::SECTION_LABEL, u"Pinned"_s}}),
                 QRect(4, 30, 400, 60));
        QCOMPARE(ItemDelegate::card_rect(QRect(4, 2, 400, 60), {}), QRect(4, 2, 400, 60));
    }

    void titlesAndSourceLines_data() {
        QTest::addColumn<Record>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        // Each run of blanks, tabs or line breaks becomes one space and the ends are trimmed. In
        // the source line the app name is wrapped in U+2066 and U+2069, a left-to-right isolate,
        // so that its direction does not reorder the separator and the age after it.
        QTest::newRow("text, blanks collapsed")
            << row_of(u"text"_s, u"  two\n\tlines  "_s) << u"two lines"_s << u"\u2066Editor\u2069  \u00B7  2 h ago"_s;
        // The title is the file name of the first path followed by the number of the others, so
        // three paths give "+2".
        QTest::newRow("three files") << row_of(u"filepath"_s, u"/a/report.txt\n/a/b.png\nC:\\c\\d.zip"_s)
                                     << u"report.txt  +2"_s << u"\u2066Editor\u2069  \u00B7  2 h ago"_s;
        QTest::newRow("file item without paths") << row_of(u"filepath"_s, u"  "_s) << u"File"_s << u"\u2066Editor\u2069  \u00B7  2 h ago"_s;
        // A display title takes precedence over the stored text.
        QTest::newRow("favorite with its own title")
            << row_of(u"text"_s, u"long stored text"_s, {{record::DISPLAY_TITLE, u"Bank IBAN"_s}}) << u"Bank IBAN"_s
            << u"\u2066Editor\u2069  \u00B7  2 h ago"_s;
        // With no text the title falls back to the name of the type, and a null app to "Unknown".
        // A time that cannot be parsed drops the age together with its separator, instead of
        // leaving a dangling dot.
        QTest::newRow("image without text, unknown source, bad time")
            << row_of(u"image"_s, QString(), {{record::SOURCE_APP, QVariant()}, {record::CREATED_AT, u"soon"_s}})
            << u"Image"_s << u"Unknown"_s;
    }
    void titlesAndSourceLines() {
        QFETCH(Record, row);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QCOMPARE(items::row_title(row), title);
        QCOMPARE(items::row_source_line(row, *clock_), source);
    }

    void tagBadgesThatFit_data() {
        QTest::addColumn<int>("tags");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("shown");
        // At most two tags are shown by name and the rest are counted: five tags leave "+3". With
        // 110 px the two names still fit but the counter does not, and it is left out. A width of
        // 27 is one less than the narrowest badge, so nothing is shown.
        QTest::newRow("five tags, room for three") << 5 << 300 << QStringList{u"tag1"_s, u"tag2"_s, u"+3"_s};
        QTest::newRow("five tags, room for two") << 5 << 110 << QStringList{u"tag1"_s, u"tag2"_s};
        QTest::newRow("two tags") << 2 << 300 << QStringList{u"tag1"_s, u"tag2"_s};
        QTest::newRow("too narrow for any") << 2 << 27 << QStringList{};
        QTest::newRow("no tags") << 0 << 300 << QStringList{};
    }
    void tagBadgesThatFit() {
        QFETCH(int, tags);
        QFETCH(int, width);
        QFETCH(QStringList, shown);
        const QFontMetrics metrics(items::item_fonts().badge);
        const QList<items::TagBadge> badges = items::layout_tag_badges(tags_of(tags), width, 2, metrics);
        QStringList names;
        int used = 0;
        for (const items::TagBadge& badge : badges) {
            names << badge.name;
            // A badge's width stays between 28 and 96 px, however short or long its name is.
            QVERIFY(badge.width >= 28 && badge.width <= 96);
            // Adds the 4 px gap before every badge but the first, so used is the full extent of
            // the line and can be compared with the space given.
            used += badge.width + (used > 0 ? 4 : 0);
        }
        QCOMPARE(names, shown);
        QVERIFY(used <= width);
        if (!badges.isEmpty())
            QCOMPARE(badges.first().color, QColor(u"#35C98D"_s));
        // Three entries occur only in the overflow case, where the last one is the counter. It is
        // drawn in the dim text colour since it stands for several tags.
        if (shown.size() == 3)
            QCOMPARE(badges.last().color, QColor(palette::TEXT_DIM));
    }

    // The blank tag yields no badge at all, which is why one badge comes out of two tags. Blanks
    // inside a name collapse to one, and a null colour is replaced by the accent.
    void badgesSkipEmptyNamesAndTakeTheAccentWithoutColour() {
        const QVariantList tags{Record{{record::NAME, u"   "_s}}, Record{{record::NAME, u"work  stuff"_s}, {record::COLOR, QVariant()}}};
        const QList<items::TagBadge> badges =
            items::layout_tag_badges(tags, 300, 2, QFontMetrics(items::item_fonts().badge));
        QCOMPARE(badges.size(), 1);
        QCOMPARE(badges.first().name, u"work stuff"_s);
        QCOMPARE(badges.first().color, QColor(palette::ACCENT));
    }

    void cardFillShowsTheRowState_data() {
        QTest::addColumn<Record>("extra");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("fill");
        // The states have an order of precedence, and the rows combine them to show it: the pinned
        // row is also hovered and keeps the pinned fill, and the selected row is also pinned and
        // shows the selection fill.
        QTest::newRow("plain") << Record{} << false << QColor(palette::BG_CARD);
        QTest::newRow("hovered") << Record{} << true << QColor(palette::BG_HOVER);
        QTest::newRow("pinned") << Record{{record::IS_PINNED, 1}} << true << QColor(palette::BG_PINNED);
        QTest::newRow("selected") << Record{{record::SELECTED, true}, {record::IS_PINNED, 1}} << false << QColor(u"#1E2A4A"_s);
    }
    void cardFillShowsTheRowState() {
        QFETCH(Record, extra);
        QFETCH(bool, hovered);
        QFETCH(QColor, fill);
        const auto delegate = delegate_for();
        const QStyle::State state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
        const QImage image = render(*delegate, row_of(u"text"_s, u"hello"_s, extra), {420, 64}, state);
        // Between the title and the source line, clear of any text.
        QCOMPARE(image.pixelColor(200, 34), fill);
    }

    // Zones show on hover (the pin also on pinned rows); the delete zone is red, at the
    // trailing edge, mirrored in right to left.
    void zonesArePaintedWhereTheyAreHit_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("trash");
        QTest::addColumn<bool>("pin");
        // The trash and pin columns are the expected results. Pinning alone brings out the pin but
        // not the delete zone, while hovering brings out both.
        QTest::newRow("idle row") << false << false << false << false << false;
        QTest::newRow("pinned row") << false << false << true << false << true;
        QTest::newRow("hovered row") << false << true << false << true << true;
        QTest::newRow("hovered row, right to left") << true << true << false << true << true;
    }
    void zonesArePaintedWhereTheyAreHit() {
        QFETCH(bool, rtl);
        QFETCH(bool, hovered);
        QFETCH(bool, pinned);
        QFETCH(bool, trash);
        QFETCH(bool, pin);
        const auto delegate = delegate_for();
        const QSize size(420, 64);
        const QImage image = render(*delegate, row_of(u"text"_s, u"hello"_s, {{record::IS_PINNED, pinned ? 1 : 0}}), size,
                                    QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None),
                                    rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The card that the delegate makes of a 420 x 64 row: 4 px in at the sides and 2 px at top
        // and bottom. It has to match the delegate's own margins, or the zones computed from it
        // would miss the painted ones.
        const QRect card(4, 2, 412, 60);
        const ItemZones zones = ItemDelegate::action_rects(card, rtl);
        const auto red = [](const QColor& c) { return near(c, QColor(palette::RED), 40); };
        // Either colour counts as a pin, so this test settles whether a pin is painted and where,
        // not which of its looks it has.
        const auto accent_or_dim = [](const QColor& c) {
            return near(c, QColor(palette::ACCENT), 30) || near(c, QColor(palette::TEXT_DIM), 20);
        };
        QCOMPARE(has_colour(image, zones.remove, red), trash);
        QCOMPARE(has_colour(image, zones.pin, accent_or_dim), pin);
        // Nothing red on the leading side.
        QVERIFY(!has_colour(image, ItemDelegate::action_rects(card, !rtl).remove, red));
    }

    void previewAndSelectionBoxAreMirrored_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("selected");
        QTest::newRow("left to right, selected") << false << true;
        QTest::newRow("left to right, not selected") << false << false;
        QTest::newRow("right to left, selected") << true << true;
    }
    void previewAndSelectionBoxAreMirrored() {
        QFETCH(bool, rtl);
        QFETCH(bool, selected);
        const auto delegate = delegate_for();
        const QImage image = render(*delegate,
                                    row_of(u"text"_s, u"hello"_s, {{record::SELECT_MODE, true}, {record::SELECTED, selected}}),
                                    {420, 64}, QStyle::State_Enabled | QStyle::State_MouseOver,
                                    rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Card from x 4 to 416, centre y 32: the box 10 px in, the 30 px icon tile 38 px in.
        const int box_x = rtl ? 416 - 10 - 18 : 4 + 10;
        const QColor box = image.pixelColor(box_x + 5, 32 - 9 + 5);
        QCOMPARE(box, selected ? QColor(palette::ACCENT) : QColor(u"#10131B"_s));
        // The tile starts at x 42, or at 416 - 38 - 30 = 348 when mirrored.
        const int tile_x = rtl ? 416 - 38 - 30 : 4 + 38;
        const QColor tinted = image.pixelColor(tile_x + 3, 32);
        // The point compared with lies on the trailing side, at x 376 or 44, which is just where
        // the tile would be had the row not followed its direction. Both points would then swap
        // roles, but a tile drawn on both sides would make them equal. The tint's exact value is
        // left open.
        QVERIFY2(tinted != image.pixelColor(rtl ? 4 + 40 : 416 - 40, 32), "the icon tile is on the leading side");
        // No zones in select mode, even hovered.
        QVERIFY(!has_colour(image, ItemDelegate::action_rects(QRect(4, 2, 412, 60), rtl).remove,
                            [](const QColor& c) { return near(c, QColor(palette::RED), 40); }));
    }

    void captionAndSourceLineSitAtTheLeadingEdge_data() {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void captionAndSourceLineSitAtTheLeadingEdge() {
        QFETCH(bool, rtl);
        const auto delegate = delegate_for();
        const Record row = row_of(u"text"_s, u"hello"_s, {{record::SECTION_LABEL, u"Notes (1)"_s}});
        // The height comes from the delegate, because the heading makes the row taller: 92 px at
        // the default density. The source band below is measured up from that bottom edge.
        const QSize size(420, size_hint(*delegate, row).height());
        // The row is painted without hover on purpose. A hovered row shows its action icons on the
        // trailing side, and a dim one there could be taken for text.
        const QImage image = render(*delegate, row, size, QStyle::State_Enabled,
                                    rtl ? Qt::RightToLeft : Qt::LeftToRight);
        const auto dim_text = [](const QColor& c) { return near(c, QColor(palette::TEXT_DIM), 30); };
        const QRect caption_band(0, 0, size.width(), ItemDelegate::SECTION_HEIGHT - 4);
        const QRect source_band(0, size.height() - 24, size.width(), 18);
        for (const QRect& band : {caption_band, source_band}) {
            // Each band is cut at x 210. Dim text has to appear in the half where reading starts
            // and be absent from the other, so text that is centred or stretched across fails as
            // well.
            const QRect leading_half = rtl ? band.adjusted(band.width() / 2, 0, 0, 0)
                                           : band.adjusted(0, 0, -band.width() / 2, 0);
            const QRect trailing_half = rtl ? band.adjusted(0, 0, -band.width() / 2, 0)
                                            : band.adjusted(band.width() / 2, 0, 0, 0);
            QVERIFY(has_colour(image, leading_half, dim_text));
            QVERIFY(!has_colour(image, trailing_half, dim_text));
        }
    }

    // A text of megabytes gives a title from its start, or from just before a match beyond
    // it, never the whole text to lay out at each paint.
    void longTextsGiveABoundedTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        // The expected titles build on this length. Repeating a 4-character and a 5-character unit
        // has to fill it exactly, so it must stay a multiple of 20; otherwise the cut would fall
        // inside a unit and the expected strings would no longer hold.
        const qsizetype prefix = items::TITLE_PREFIX;
        const QString words = u"abc "_s.repeated(prefix / 4);
        // 15 << 20 is 15,728,640 characters, all without a blank, so there is no convenient place
        // to stop other than the length limit.
        const QString tail = u"z"_s.repeated(15 << 20);
        // The cut falls right after the last "abc ", and the blank left at the end is trimmed.
        QTest::newRow("one line of 15 MiB") << words + tail << QString() << words.trimmed();
        QTest::newRow("a log of many lines")
            << u"line\n"_s.repeated(200000) << QString() << u"line "_s.repeated(prefix / 5).trimmed();
        QTest::newRow("match at the start") << words + tail << u"ABC"_s << words.trimmed();
        // The match starts 16 characters past the prefix. The title then begins with an ellipsis,
        // goes back those 16 characters for context and takes a prefix's length from there. The
        // query is in lower case and the text is not, so the search ignores case.
        QTest::newRow("match beyond the start")
            << words + u"0123456789abcdefNeedle"_s + tail << u"needle"_s
            << u"\u2026"_s + QString(u"0123456789abcdefNeedle"_s + tail).left(prefix);
        // The match begins two characters before the cut and ends after it, which counts as beyond
        // the start. The title moves to 16 characters before the match, so the needle is shown
        // whole.
        QTest::newRow("match across the cut") << u"y"_s.repeated(prefix - 2) + u"needle"_s + tail << u"needle"_s
                                              << u"\u2026"_s + QString(u"y"_s.repeated(16) + u"needle"_s + tail).left(prefix);
        QTest::newRow("no match") << words + tail << u"needle"_s << words.trimmed();
        QTest::newRow("short text keeps its match") << u"a short needle"_s << u"needle"_s << u"a short needle"_s;
        // The emoji takes two UTF-16 units in a QString, and the cut would fall between them. Half
        // a pair is not a valid character, so both units go and the title is one unit shorter than
        // the prefix.
        QTest::newRow("emoji at the cut stays whole")
            << u"y"_s.repeated(prefix - 1) + u"\U0001F600"_s + tail << QString() << u"y"_s.repeated(prefix - 1);
    }
    void longTextsGiveABoundedTitle() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, title);
        Record row = row_of(u"text"_s, text);
        // Has to come before row_title(), which receives nothing but the row: the query stored
        // here is what tells it where to begin the title.
        items::mark_highlight(row, query);
        QCOMPARE(items::row_title(row), title);
        // The query is kept as typed, "ABC" for example, even though matching ignores case.
        QCOMPARE(row.value(record::HIGHLIGHT_QUERY).toString(), query);
    }

    void searchMatchIsHighlightedWhenVisible_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("gold");
        QTest::newRow("match in view") << u"meeting notes for Tuesday"_s << u"NOTES"_s << true;
        QTest::newRow("no query") << u"meeting notes for Tuesday"_s << QString() << false;
        // 300 characters come before the needle, far more than 300 px can show. The match falls in
        // the elided part, so no gold may appear anywhere, not even on the ellipsis.
        QTest::newRow("match beyond the elided part")
            << u"word "_s.repeated(60) + u"needle"_s << u"needle"_s << false;
    }
    void searchMatchIsHighlightedWhenVisible() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, gold);
        QImage image(300, 22, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(palette::BG_CARD));
        QPainter painter(&image);
        items::draw_highlighted_text(painter, image.rect(), text, query, items::item_fonts().title, false);
        painter.end();
        QCOMPARE(has_colour(image, image.rect(), goldish), gold);
        // Ordinary text is light in red and blue alike, which gold is not. Requiring it in each
        // case keeps the rows without gold from passing on an image where nothing was drawn.
        QVERIFY(has_colour(image, image.rect(), [](const QColor& c) { return c.red() > 200 && c.blue() > 200; }));
    }

    // A text keeps its own direction in a row of either direction: the full stop that ends it
    // stays at its end, and the row's direction only decides the side it is aligned to.
    void titleKeepsItsOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtl_row");
        QTest::addColumn<bool>("ends_right");
        // The capital H reaches the upper half of the line and the full stop does not, which is
        // what the last check uses to tell them apart. Latin text ends on the right in both row
        // directions, and Arabic text on the left.
        QTest::newRow("latin text, right-to-left row") << u"HHHH."_s << true << true;
        QTest::newRow("latin text, left-to-right row") << u"HHHH."_s << false << true;
        QTest::newRow("arabic text, left-to-right row") << u"\u0645\u0631\u062D\u0628\u0627."_s << false << false;
    }
    void titleKeepsItsOwnDirection() {
        QFETCH(QString, text);
        QFETCH(bool, rtl_row);
        QFETCH(bool, ends_right);
        QImage image(300, 22, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(palette::BG_CARD));
        QPainter painter(&image);
        items::draw_highlighted_text(painter, image.rect(), text, QString(), items::item_fonts().title, rtl_row);
        painter.end();
        // Tells whether column x has text between from_y and to_y, the latter excluded. The card
        // behind is dark, so a lightness above 110 means ink.
        const auto inked = [&](int x, int from_y, int to_y) {
            for (int y = from_y; y < to_y; ++y) {
                if (image.pixelColor(x, y).lightness() > 110)
                    return true;
            }
            return false;
        };
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (inked(x, 0, image.height())) {
                // Keeps the first inked column once found, while last moves on to the rightmost
                // one.
                first = first < 0 ? x : first;
                last = x;
            }
        }
        // Guards the checks below, which would otherwise use -1 as a column when nothing was
        // painted.
        QVERIFY(first >= 0);
        // Aligned to the row's leading edge.
        QVERIFY(rtl_row ? last > image.width() - 8 : first < 8);
        // The end of the text holds the full stop: ink low in the line only.
        const int end = ends_right ? last : first;
        // Had the row's direction reordered "HHHH.", the stop would have moved to the left and the
        // rightmost column would belong to an H, with ink in the upper half.
        QVERIFY(!inked(end, 0, image.height() / 2));
    }

    // The delegate asks the cache under the row's own entity and size; until the decode lands
    // a placeholder shows, then the picture.
    void thumbnailReplacesThePlaceholderOnceDecoded_data() {
        // The list's kind; none for a list of both kinds.
        QTest::addColumn<std::optional<EntityKind>>("list");
        QTest::addColumn<Record>("extra");
        QTest::addColumn<EntityKind>("entity");
        const std::optional<EntityKind> both;
        QTest::newRow("history list") << std::optional(EntityKind::History) << Record{} << EntityKind::History;
        // In a mixed list the row's own collection entity chooses the kind. A row without that
        // field is looked up as history.
        QTest::newRow("favorite row of a collection")
            << both << Record{{record::COLLECTION_ENTITY, u"favorite"_s}} << EntityKind::Favorite;
        QTest::newRow("unmarked row of a collection") << both << Record{} << EntityKind::History;
    }
    void thumbnailReplacesThePlaceholderOnceDecoded() {
        QFETCH(std::optional<EntityKind>, list);
        QFETCH(Record, extra);
        QFETCH(EntityKind, entity);
        const auto delegate = delegate_for(list);
        const QByteArray png = test::pngOf({200, 100}, Qt::red);
        Record row = row_of(u"image"_s, QString(), extra);
        row.insert(record::CONTENT_BLOB, png);
        const auto red_pixel = [](const QColor& c) { return c.red() > 240 && c.green() < 20 && c.blue() < 20; };
        const QRect box(4 + 10, 2 + 33 - 27, 72, 54);  // balanced preview, centred on the 66 px card

        // This first render does two jobs: it shows that no red is there yet, and it makes the
        // delegate ask the cache for the decode that the next lines wait for.
        QVERIFY(!has_colour(render(*delegate, row, {420, 70}), box, red_pixel));
        // The requested size is the 72 x 54 preview less 3 px on each side. Entity, id, picture
        // bytes and size together have to equal what the delegate asked for.
        const ThumbnailKey key = ThumbnailCache::thumbnail_key({entity, 7}, png, 66, 48);
        // Being pending under exactly this key shows that the delegate asked for the right entity;
        // a favorite requested as history would be pending under another key.
        QVERIFY(thumbnails_->is_pending(key));
        QVERIFY(delivered(*thumbnails_, key));
        QVERIFY(has_colour(render(*delegate, row, {420, 70}), box, red_pixel));
    }

    // Thumbnails of every PNG layout look like their picture, in list rows and gallery tiles:
    // the painted pixels against the whole image decoded, scaled into the box and drawn over
    // the well (the seams between the quarters left out, where scalers may differ).
    void everyPngLayoutLooksLikeItsPicture_data() {
        QTest::addColumn<int>("colour_type");
        QTest::addColumn<int>("bit_depth");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<bool>("gallery");
        using test::PngColourType;
        // Each layout gets colours it can hold: greys for the grey types, and half-transparent
        // ones where there is an alpha channel or a palette with transparency.
        const QColor orange(255, 165, 0);
        const QColor blue(30, 60, 200);
        const QColor glassy_blue(30, 60, 200, 128);
        const QColor light(220, 220, 220);
        const QColor dark_glassy(40, 40, 40, 128);
        struct Layout {
            const char* name;
            PngColourType type;
            int depth;
            QColor first;
            QColor second;
        };
        const Layout layouts[] = {
            {"palette 1-bit", PngColourType::Palette, 1, orange, blue},
            {"palette 2-bit", PngColourType::Palette, 2, orange, blue},
            {"palette 4-bit", PngColourType::Palette, 4, orange, blue},
            {"palette 8-bit", PngColourType::Palette, 8, orange, blue},
            {"palette 8-bit with transparency", PngColourType::Palette, 8, orange, glassy_blue},
            {"grey 1-bit", PngColourType::Grey, 1, Qt::white, Qt::black},
            {"grey 8-bit", PngColourType::Grey, 8, light, Qt::black},
            {"grey 16-bit", PngColourType::Grey, 16, light, Qt::black},
            {"grey and alpha 8-bit", PngColourType::GreyAlpha, 8, light, dark_glassy},
            {"grey and alpha 16-bit", PngColourType::GreyAlpha, 16, light, dark_glassy},
            {"RGB 8-bit", PngColourType::Rgb, 8, orange, blue},
            {"RGB 16-bit", PngColourType::Rgb, 16, orange, blue},
            {"RGBA 8-bit", PngColourType::Rgba, 8, orange, glassy_blue},
            {"RGBA 16-bit", PngColourType::Rgba, 16, orange, glassy_blue},
        };
        for (const Layout& layout : layouts) {
            // Each of the 14 layouts runs once as a list row and once as a tile, which makes 28
            // data rows.
            for (const bool gallery : {false, true}) {
                QTest::addRow("%s, %s", layout.name, gallery ? "tile" : "list row")
                    << int(layout.type) << layout.depth << layout.first << layout.second << gallery;
            }
        }
    }
    void everyPngLayoutLooksLikeItsPicture() {
        QFETCH(int, colour_type);
        QFETCH(int, bit_depth);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(bool, gallery);
        const QByteArray png =
            test::png_of_quarters(test::PngColourType(colour_type), bit_depth, {150, 150}, first, second);
        const auto delegate = delegate_for();
        delegate->set_gallery_mode(gallery);
        Record row = row_of(u"image"_s, QString());
        row.insert(record::CONTENT_BLOB, png);
        // Tile: the well (12, 10, 160 x 134) of a 184 px tile; row: the balanced preview box.
        const QSize canvas = gallery ? QSize(184, 184) : QSize(420, 70);
        const QRect box = gallery ? QRect(12, 10, 160, 134) : QRect(14, 8, 72, 54);
        // The picture keeps a margin inside its box: 3 px on each side in a row and 4 px in a
        // tile.
        const QSize request = gallery ? QSize(152, 126) : QSize(66, 48);
        // The two modes have wells of different colours. Half-transparent pixels let the well
        // through, so the reference has to be filled with the matching one.
        const QColor well(gallery ? u"#10131B"_s : u"#11141D"_s);
        // The picture is not decoded yet, so this image is dropped. The call is there to place the
        // request that delivered() waits for.
        render(*delegate, row, canvas);
        QVERIFY(delivered(*thumbnails_,
                          ThumbnailCache::thumbnail_key({EntityKind::History, 7}, png, request.width(), request.height())));
        const QImage painted = render(*delegate, row, canvas);

        const QImage whole = QImage::fromData(png);
        QVERIFY(!whole.isNull());
        // The square picture is limited by the height: 48 x 48 in a row and 126 x 126 in a tile.
        const QSize shown = whole.size().scaled(request, Qt::KeepAspectRatio);
        QImage reference(shown, QImage::Format_ARGB32_Premultiplied);
        reference.fill(well);
        QPainter painter(&reference);
        // Scaling is done on premultiplied pixels, so that at the border of an opaque and a
        // half-transparent quarter the colours are weighted by their alpha.
        painter.drawImage(0, 0, whole.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.end();
        // Centres the picture in its box. In a row that is 14 + (72 - 48) / 2 = 26 and 8 + (54 -
        // 48) / 2 = 11; in a tile it is 29 and 14.
        const QPoint origin(box.x() + (box.width() - shown.width()) / 2,
                            box.y() + (box.height() - shown.height()) / 2);
        // Leaves out two pixels at each end and five around the middle. For a length of 48 these
        // are 0, 1, 22 to 26, 46 and 47.
        const auto near_seam = [](int at, int length) { return at < 2 || at >= length - 2 || std::abs(at - length / 2) < 3; };
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (near_seam(x, shown.width()) || near_seam(y, shown.height()))
                    continue;
                const QColor got = painted.pixelColor(origin + QPoint(x, y));
                const QColor wanted = reference.pixelColor(x, y);
                // The slack of 8 per channel takes in rounding from scaling and blending. QFAIL
                // leaves the test at the first pixel that is off, so one bad layout gives one
                // message rather than thousands.
                if (!near(got, wanted, 8))
                    QFAIL(qPrintable(u"pixel %1,%2 is %3, the picture has %4"_s.arg(x).arg(y).arg(got.name(), wanted.name())));
            }
        }
    }

    void galleryTileShowsItsPictureAndBox_data() {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void galleryTileShowsItsPictureAndBox() {
        QFETCH(bool, rtl);
        const auto delegate = delegate_for();
        delegate->set_gallery_mode(true);
        const QByteArray png = test::pngOf({300, 300}, Qt::blue);
        Record row = row_of(u"image"_s, QString(), {{record::SELECT_MODE, true}, {record::SELECTED, true}});
        row.insert(record::CONTENT_BLOB, png);
        // Places the request under the tile's size, 152 x 126; the image itself is not needed.
        render(*delegate, row, {184, 184});
        const ThumbnailKey key = ThumbnailCache::thumbnail_key({EntityKind::History, 7}, png, 152, 126);
        QVERIFY(delivered(*thumbnails_, key));
        const QImage image =
            render(*delegate, row, {184, 184}, QStyle::State_Enabled, rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The well from (12, 10) to (172, 144), the picture centred in it.
        QCOMPARE(image.pixelColor(92, 77), QColor(Qt::blue));
        // A tile of 184 px has a card 176 px wide starting at x 4, so the box starts at 14 or,
        // mirrored, at 152. Unlike in a row it sits 10 px below the card's top rather than at
        // mid-height. Both samples, x 19 and x 157, fall beside the picture, which covers x 29 to
        // 154, so its blue cannot interfere.
        const int box_x = rtl ? 4 + 176 - 10 - 18 : 4 + 10;
        QCOMPARE(image.pixelColor(box_x + 5, 2 + 10 + 5), QColor(palette::ACCENT));
    }
};

}  // namespace test_item_delegate

// The test class is declared in a source file, so the code that moc generates for Q_OBJECT is
// included below, after the class is complete.
QUARLO_TEST_MAIN(test_item_delegate::TestItemDelegate)
#include "test_item_delegate.moc"
