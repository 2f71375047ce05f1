// A history export (CSV) from anywhere, merged into an empty store: the count reported is
// the number of rows that are there afterwards.

#include "core/store/data_transfer.h"
#include "support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarlo;
    fuzz::StoreWorld& world = fuzz::store_world();
    const QString path = fuzz::write_private_file(QStringLiteral("import/history.csv"),
                                                  fuzz::input_bytes(data, size));
    const TransferOutcome outcome = import_csv(world.db, path);
    if (outcome.count != world.count_rows("clipboard_items"))
        fuzz::fail("the import counted rows that are not stored");
    world.empty();
    return 0;
}
