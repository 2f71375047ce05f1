// A favorites export from anywhere, merged into an empty store: the count reported is the
// number of favorites that are there afterwards.

#include "core/store/data_transfer.h"
#include "support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarlo;
    fuzz::StoreWorld& world = fuzz::store_world();
    const QString path = fuzz::write_private_file(QStringLiteral("import/favorites.json"),
                                                  fuzz::input_bytes(data, size));
    const TransferOutcome outcome = import_favorites_json(world.db, path);
    if (outcome.count != world.count_rows("favorites"))
        fuzz::fail("the import counted favorites that are not stored");
    world.empty();
    return 0;
}
