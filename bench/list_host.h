#pragma once
// What an item list needs of the program, with fakes where the list never reaches the
// system: the item services over a private folder, with a thumbnail cache decoding through
// `decoder`.

#include <QTemporaryDir>

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/share/windows_share_service.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "ui/items/item_services.h"
#include "utils/config_manager.h"

namespace quarlo::bench {

struct ListHost {
    explicit ListHost(ThumbnailCache::Decoder decoder = &ThumbnailCache::decode_thumbnail_image)
        : thumbnails(std::move(decoder)) {}
    ~ListHost() { services.shutdown(); }

    QTemporaryDir dir;
    FakeAppPaths paths{dir.filePath(QStringLiteral("paths"))};
    ConfigManager settings{dir.filePath(QStringLiteral("config.json")), dir.filePath(QStringLiteral("defaults.json"))};
    FakeClipboard clipboard;
    SelfCopyGuard guard;
    PayloadWriter writer{clipboard, guard, paths};
    WindowsShareService share;
    ThumbnailCache thumbnails;
    TempPngRegistry temp_pngs{paths};
    ItemServices services{writer, clipboard, paths, settings, share, thumbnails, temp_pngs};
};

}  // namespace quarlo::bench
