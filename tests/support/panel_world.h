#pragma once
// What a panel under test is built over: a real temporary store, the Stack over the suite's
// Stack parts, and the item views' services, with the panel built through the harness.
// Suites that include it link quarlo_ui and the test fixtures.

#include "store_fixture.h"
#include "support/panel_harness.h"

#include <QString>

namespace quarlo::test {

// The store is initialised before the Stack reads its saved session from it.
struct InitialisedStore : StoreFixture {
    InitialisedStore() { db().init_db(); }
};

// Holds the store so that it exists before the harness built over it.
struct PanelStore {
    InitialisedStore store;
};

struct PanelWorld : PanelStore, PanelHarness {
    PanelWorld() : PanelHarness(store.env.path(QStringLiteral("stack")), store.settings, &store.db()) {}
};

}  // namespace quarlo::test
