#pragma once

#include <QString>

namespace quarlo {

/// Whether a clipboard change may be stored, and the refusal reason counted when not.
struct PrivacyDecision {
    bool allow = true;
    QString reason;
};

}  // namespace quarlo
