#pragma once
// The bundle of a drag of one list row: the program's own formats for its drop targets and
// the item's content for other programs.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QMimeData>
#include <QString>

#include <memory>
#include <optional>

namespace quarlo {

class FileItemTransfer;
class TempPngRegistry;

namespace items {

struct ItemDragBundle {
    /// Null when no drag is possible.
    std::unique_ptr<QMimeData> mime;
    /// The temporary PNG of an image drag, for the deferred deletion once the drag ended.
    std::optional<QString> temp_png;
};

/// Builds the bundle for a drag of `item` whose row entity is `entity`. An image goes as
/// image data, as "image/png" and as the URL of a private temporary PNG; a file item as its
/// files (restored from the snapshot when needed); text and links as text, a valid link also
/// as its URL. An image that does not decode or cannot be written gives no bundle.
/// Interface thread only.
ItemDragBundle build_drag_mime(const Record& item, EntityKind entity, TempPngRegistry& temp_pngs,
                               FileItemTransfer& files);

}  // namespace items
}  // namespace quarlo
