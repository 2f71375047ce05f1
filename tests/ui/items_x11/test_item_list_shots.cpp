// The item list on a real X display with a window manager, in English and right-to-left
// Arabic: text, link, image, file and pinned rows with tags, a group heading and a highlighted
// search, as a list and as a gallery. The hovered row's delete zone sits at its trailing end
// and the image's thumbnail at its leading end, mirrored in Arabic. With QUARLO_SHOT_DIR set,
// each view is also saved there as a PNG (scripts/item-shots).

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/share/windows_share_service.h"
#include "core/store/store_routines.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "support/png_bytes.h"
#include "support/screen_shot.h"
#include "support/test_environment.h"
#include "ui/items/item_services.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/palette.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_list_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the picture in the list and the first one in the gallery; the checks find the
// thumbnail by looking for this colour.
const QColor THUMB_COLOUR(40, 200, 90);

// The ring is centred, at 320 by 210 in a picture of 640 by 420, and leaves the area around it in
// the plain fill that shows_colour() searches for. Painting has to end before the image is
// encoded.
QByteArray picture_png(const QColor& colour) {
    QImage image(640, 420, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 18));
    painter.drawEllipse(QRect(220, 110, 200, 200));
    painter.end();
    return test::pngOf(image);
}

// The main panel names the groups; these shots stand in for it.
QString today_label() {
    // Reads the current language, so i18n::init() must have run before the rows are built.
    return i18n::is_rtl() ? u"\u0627\u0644\u064A\u0648\u0645"_s : u"Today"_s;
}

QString minutes_ago(int minutes) {
    // Times are counted back from now, so the rows have the same age whenever the test runs: 70
    // minutes gives a time 4200 seconds ago.
    return utc_time_text(QDateTime::currentDateTimeUtc().addSecs(-60 * minutes));
}

QVariantList tags(const QStringList& names) {
    QVariantList list;
    for (const QString& name : names) {
        // Id and colour both come from the list's length before the append: the first name gets id
        // 1 and colour 0, the second id 2 and colour 1. Ids therefore restart in each call, and
        // "work" and "design" in the list's rows both have id 1.
        list.append(Record{{record::ID, qint64(list.size() + 1)}, {record::NAME, name},
                           {record::COLOR, palette::TAG_COLORS.at(size_t(list.size())).toString()}});
    }
    return list;
}

// Newest first, from 2 to 70 minutes old. views() addresses these rows by position: 0 is the one
// with the heading, 1 the one without that it is compared to, 2 the image and 3 the files, so a
// change of order has to be carried over there.
QList<Record> list_rows() {
    return {
        Record{{record::ID, 6}, {record::CONTENT_TYPE, u"text"_s},
               {record::CONTENT_TEXT, u"Meeting notes for Friday: budget, hiring and the launch plan"_s},
               {record::SOURCE_APP, u"Notes"_s}, {record::CREATED_AT, minutes_ago(2)}, {record::IS_PINNED, 1},
               {record::ROW_TAGS, tags({u"work"_s, u"urgent"_s, u"q4"_s})}, {record::HIGHLIGHT_QUERY, u"notes"_s},
               {record::SECTION_LABEL, today_label()}},
        Record{{record::ID, 5}, {record::CONTENT_TYPE, u"link"_s},
               {record::CONTENT_TEXT, u"https://example.org/notes/release-checklist"_s},
               {record::SOURCE_APP, u"Firefox"_s}, {record::CREATED_AT, minutes_ago(9)},
               {record::HIGHLIGHT_QUERY, u"notes"_s}},
        Record{{record::ID, 4}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, picture_png(THUMB_COLOUR)},
               {record::SOURCE_APP, u"Screenshot"_s}, {record::CREATED_AT, minutes_ago(15)},
               {record::ROW_TAGS, tags({u"design"_s})}},
        Record{{record::ID, 3}, {record::CONTENT_TYPE, u"filepath"_s},
               {record::CONTENT_TEXT, u"/home/ana/Documents/report.pdf\n/home/ana/Documents/budget.ods\n"
                                       "/home/ana/Pictures/team.jpg"_s},
               {record::SOURCE_APP, u"Files"_s}, {record::CREATED_AT, minutes_ago(40)}},
        Record{{record::ID, 2}, {record::CONTENT_TYPE, u"text"_s},
               {record::CONTENT_TEXT, u"ssh deploy@build-01 'systemctl restart worker'"_s},
               {record::SOURCE_APP, u"Terminal"_s}, {record::CREATED_AT, minutes_ago(70)}, {record::IS_PINNED, 1}},
    };
}

QList<Record> gallery_rows() {
    const QList<QColor> colours{THUMB_COLOUR, QColor(60, 110, 220), QColor(220, 120, 50), QColor(170, 60, 160),
                                QColor(200, 190, 60)};
    QList<Record> rows;
    for (int i = 0; i < colours.size(); ++i) {
        // For i from 0 to 4 this gives ids 20 down to 16 and ages of 5, 25, 45, 65 and 85 minutes.
        // Only the second tile is pinned, while the first, third and fifth get tags, so tiles with
        // and without each mark stand side by side.
        Record row{{record::ID, qint64(20 - i)}, {record::CONTENT_TYPE, u"image"_s},
                   {record::CONTENT_BLOB, picture_png(colours.at(i))}, {record::SOURCE_APP, u"Screenshot"_s},
                   {record::CREATED_AT, minutes_ago(5 + 20 * i)}, {record::GALLERY_GROUP, today_label()},
                   {record::IS_PINNED, i == 1 ? 1 : 0}};
        if (i % 2 == 0)
            row.insert(record::ROW_TAGS, tags({u"design"_s, u"web"_s, u"draft"_s}));
        rows.append(row);
    }
    return rows;
}

bool shows_colour(const QImage& image, const QRect& area, const QColor& colour) {
    // Clipping to the image keeps pixelColor() within range. An area wholly outside gives an empty
    // rectangle, the loops do not run and the answer is false.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // One pixel is enough, with each channel less than 24 away, which allows for smoothing
            // and scaling. For a wanted red of 40, a pixel with 63 still passes and one with 64
            // does not.
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                return true;
        }
    }
    return false;
}

}  // namespace

class TestItemListShots : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so services_ goes first and the objects it was built
    // from follow. A new member belongs above those that are constructed with it.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<WindowsShareService> share_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
    std::unique_ptr<TempPngRegistry> registry_;
    std::unique_ptr<ItemServices> services_;

    // Shows the list in a window of its own and waits for the thumbnails of its rows.
    std::unique_ptr<VirtualItemList> shown(const QList<Record>& rows, bool gallery, const QSize& size) {
        // The list has no parent, so it is a window of its own and closes when the caller's
        // pointer is destroyed.
        auto list = std::make_unique<VirtualItemList>(*services_);
        list->setWindowTitle(u"Quarlo Clipboard"_s);
        list->set_gallery_mode(gallery);
        list->resize(size);
        list->move(120, 120);
        list->set_items(rows);
        list->show();
        // A null result means the window never appeared, so callers check it before use.
        if (!QTest::qWaitForWindowExposed(list.get()))
            return nullptr;
        QTest::qWait(300);
        return list;
    }

    // Puts the real pointer on the row so it is painted hovered, with its zones.
    static void hover(VirtualItemList& list, int row) {
        const QRect rect = list.visualRect(list.item_model()->index(row));
        // The row's rectangle is in viewport coordinates and the pointer's position in screen
        // coordinates, hence the mapping. The row must be scrolled into view, or the pointer lands
        // outside it. The pause lets the pointer event arrive and the row repaint.
        QCursor::setPos(list.viewport()->mapToGlobal(rect.center()));
        QTest::qWait(250);
    }

    static ItemZones zones_of(const VirtualItemList& list, int row) {
        const QRect rect = list.visualRect(list.item_model()->index(row));
        // Works out the card again from outside the view: the row is inset by 4 pixels at the
        // sides and 2 above and below, so 540 by 80 is passed on as 532 by 76. These insets have
        // to agree with the ones used in painting, or the zones are looked for in the wrong place.
        const QRect card = ItemDelegate::card_rect(rect.adjusted(4, 2, -4, -2), *list.item_model()->item(row));
        return list.delegate()->interactive_rects(card, list.layoutDirection() == Qt::RightToLeft);
    }

private Q_SLOTS:
    void initTestCase() {
        // Hovering needs a display with a real pointer that QCursor::setPos() can move.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        // Built from the bottom up: each object is passed to later ones by reference, so its
        // pointer must be filled before it is dereferenced here and below.
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        share_ = std::make_unique<WindowsShareService>();
        thumbnails_ = std::make_unique<ThumbnailCache>();
        registry_ = std::make_unique<TempPngRegistry>(*paths_);
        services_ = std::make_unique<ItemServices>(*writer_, *clipboard_, *paths_, *settings_, *share_,
                                                   *thumbnails_, *registry_);
    }
    void cleanupTestCase() { services_->shutdown(); }

    void views_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : {u"en"_s, u"ar"_s})
            QTest::newRow(qPrintable(language)) << language;
    }
    void views() {
        QFETCH(QString, language);
        // Comes before list_rows(), whose heading and layout depend on the language just set.
        i18n::init(paths::locale_dir(), language);
        const bool rtl = i18n::is_rtl();
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

        const auto list = shown(list_rows(), false, {560, 420});
        QVERIFY(list);
        QCOMPARE(list->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The current row is 3 and the hovered one 2, so the two states are painted on different
        // rows and can be told apart.
        list->setCurrentIndex(list->item_model()->index(3));
        hover(*list, 2);
        // The thumbnail may appear some time after the row, so the view is grabbed again and again
        // until its colour is there. Only then is the picture taken that the checks below share.
        QTRY_VERIFY(shows_colour(list->viewport()->grab().toImage(), list->visualRect(list->item_model()->index(2)),
                                 THUMB_COLOUR));
        const QImage image = list->viewport()->grab().toImage();
        const QRect image_row = list->visualRect(list->item_model()->index(2));
        const ItemZones zones = zones_of(*list, 2);
        // The delete zone at the trailing end shows the red bin; the thumbnail is at the leading end.
        QVERIFY(shows_colour(image, zones.remove, QColor(palette::RED)));
        // Both sides are booleans: in English the zone's centre is right of the row's centre,
        // giving false for false, and in Arabic it is left of it, giving true for true.
        QCOMPARE(zones.remove.center().x() < image_row.center().x(), rtl);
        // For a row 540 pixels wide starting at 0, the halves cover 0 to 269 and 270 to 539 and do
        // not overlap. The colour must be in the leading half and absent from the other, so a
        // thumbnail reaching across the middle fails too.
        const QRect right_half = image_row.adjusted(image_row.width() / 2, 0, 0, 0);
        const QRect left_half = image_row.adjusted(0, 0, -image_row.width() / 2, 0);
        QVERIFY(shows_colour(image, rtl ? right_half : left_half, THUMB_COLOUR));
        QVERIFY(!shows_colour(image, rtl ? left_half : right_half, THUMB_COLOUR));
        // The heading's row is taller by its band; rows span the view.
        QCOMPARE(list->visualRect(list->item_model()->index(0)).height(),
                 list->visualRect(list->item_model()->index(1)).height() + ItemDelegate::SECTION_HEIGHT);
        QCOMPARE(image_row.width(), list->viewport()->width());
        test::save_window_shot(*list, u"item_list_"_s + language);

        // The first list lives until the function returns, so both windows are open from here on.
        const auto gallery = shown(gallery_rows(), true, {560, 460});
        QVERIFY(gallery);
        hover(*gallery, 0);
        // Waits for the picture of the last tile, the one with this colour, while the pointer
        // rests on the first.
        QTRY_VERIFY(shows_colour(gallery->viewport()->grab().toImage(),
                                 gallery->visualRect(gallery->item_model()->index(4)), QColor(200, 190, 60)));
        const QRect first = gallery->visualRect(gallery->item_model()->index(0));
        const QRect second = gallery->visualRect(gallery->item_model()->index(1));
        // Tiles flow from the leading edge.
        QCOMPARE(second.x() < first.x(), rtl);
        QCOMPARE(first.size(), gallery->gridSize());
        // Tile 0 is still hovered, which is why its delete zone is expected to show red.
        QVERIFY(shows_colour(gallery->viewport()->grab().toImage(), zones_of(*gallery, 0).remove,
                             QColor(palette::RED)));
        test::save_window_shot(*gallery, u"item_gallery_"_s + language);
    }
};

}  // namespace test_item_list_shots

QUARLO_TEST_MAIN(test_item_list_shots::TestItemListShots)
#include "test_item_list_shots.moc"
