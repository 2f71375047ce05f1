// Image rows of the panel's history against a real store: the page holds only a fingerprint
// of each image's bytes (a fresh capture too) while the thumbnails are decoded from the
// store; a copy, the details and an undone delete get the stored bytes back; and the
// thumbnails shrink to their hidden share when the panel hides.

#include "history_panel_fixture.h"
#include "support/png_bytes.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/panel/history_deletions.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QLabel>

#include "support/test_suite.h"

namespace test_history_images {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The thumbnail size of a list row at the balanced density.
constexpr int ROW_THUMB_W = 66;
constexpr int ROW_THUMB_H = 48;

// Needs one pixel of exactly this colour, which works because the pictures are solid fills. The
// area is used directly as pixel coordinates of the image, and QRect's bottom() and right() are
// the last row and column inside it, hence <=.
bool shows_colour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs each private slot as a test with a new fixture, so rows, panel and cached
// thumbnails do not carry over; only the encoded pictures are shared.
class TestHistoryImages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;
    // The order matters: colours_[i], pictures_[i] and the i-th id from add_images() all belong to
    // the same row.
    const QList<QColor> colours_ = {Qt::red, Qt::green, Qt::blue};
    QList<QByteArray> pictures_;

    QuarloClipboardWindow& panel() { return f_->panel(); }
    ThumbnailCache& thumbnails() { return f_->items.thumbnails; }

    // An image row of each colour, red the oldest, and a text row newest of all.
    QList<qint64> add_images() {
        QList<HistoryRow> rows;
        // The index serves as the timestamp, so red gets 0, green 1 and blue 2, all older than the
        // text row at 10.
        for (qsizetype i = 0; i < pictures_.size(); ++i)
            rows.append({.type = u"image"_s, .seconds = i, .size = pictures_[i].size(), .blob = pictures_[i]});
        rows.append({.text = u"words"_s, .seconds = 10});
        return insert_rows(f_->store, rows);
    }

    // Rows a test wants on the first page must be in the store before this call. A QVERIFY that
    // fails here leaves only this helper; the calling test is marked failed but runs on.
    void open() {
        f_->make_panel();
        panel().show_window();
        QVERIFY(f_->settle());
    }

    // Gives an empty Record when the id is not on the page.
    Record page_row(qint64 id) {
        for (const Record& row : f_->pump().page_items()) {
            if (record::id(row) == id)
                return row;
        }
        return {};
    }

    // The key is built from the full picture and the row size, so a hit shows that the list, which
    // has no bytes in its record, arrived at the same key. With another row size the lookup would
    // miss.
    bool row_thumbnail_ready(qint64 id, const QByteArray& picture) {
        return thumbnails().contains(
            ThumbnailCache::thumbnail_key({EntityKind::History, id}, picture, ROW_THUMB_W, ROW_THUMB_H));
    }

private Q_SLOTS:
    void initTestCase() {
        i18n::init(paths::locale_dir(), u"en"_s);
        for (const QColor& colour : colours_)
            pictures_.append(pngOf({400, 300}, colour));
    }
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    void cleanup() { f_.reset(); }

    void thePageHoldsNoImageBytesYetShowsEveryThumbnail() {
        const QList<qint64> ids = add_images();
        open();
        for (int i = 0; i < 3; ++i) {
            const Record row = page_row(ids[i]);
            QVERIFY(record::blob_left_out(row));
            QVERIFY(record::content_blob(row).value_or(QByteArray()).isEmpty());
            // Under the key the bytes themselves give: the fingerprint is theirs.
            QTRY_VERIFY(row_thumbnail_ready(ids[i], pictures_[i]));
        }
        // The text row is the counter-check: the flag must not be set on rows that have no image.
        QVERIFY(!record::blob_left_out(page_row(ids[3])));
        // A thumbnail in the cache is not yet one on screen; the wait lets the event loop repaint
        // the rows before the grab.
        QTest::qWait(50);
        const QImage shown = f_->list().viewport()->grab().toImage();
        for (int i = 0; i < 3; ++i) {
            // The list runs newest first while ids runs oldest first, so the row has to be looked
            // up by id.
            const int index = int(f_->list_ids().indexOf(ids[i]));
            const QRect rect = f_->list().visualRect(f_->list().item_model()->index(index));
            QVERIFY2(shows_colour(shown, rect, colours_[i]), qPrintable(colours_[i].name()));
        }
    }

    void aCapturedImageJoinsThePageWithoutItsBytes() {
        open();
        // Stored after the page was loaded, so the row can only join through the notification
        // below.
        const qint64 id = insert_rows(f_->store, {{.type = u"image"_s, .seconds = 20, .size = pictures_[0].size(),
                                                   .blob = pictures_[0]}})
                              .first();
        const auto [stored, revision] = f_->db().get_committed_item(id);
        Record captured = *stored;
        captured.insert(record::HISTORY_REVISION, revision);
        panel().notify_new_item(captured);
        // Checked without settle(), so the row must be on the page as soon as notify_new_item()
        // returns.
        QCOMPARE(f_->page_ids().first(), id);
        QVERIFY(record::blob_left_out(f_->pump().page_items().first()));
        QTRY_VERIFY(row_thumbnail_ready(id, pictures_[0]));
    }

    void aCopyPutsTheStoredPictureOnTheClipboard() {
        const QList<qint64> ids = add_images();
        open();
        // The record handed over carries no image bytes, so the picture has to come from the
        // store.
        Q_EMIT f_->list().copy_requested(page_row(ids[2]), EntityKind::History);
        const QImage copied = QImage::fromData(f_->stack_parts.clipboard.content().value(u"image/png"_s));
        // The full 400 by 300 size rules out a scaled-down thumbnail.
        QCOMPARE(copied.size(), QSize(400, 300));
        QCOMPARE(copied.pixelColor(10, 10), QColor(Qt::blue));
    }

    void theDetailsShowTheStoredPicture() {
        const QList<qint64> ids = add_images();
        open();
        Q_EMIT f_->list().details_requested(page_row(ids[1]), EntityKind::History);
        auto* drawer = panel().findChild<ItemDetailDrawer*>();
        QVERIFY(drawer && drawer->isVisible());
        // Returns a null image until some label in the drawer has a pixmap, which lets the check
        // below poll for it.
        const auto preview = [drawer]() -> QImage {
            for (const QLabel* label : drawer->findChildren<QLabel*>()) {
                if (!label->pixmap().isNull())
                    return label->pixmap().toImage();
            }
            return {};
        };
        QTRY_VERIFY(!preview().isNull());
        const QImage image = preview();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::green));
    }

    void anUndoneDeleteKeepsThePicture() {
        const QList<qint64> ids = add_images();
        open();
        const int index = int(f_->page_ids().indexOf(ids[0]));
        // The position is taken before the delete, while the row is still on the page.
        panel().begin_history_delete({{page_row(ids[0]), index}});
        QVERIFY(f_->settle());
        // Proves the row has really left the database, so the bytes compared at the end were put
        // back by the undo.
        QVERIFY(!f_->db().get_item(ids[0]));
        f_->history_deletions()->undo_last_delete();
        QVERIFY(f_->settle());
        const std::optional<Record> back = f_->db().get_item(ids[0]);
        QVERIFY(back);
        QCOMPARE(record::content_blob(*back).value_or(QByteArray()), pictures_[0]);
    }

    // Gallery-sized thumbnails past the hidden share: the oldest go when the panel hides, the
    // newest stay for its next showing.
    void hidingThePanelShrinksTheThumbnails() {
        open();
        const QByteArray picture = pngOf({300, 300}, Qt::yellow);
        // A tile is counted at four bytes a pixel, 152 * 126 * 4 = 76608. The division rounds
        // down, and ten more tiles push the total past the share: a share of 1000000 would give 13
        // + 10 = 23 tiles.
        const qsizetype tiles = ThumbnailCache::THUMB_CACHE_HIDDEN_BYTES / (152 * 126 * 4) + 10;
        for (qint64 id = 1; id <= tiles; ++id)
            QVERIFY(!thumbnails().get_thumbnail({EntityKind::History, id}, picture, 152, 126).isNull());
        // Without this the check after hiding could pass with nothing dropped.
        QVERIFY(thumbnails().bytes() > ThumbnailCache::THUMB_CACHE_HIDDEN_BYTES);
        panel().hide_window();
        QVERIFY(thumbnails().bytes() <= ThumbnailCache::THUMB_CACHE_HIDDEN_BYTES);
        // Ids were requested in rising order, so the last is the newest thumbnail and 1 the
        // oldest.
        QVERIFY(thumbnails().contains(ThumbnailCache::thumbnail_key({EntityKind::History, tiles}, picture, 152, 126)));
        QVERIFY(!thumbnails().contains(ThumbnailCache::thumbnail_key({EntityKind::History, 1}, picture, 152, 126)));
    }
};

}  // namespace test_history_images

QUARLO_TEST_MAIN(test_history_images::TestHistoryImages)
#include "test_history_images.moc"
