/*
 * Paints stored items as list rows or square gallery tiles, and computes the sizes and the pin and
 * delete zones that go with them. The view asks sizeHint() for the space, then paint() reads the
 * row's record from the model, draws a section heading if there is one, and passes the remaining
 * card to paint_row() or paint_tile(). Both draw the card background first and then layer preview,
 * text, badges and controls over it. Row heights and preview sizes come from the density setting,
 * which is cached for one turn of the event loop. Pictures come from the shared thumbnail cache,
 * with a type icon wherever it returns none.
 */
#include "ui/items/item_delegate.h"

#include "core/store/entity_kind.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/kit/palette.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace quarlo {
namespace {

constexpr int ROW_INSET_X = 4;
constexpr int ROW_INSET_Y = 2;
// Distance of the delete zone from the trailing edge, and in the gallery also of both zones from
// the top of the tile.
constexpr int ZONE_EDGE_GAP = 6;
constexpr int ZONE_GAP = 4;
constexpr int SELECTION_BOX = 18;
const QString SELECTED_CARD = QStringLiteral("#1E2A4A");
const QString LIST_WELL = QStringLiteral("#11141D");
const QString TILE_WELL = QStringLiteral("#10131B");

// sizeHint() and the painting code both take the type from here, so a row's height and its preview
// are chosen by the same value.
QString delegate_row_type(const Record& row) {
    return record::text_or(row.value(record::CONTENT_TYPE), QStringLiteral("text"));
}

bool delegate_row_flag(const Record& row, const QString& key) {
    return variant_to_bool(row.value(key), false);
}

// The x of a box `width` wide whose leading edge is `inset` from the leading edge of `outer`.
int leading_x(const QRect& outer, int inset, int width, bool rtl) {
    // For an outer box at x 100, 200 wide, with inset 10 and width 18, the result is 110 left to
    // right and 272 right to left; there the box ends at 290, again 10 from its edge.
    return rtl ? outer.x() + outer.width() - inset - width : outer.x() + inset;
}

// One line at the leading edge. Absolute, because the painter of a right-to-left view would
// otherwise mirror the alignment a second time.
int leading_line_flags(bool rtl) {
    return int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter |
               Qt::TextSingleLine);
}

QRect centred_in(const QRect& outer, const QSize& size) {
    // A size larger than `outer` gives a negative offset and overhangs both sides evenly instead
    // of being clipped.
    return {outer.x() + (outer.width() - size.width()) / 2, outer.y() + (outer.height() - size.height()) / 2,
            size.width(), size.height()};
}

void draw_centred_pixmap(QPainter& painter, const QRect& box, const QPixmap& pixmap) {
    // Layout is in logical units: a 48 pixel pixmap with device pixel ratio 2 counts as 24, and
    // would sit off centre if its raw size were used.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap(centred_in(box, size).topLeft(), pixmap);
}

void draw_hover_disc(QPainter& painter, const QRect& zone, QLatin1StringView color) {
    QColor fill(color);
    // 42 of 255 is about 16 per cent opacity, so the card still shows through the disc.
    fill.setAlpha(42);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The disc is 3 units smaller than the zone on each side, so the zone reaches a little beyond
    // what is drawn.
    painter.drawEllipse(zone.adjusted(3, 3, -3, -3));
    painter.restore();
}

void draw_source_text(QPainter& painter, const QRect& rect, const QString& text, bool rtl) {
    // Font and pen stay set on the painter afterwards; paint() restores them at its end. Eliding
    // must measure with the same font that draws, or the text could overrun the rectangle.
    const QFont& font = items::item_fonts().source;
    painter.setFont(font);
    painter.setPen(QColor(palette::TEXT_DIM));
    painter.drawText(rect, leading_line_flags(rtl),
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

// The list's current row looks current wherever the keyboard focus is in the panel: keys
// typed in the search field move it.
bool current_row(const QStyleOptionViewItem& option, const QModelIndex& index, bool select_mode) {
    if (option.state.testFlag(QStyle::State_HasFocus))
        return true;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // In select mode the view's current row is not emphasised unless it has real focus, which
    // leaves the accent outline to the selected cards. Without a view in the option the answer is
    // false.
    return !select_mode && view && view->currentIndex() == index;
}

}  // namespace

// The cache and the settings are held by reference and must outlive the delegate. A given `entity`
// applies to all rows; without one, each row's own key tells what it is.
ItemDelegate::ItemDelegate(ThumbnailCache& thumbnails, const ConfigManager& settings,
                           std::optional<EntityKind> entity, QObject* parent)
    : QStyledItemDelegate(parent),
      thumbnails_(thumbnails),
      settings_(settings),
      entity_(entity),
      clock_(&system_clock()) {}

// Reads the setting on each call, without the cache that density() keeps, and needs no delegate
// state.
QSize ItemDelegate::preview_size(const QString& content_type, const ConfigManager& settings) {
    return item_density(settings.get(keys::UI_DENSITY, QString::fromLatin1(defaults::UI_DENSITY)))
        .preview_size(content_type);
}

const ItemDensity& ItemDelegate::density() const {
    if (!density_current_) {
        density_ = item_density(settings_.get(keys::UI_DENSITY, QString::fromLatin1(defaults::UI_DENSITY)));
        density_current_ = true;
        // The settings file is read again on the next turn, not for every row of this one.
        if (QCoreApplication::instance())
            QTimer::singleShot(0, this, [this] { density_current_ = false; });
    }
    return density_;
}

QRect ItemDelegate::card_rect(const QRect& rect, const Record& row) {
    if (record::text_or_empty(row.value(record::SECTION_LABEL)).isEmpty())
        return rect;
    // Only the top moves down. sizeHint() adds the same SECTION_HEIGHT to such rows, so the card
    // below a heading is as tall as one without; the two must change together.
    return rect.adjusted(0, SECTION_HEIGHT, 0, 0);
}

ItemZones ItemDelegate::action_rects(const QRect& rect, bool rtl) {
    const int top = rect.y() + rect.height() / 2 - ZONE_SIZE / 2;
    // The negated flag turns the leading edge into the trailing one. If ZONE_SIZE were 30, a card
    // at x 0 and 300 wide would have delete at 264 and pin at 230 left to right, and delete at 6
    // and pin at 40 right to left.
    const int remove_x = leading_x(rect, ZONE_EDGE_GAP, ZONE_SIZE, !rtl);
    const int pin_x = rtl ? remove_x + ZONE_SIZE + ZONE_GAP : remove_x - ZONE_GAP - ZONE_SIZE;
    return {QRect(pin_x, top, ZONE_SIZE, ZONE_SIZE), QRect(remove_x, top, ZONE_SIZE, ZONE_SIZE)};
}

ItemZones ItemDelegate::interactive_rects(const QRect& rect, bool rtl) const {
    ItemZones zones = action_rects(rect, rtl);
    // Tiles keep the horizontal places but move both zones to the top. Outside the gallery the
    // result equals action_rects(), which is why paint_row() can call that directly.
    if (gallery_mode_) {
        zones.pin.moveTop(rect.y() + ZONE_EDGE_GAP);
        zones.remove.moveTop(rect.y() + ZONE_EDGE_GAP);
    }
    return zones;
}

EntityKind ItemDelegate::row_entity(const Record& row) const {
    if (entity_)
        return *entity_;
    // The entity is half of the thumbnail key, so a history row and a favorite with the same id do
    // not share a picture. A row that names no entity counts as history.
    return ItemListModel::item_key(row).entity.value_or(EntityKind::History);
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Tiles are square and get no extra height for a section label.
    if (gallery_mode_)
        return {gallery_tile_, gallery_tile_};
    const Record row = index.data(ItemListModel::ITEM_ROLE).toMap();
    int height = density().row_height(delegate_row_type(row));
    if (!record::text_or_empty(row.value(record::SECTION_LABEL)).isEmpty())
        height += SECTION_HEIGHT;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // A row spans the viewport, so its width follows the view; the option's rectangle serves when
    // there is no view.
    return {view ? view->viewport()->width() : option.rect.width(), height};
}

QPixmap ItemDelegate::thumbnail(const Record& row, const QSize& size) const {
    const ThumbnailCacheKey key{row_entity(row), ItemListModel::item_id(row)};
    // Bytes already in the row are used first. Otherwise the row's fingerprint identifies the
    // picture and the cache gets a function to read the bytes by id. With no fingerprint or no
    // byte source the result is a null pixmap, which callers replace with the type icon.
    if (const QByteArray blob = row.value(record::CONTENT_BLOB).toByteArray(); !blob.isEmpty())
        return thumbnails_.request_thumbnail(key, blob, size.width(), size.height());
    const std::optional<ImageFingerprint> fingerprint = ImageFingerprint::of_row(row);
    if (!fingerprint || !stored_bytes_)
        return {};
    return thumbnails_.request_thumbnail(
        key, *fingerprint, [bytes = stored_bytes_, id = key.id] { return bytes->read(id); }, size.width(),
        size.height());
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Record row = index.data(ItemListModel::ITEM_ROLE).toMap();
    // The helpers below change font and pen freely; this save and the restore at the end keep that
    // from reaching the next row.
    painter->save();
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRect outer = option.rect.adjusted(ROW_INSET_X, ROW_INSET_Y, -ROW_INSET_X, -ROW_INSET_Y);
    if (const QString section = record::text_or_empty(row.value(record::SECTION_LABEL)); !section.isEmpty()) {
        const QFont& font = items::item_fonts().heading;
        // A row 300 wide is 292 after the insets, and its heading gets 276, starting 8 inside the
        // card's edge.
        const QRect band(outer.x() + 8, outer.y(), outer.width() - 16, SECTION_HEIGHT - 2);
        painter->setFont(font);
        painter->setPen(QColor(palette::TEXT_DIM));
        painter->drawText(band, leading_line_flags(rtl),
                          QFontMetrics(font).elidedText(section, Qt::ElideRight, band.width()));
    }
    const QRect card = card_rect(outer, row);
    if (gallery_mode_)
        paint_tile(*painter, option, index, row, card);
    else
        paint_row(*painter, option, index, row, card);
    painter->restore();
}

void ItemDelegate::paint_card(QPainter& painter, const QRect& card, const Record& row, bool hovered,
                              bool focused) const {
    const bool selected = delegate_row_flag(row, record::SELECTED);
    QColor fill(palette::BG_CARD);
    // The first match wins: selected, then pinned, then hovered. Hovering over a pinned card
    // therefore changes only its outline, and focus shows in the outline alone.
    if (selected)
        fill = QColor(SELECTED_CARD);
    else if (record::is_pinned(row))
        fill = QColor(palette::BG_PINNED);
    else if (hovered)
        fill = QColor(palette::BG_HOVER);
    const QLatin1StringView outline = selected || focused ? palette::ACCENT : hovered ? palette::ACCENT_DIM
                                                                                      : palette::BORDER;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(outline), 1));
    painter.setBrush(fill);
    // A pen 1 wide is centred on its path, so the half unit inset puts the line on whole pixels
    // and inside the card.
    painter.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.restore();
}

void ItemDelegate::paint_zones(QPainter& painter, const ItemZones& zones, const Record& row, bool hovered,
                               bool focused) const {
    const bool pinned = record::is_pinned(row);
    const ItemRowKey key = ItemListModel::item_key(row);
    // A pinned row shows its pin at all times as a state mark; otherwise the pin appears, like the
    // delete icon, only under the pointer or on the current row.
    if (pinned || hovered || focused) {
        // The hot zone is matched by item key and zone, not by row number, so the highlight stays
        // with its item when rows shift.
        const bool hot = hot_action_ == ItemHotAction{key, PIN_ZONE};
        if (hot)
            draw_hover_disc(painter, zones.pin, palette::ACCENT);
        const QPixmap pin = pinned ? items::item_icon_pixmap(QStringLiteral("pin_filled"), palette::ACCENT,
                                                             palette::ACCENT, 24, 24, hot)
                                   : items::item_icon_pixmap(QStringLiteral("pin"), palette::TEXT_DIM,
                                                             QStringLiteral("#FFFFFF"), 24, 24, hot);
        draw_centred_pixmap(painter, zones.pin, pin);
    }
    if (hovered || focused) {
        const bool hot = hot_action_ == ItemHotAction{key, DELETE_ZONE};
        if (hot)
            draw_hover_disc(painter, zones.remove, palette::RED);
        draw_centred_pixmap(painter, zones.remove,
                            items::item_icon_pixmap(QStringLiteral("trash"), palette::RED, palette::RED, 22, 22, hot));
    }
}

void ItemDelegate::paint_row(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             const Record& row, const QRect& card) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool select_mode = delegate_row_flag(row, record::SELECT_MODE);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = current_row(option, index, select_mode);
    paint_card(painter, card, row, hovered, focused);

    const QString type = delegate_row_type(row);
    const QSize preview = density().preview_size(type);
    const int centre_y = card.y() + card.height() / 2;
    // In select mode the preview starts at 38: 10 of inset, 18 for the selection box and 10 of
    // space after it.
    const QRect box(leading_x(card, select_mode ? 38 : 10, preview.width(), rtl), centre_y - preview.height() / 2,
                    preview.width(), preview.height());
    if (select_mode) {
        items::draw_selection_box(painter,
                                  QRect(leading_x(card, 10, SELECTION_BOX, rtl), centre_y - SELECTION_BOX / 2,
                                        SELECTION_BOX, SELECTION_BOX),
                                  delegate_row_flag(row, record::SELECTED));
    }
    if (type == QStringLiteral("image")) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(palette::BORDER), 1));
        painter.setBrush(QColor(LIST_WELL));
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.restore();
        // Asking for 6 less than the box each way leaves a margin of 3 around the picture, so the
        // rounded border stays visible.
        const QPixmap pixmap = thumbnail(row, box.size() - QSize(6, 6));
        if (!pixmap.isNull())
            draw_centred_pixmap(painter, box, pixmap);
        else
            items::draw_type_icon(painter, centred_in(box, {30, 30}), type);
    } else {
        items::draw_type_icon(painter, box, type);
    }

    // The text column runs from beside the preview to the zones (to the edge in select mode).
    const int trailing_gap = select_mode ? 10 : 92;
    // With a card at x 4, 292 wide, a preview 40 wide and no select mode, the column runs from 64
    // to 204 left to right and from 96 to 236 right to left, 140 wide in both.
    const int column_start = rtl ? card.x() + trailing_gap : box.x() + box.width() + 10;
    const int column_end = rtl ? box.x() - 10 : card.x() + card.width() - trailing_gap;
    // A narrow card can put the end before the start; the column is then empty rather than of
    // negative width.
    const int column_width = std::max(0, column_end - column_start);
    items::draw_highlighted_text(painter, QRect(column_start, card.y() + 8, column_width, 22), items::row_title(row),
                                 record::text_or_empty(row.value(record::HIGHLIGHT_QUERY)),
                                 items::item_fonts().title, rtl);

    const QRect source_band(column_start, card.y() + card.height() - 25, column_width, 18);
    // The badges are drawn first because the width they report decides how much is left for the
    // source text. If they take 60, the text gives up 68 at its trailing end, including a gap of
    // 8.
    const int badges = items::draw_tag_badges(painter, source_band, row.value(record::ROW_TAGS).toList(), rtl, 2);
    QRect source_rect = source_band;
    if (badges > 0)
        source_rect = rtl ? source_band.adjusted(badges + 8, 0, 0, 0) : source_band.adjusted(0, 0, -(badges + 8), 0);
    draw_source_text(painter, source_rect, items::row_source_line(row, *clock_), rtl);

    // Select mode draws no zones, which is why the text column could use that space.
    if (!select_mode)
        paint_zones(painter, action_rects(card, rtl), row, hovered, focused);
}

void ItemDelegate::paint_tile(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                              const Record& row, const QRect& card) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool select_mode = delegate_row_flag(row, record::SELECT_MODE);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = current_row(option, index, select_mode);
    paint_card(painter, card, row, hovered, focused);

    // The bottom 38 units hold the source line: it starts 34 above the card's lower edge, 4 below
    // the well, and ends 8 above that edge.
    const QRect well = card.adjusted(8, 8, -8, -38);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(TILE_WELL));
    painter.drawRoundedRect(well, 5, 5);
    painter.restore();
    // Only images are decoded: a file item's bytes are its snapshot archive.
    const QString type = delegate_row_type(row);
    const QPixmap pixmap = type == QStringLiteral("image") ? thumbnail(row, well.size() - QSize(8, 8)) : QPixmap();
    if (!pixmap.isNull())
        draw_centred_pixmap(painter, well, pixmap);
    else
        items::draw_type_icon(painter, centred_in(well, {36, 36}), type);

    QString source = items::row_source_line(row, *clock_);
    if (const QString group = record::text_or_empty(row.value(record::GALLERY_GROUP)); !group.isEmpty())
        source = group + QStringLiteral("  \u00B7  ") + source;
    draw_source_text(painter, QRect(card.x() + 8, card.y() + card.height() - 34, card.width() - 16, 26), source, rtl);
    // Drawn after the picture so that the badges lie over the lower part of the well. Their width
    // is not needed, since the source text has a line of its own.
    items::draw_tag_badges(painter, QRect(well.x() + 6, well.y() + well.height() - 24, well.width() - 12, 18),
                           row.value(record::ROW_TAGS).toList(), rtl, 2);

    // The selection box takes the top leading corner and replaces the zones, so a tile shows one
    // or the other.
    if (select_mode) {
        items::draw_selection_box(painter,
                                  QRect(leading_x(card, 10, SELECTION_BOX, rtl), card.y() + 10, SELECTION_BOX,
                                        SELECTION_BOX),
                                  delegate_row_flag(row, record::SELECTED));
    } else {
        paint_zones(painter, interactive_rects(card, rtl), row, hovered, focused);
    }
}

}  // namespace quarlo
