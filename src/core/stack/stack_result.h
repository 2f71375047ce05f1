#pragma once
// What one copy step of the Clipboard Stack did.

#include <QString>

namespace quarlo {

struct StackResult {
    /// The entry is on the clipboard.
    bool ok = false;
    /// The entry was marked completed and the next one made active.
    bool advanced = false;
    /// No entry is left to hand out.
    bool completed = false;
    /// "pending", "empty", "clipboard", or empty.
    QString reason;

    friend bool operator==(const StackResult&, const StackResult&) = default;
};

}  // namespace quarlo
