#pragma once
// What an import of Stack profile records did.

namespace quarlo {

struct ProfileImportCounts {
    int imported = 0;
    int skipped = 0;
};

}  // namespace quarlo
