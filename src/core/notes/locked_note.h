#pragma once
// One decrypted Locked Note as the engine hands it out. Times are the stored UTC texts; the
// last two are empty until first set.

#include <QString>

namespace quarlo {

struct LockedNote {
    qint64 id = 0;
    QString label;
    QString plaintext;
    QString created_at;
    QString category;
    QString updated_at;
    QString last_used_at;
};

}  // namespace quarlo
