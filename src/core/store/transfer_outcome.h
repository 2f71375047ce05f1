#pragma once
// What an export or import did: the number of records and the translated text to show.

#include <QString>

namespace quarlo {

struct TransferOutcome {
    int count = 0;
    QString message;
};

}  // namespace quarlo
