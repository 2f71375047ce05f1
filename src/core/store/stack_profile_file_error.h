#pragma once
// A Stack profile file or record list that cannot be imported. The text is shown to the user;
// the counts tell what was stored before the import ended (profiles created stay).

#include "core/store/profile_import_counts.h"

#include <stdexcept>
#include <string>

namespace quarlo {

class StackProfileFileError : public std::runtime_error {
public:
    explicit StackProfileFileError(const std::string& message, ProfileImportCounts counts = {})
        : std::runtime_error(message), counts_(counts) {}
    const ProfileImportCounts& counts() const { return counts_; }

private:
    ProfileImportCounts counts_;
};

}  // namespace quarlo
