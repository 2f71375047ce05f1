#pragma once
// One Locked Note as the engine hands it out. Times are the stored UTC texts; the last two are
// empty until first set. A damaged note did not open under the key: it has no text.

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
    bool damaged = false;
};

}  // namespace quarlo
