// A Stack profile file from anywhere, imported into an empty store: refusals are the
// documented exceptions, and what is counted as imported is there afterwards.

#include "core/store/stack_profile_file.h"
#include "support/fuzz_world.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarlo;
    fuzz::StoreWorld& world = fuzz::store_world();
    const QString path = fuzz::write_private_file(QStringLiteral("import/profiles.json"),
                                                  fuzz::input_bytes(data, size));
    try {
        const ProfileImportCounts counts = import_stack_profiles(world.db, path);
        if (counts.imported != world.count_rows("stack_profiles"))
            fuzz::fail("the import counted profiles that are not stored");
    } catch (const std::exception&) {
        // Every refusal of a file is one of these; anything else escapes and ends the run.
    }
    world.empty();
    return 0;
}
