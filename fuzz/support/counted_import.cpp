/*
 * Takes an input through a file into the shared store; the table's row count can stand for this
 * import alone only because the store is empty before and after.
 */
#include "counted_import.h"

#include "fuzz_world.h"

namespace quarlo::fuzz {

void import_counted(const uint8_t* data, size_t size, const QString& file_name, Import import,
                    const char* table) {
    StoreWorld& world = store_world();
    const QString path =
        write_private_file(QStringLiteral("import/") + file_name, input_bytes(data, size));
    const TransferOutcome outcome = import(world.db, path);
    if (outcome.count != world.count_rows(table))
        fail("the import counted rows that are not stored");
    world.empty();
}

}  // namespace quarlo::fuzz
