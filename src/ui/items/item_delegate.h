#pragma once
// Sizes and paints every row of an item list from its row map: a rounded card with the type
// icon or image preview, the title with the search match highlighted, the source line with
// tag badges, the pin and delete zones, the bulk-selection box and a group heading; square
// image tiles in gallery mode. Nothing is a widget; thumbnails come from the cache without
// waiting. Interface thread only.

#include "core/store/entity_kind.h"
#include "ui/items/item_density.h"
#include "ui/items/item_list_model.h"

#include <QRect>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

namespace quarlo {

class Clock;
class ConfigManager;
class StoredItemBytes;
class ThumbnailCache;

/// The zone under the pointer or being pressed: the row's key and "pin" or "delete".
struct ItemHotAction {
    ItemRowKey key;
    QString zone;

    friend bool operator==(const ItemHotAction&, const ItemHotAction&) = default;
};

/// The pin and delete zones of a row or tile.
struct ItemZones {
    QRect pin;
    QRect remove;
};

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int SECTION_HEIGHT = 28;
    static constexpr int ZONE_SIZE = 40;
    static constexpr int DEFAULT_GALLERY_TILE = 184;
    static inline const QString PIN_ZONE = QStringLiteral("pin");
    static inline const QString DELETE_ZONE = QStringLiteral("delete");

    /// `entity` is the kind of the list's rows; none for a list of both kinds, each row of the
    /// kind its `_collection_entity` names.
    ItemDelegate(ThumbnailCache& thumbnails, const ConfigManager& settings,
                 std::optional<EntityKind> entity = EntityKind::History, QObject* parent = nullptr);

    /// The preview box of a row of `content_type` at the density the settings hold now.
    static QSize preview_size(const QString& content_type, const ConfigManager& settings);
    /// The rect without the group heading's band when the row has one.
    static QRect card_rect(const QRect& rect, const Record& row);
    /// The pin and delete zones of a list row's card.
    static ItemZones action_rects(const QRect& rect, bool rtl);
    /// The zones of a card in the current mode, as painted.
    ItemZones interactive_rects(const QRect& rect, bool rtl) const;
    /// The entity a row's signals and thumbnails carry: a row of a list of both kinds that
    /// names none is a history row.
    EntityKind row_entity(const Record& row) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool gallery_mode() const { return gallery_mode_; }
    void set_gallery_mode(bool on) { gallery_mode_ = on; }
    int gallery_tile() const { return gallery_tile_; }
    void set_gallery_tile(int side) { gallery_tile_ = side; }
    const std::optional<ItemHotAction>& hot_action() const { return hot_action_; }
    void set_hot_action(const std::optional<ItemHotAction>& action) { hot_action_ = action; }
    const std::optional<EntityKind>& entity() const { return entity_; }
    /// The clock the rows' ages are told by.
    void set_clock(const Clock& clock) { clock_ = &clock; }
    /// Where the thumbnails of rows read without their bytes get them from; without it such
    /// rows show the placeholder.
    void set_stored_bytes(std::shared_ptr<const StoredItemBytes> bytes) { stored_bytes_ = std::move(bytes); }

private:
    /// The density setting, read once per turn of the event loop.
    const ItemDensity& density() const;
    void paint_row(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const Record& row, const QRect& card) const;
    void paint_tile(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const Record& row, const QRect& card) const;
    void paint_card(QPainter& painter, const QRect& card, const Record& row, bool hovered, bool focused) const;
    void paint_zones(QPainter& painter, const ItemZones& zones, const Record& row, bool hovered,
                     bool focused) const;
    QPixmap thumbnail(const Record& row, const QSize& size) const;

    ThumbnailCache& thumbnails_;
    const ConfigManager& settings_;
    const std::optional<EntityKind> entity_;
    const Clock* clock_;
    std::shared_ptr<const StoredItemBytes> stored_bytes_;
    bool gallery_mode_ = false;
    int gallery_tile_ = DEFAULT_GALLERY_TILE;
    std::optional<ItemHotAction> hot_action_;
    mutable ItemDensity density_;
    mutable bool density_current_ = false;
};

}  // namespace quarlo
