#pragma once
// What a panel under test is built over: a real temporary store, the Stack over the suite's
// Stack parts, and the item views' services. Suites that include it link quarlo_ui and the
// test fixtures.

#include "core/stack/clipboard_stack.h"
#include "store_fixture.h"
#include "support/panel_item_services.h"
#include "support/stack_parts.h"

#include <QString>

namespace quarlo::test {

// The store is initialised before the Stack reads its saved session from it.
struct InitialisedStore : StoreFixture {
    InitialisedStore() { db().init_db(); }
};

struct PanelWorld {
    PanelWorld()
        : stack_parts(store.env.path(QStringLiteral("stack"))),
          stack(&store.db(), stack_parts.services()),
          items(stack_parts, store.settings) {}
    PanelWorld(const PanelWorld&) = delete;
    PanelWorld& operator=(const PanelWorld&) = delete;

    InitialisedStore store;
    StackParts stack_parts;
    ClipboardStack stack;
    PanelItemServices items;
};

}  // namespace quarlo::test
