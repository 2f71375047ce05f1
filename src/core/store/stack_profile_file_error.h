#pragma once
// A Stack profile file or record list that cannot be imported. The sentence is shown to the
// user; the counts tell what was stored before the import ended (profiles created stay).

#include "core/store/profile_import_counts.h"
#include "utils/user_error.h"

#include <string>

namespace quarlo {

class StackProfileFileError : public UserError {
public:
    explicit StackProfileFileError(const std::string& message, ProfileImportCounts counts = {})
        : UserError(QString::fromStdString(message)), counts_(counts) {}
    /// `technical` for the log, where the sentence says it in the user's words.
    StackProfileFileError(const QString& sentence, const std::string& technical,
                          ProfileImportCounts counts)
        : UserError(sentence, technical), counts_(counts) {}
    const ProfileImportCounts& counts() const { return counts_; }

private:
    ProfileImportCounts counts_;
};

}  // namespace quarlo
