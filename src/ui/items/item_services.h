#pragma once
// What the item views need of the running program, built once by the entry point and handed
// to the views: guarded clipboard writes, file-item transfer with its drop folders, sharing,
// the image editor, the thumbnail cache, the temporary PNG registry and the settings.

#include "ui/items/file_item_transfer.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/items/item_clipboard.h"
#include "ui/items/item_sharing.h"
#include "ui/items/temp_png_registry.h"
#include "ui/items/thumbnail_cache.h"

namespace quarlo {

class AppPaths;
class ClipboardAccess;
class ConfigManager;
class PayloadWriter;
class WindowsShareService;

class ItemServices {
public:
    /// `clipboard` is the entry's one clipboard, the one `writer` writes through.
    ItemServices(PayloadWriter& writer, ClipboardAccess& clipboard, AppPaths& paths,
                 ConfigManager& settings, WindowsShareService& share_service, ThumbnailCache& thumbnails = thumbnail_cache(),
                 TempPngRegistry& temp_pngs = temp_png_registry());
    ItemServices(const ItemServices&) = delete;
    ItemServices& operator=(const ItemServices&) = delete;

    ItemClipboard& clipboard() { return clipboard_; }
    FileItemTransfer& files() { return files_; }
    ItemSharing& sharing() { return sharing_; }
    ImageEditorLauncher& editors() { return editors_; }
    ThumbnailCache& thumbnails() { return thumbnails_; }
    TempPngRegistry& temp_pngs() { return temp_pngs_; }
    ConfigManager& settings() { return settings_; }

    /// The shutdown step of the item views: removes the drop folders, then stops the
    /// thumbnail, share and image editor workers (waiting for running work). Runs before the
    /// database closes; later calls do nothing more.
    void shutdown();

private:
    ItemClipboard clipboard_;
    FileItemTransfer files_;
    ItemSharing sharing_;
    ImageEditorLauncher editors_;
    ThumbnailCache& thumbnails_;
    TempPngRegistry& temp_pngs_;
    ConfigManager& settings_;
};

}  // namespace quarlo
