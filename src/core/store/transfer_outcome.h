#pragma once
// What an export or import did: the number of records and the translated text to show.

#include <QString>

namespace quarlo {

struct TransferOutcome {
    int count = 0;
    QString message;
    /// Of a finished history import given an age limit: the imported rows the age clean-up
    /// would remove at its next run.
    int due_for_cleanup = 0;
};

}  // namespace quarlo
