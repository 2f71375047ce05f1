#pragma once
// The panel under test or benchmark, built in one place over fakes: the Stack's scripted
// clipboard, desktop and keyboard, the item views' services and a pointer watch that never
// reports, over the caller's settings and store. Its parts are reached the way a user's tools
// reach them, by type and objectName, so the window keeps only what the program itself uses.
// Header-only: suites and benchmarks that include it link quarlo_ui.

#include "core/stack/clipboard_stack.h"
#include "platform/fake/fake_pointer_watch.h"
#include "support/panel_item_services.h"
#include "support/stack_parts.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/history_clearing.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/pause_banner.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tags_panel.h"
#include "ui/panel/welcome_banner.h"
#include "utils/clock.h"

#include <QLabel>
#include <QString>

#include <memory>

namespace quarlo::test {

// How the harness builds a panel.
struct PanelOptions {
    /// Without a store the panel's data operations do nothing.
    bool with_store = true;
    /// The system clock when unset.
    const Clock* clock = nullptr;
    bool build_on_first_use = false;
    QuarloClipboardWindow::OpenCallbacks callbacks = {};
    /// A watch that never reports when unset.
    QuarloClipboardWindow::PointerWatchFactory pointer_watches = {};
    /// The harness's settings when unset.
    ConfigManager* settings = nullptr;
};

class PanelHarness {
public:
    using Options = PanelOptions;

    /// The Stack's fakes and folders live in `folder`; the panel reads `settings` and `db`.
    PanelHarness(const QString& folder, ConfigManager& panel_settings, Database* store)
        : settings(panel_settings),
          db(store),
          stack_parts(folder),
          stack(store, stack_parts.services()),
          items(stack_parts, panel_settings) {}
    PanelHarness(const PanelHarness&) = delete;
    PanelHarness& operator=(const PanelHarness&) = delete;
    // The panel goes before the services it was built over.
    ~PanelHarness() { panel_.reset(); }

    /// A panel of the caller's own, beside the harness's.
    std::unique_ptr<QuarloClipboardWindow> make_panel(Options options = {}) {
        QuarloClipboardWindow::PointerWatchFactory watches = std::move(options.pointer_watches);
        if (!watches)
            watches = [] { return std::make_unique<FakePointerWatch>(); };
        return std::make_unique<QuarloClipboardWindow>(
            QuarloClipboardWindow::Services{options.settings ? *options.settings : settings, stack, items.items,
                                            options.with_store ? db : nullptr,
                                            options.clock ? *options.clock : system_clock(),
                                            options.build_on_first_use},
            std::move(options.callbacks), std::move(watches));
    }
    /// Builds the harness's panel, in place of one built before.
    QuarloClipboardWindow& build_panel(Options options = {}) {
        panel_.reset();
        panel_ = make_panel(std::move(options));
        return *panel_;
    }
    QuarloClipboardWindow& panel() const { return *panel_; }
    bool has_panel() const { return panel_ != nullptr; }
    void drop_panel() { panel_.reset(); }

    /// The panel's part of type `Part` (named `name` when given), its contents built first.
    template <class Part>
    Part* part(const QString& name = {}) const {
        panel_->ensure_built();
        return panel_->findChild<Part*>(name);
    }
    HistoryDeletions* history_deletions() const { return part<HistoryDeletions>(); }
    HistoryPinWriter* history_pins() const { return part<HistoryPinWriter>(); }
    HistoryClearing* history_clearing() const { return part<HistoryClearing>(); }
    HistoryMultiSelect* multi_select() const { return part<HistoryMultiSelect>(); }
    PauseBanner* pause_banner() const { return part<PauseBanner>(QStringLiteral("pauseBanner")); }
    QLabel* clearing_banner() const { return part<QLabel>(QStringLiteral("clearingBanner")); }
    WelcomeBanner* welcome_banner() const { return part<WelcomeBanner>(QStringLiteral("welcomeBanner")); }
    /// Absent without a store.
    ItemDetailDrawer* detail_drawer() const { return part<ItemDetailDrawer>(QStringLiteral("itemDetail")); }
    TagsPanel* tags_panel() const { return part<TagsPanel>(QStringLiteral("tagsPanel")); }
    CollectionsPanel* collections_panel() const { return part<CollectionsPanel>(QStringLiteral("collectionsPanel")); }

    ConfigManager& settings;
    Database* db;
    StackParts stack_parts;
    ClipboardStack stack;
    PanelItemServices items;

private:
    std::unique_ptr<QuarloClipboardWindow> panel_;
};

}  // namespace quarlo::test
