/*
 * Builds the helpers the item views share and, at shutdown, hands the stop on to those with
 * folders or workers to end.
 */
#include "ui/items/item_services.h"

namespace quarlo {

// files_ is built from clipboard_, so clipboard_ must stay declared before it.
ItemServices::ItemServices(PayloadWriter& writer, ClipboardAccess& clipboard, AppPaths& paths,
                           ConfigManager& settings, WindowsShareService& share_service,
                           ThumbnailCache& thumbnails, TempPngRegistry& temp_pngs)
    : clipboard_(writer),
      files_(clipboard_),
      sharing_(share_service, paths),
      editors_(settings, clipboard, share_service, paths),
      thumbnails_(thumbnails),
      temp_pngs_(temp_pngs),
      settings_(settings) {}

void ItemServices::shutdown() {
    files_.cleanup_file_drop_dirs();
    thumbnails_.shutdown_workers();
    sharing_.shutdown();
    editors_.shutdown();
}

}  // namespace quarlo
