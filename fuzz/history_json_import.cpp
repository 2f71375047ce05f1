// A history export (JSON) from anywhere, merged into an empty store: the count reported is
// the number of rows that are there afterwards.

#include "core/store/data_transfer.h"
#include "support/counted_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The import as the store offers it, without an age limit.
    const auto import = [](quarlo::Database& db, const QString& path) {
        return quarlo::import_json(db, path);
    };
    quarlo::fuzz::import_counted(data, size, QStringLiteral("history.json"), import,
                                 "clipboard_items");
    return 0;
}
