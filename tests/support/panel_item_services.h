#pragma once
// The item views' services a panel under test is built with, over a suite's Stack parts
// (their scripted clipboard and real payload writer) and settings, with a thumbnail cache of
// its own: the process-wide one decodes nothing more once a shutdown stopped it. Suites that
// include it link quarlo_ui.

#include "core/share/windows_share_service.h"
#include "support/stack_parts.h"
#include "ui/items/item_services.h"

namespace quarlo::test {

struct PanelItemServices {
    PanelItemServices(StackParts& parts, ConfigManager& settings)
        : items(parts.writer, parts.clipboard, parts.paths, settings, share, thumbnails) {}
    ~PanelItemServices() { items.shutdown(); }
    PanelItemServices(const PanelItemServices&) = delete;
    PanelItemServices& operator=(const PanelItemServices&) = delete;

    WindowsShareService share;
    ThumbnailCache thumbnails;
    ItemServices items;
};

}  // namespace quarlo::test
