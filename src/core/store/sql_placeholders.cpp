#include "core/store/sql_placeholders.h"

namespace quarlo {

// Puts a comma before each mark but the first; a count of 0 gives empty text.
QByteArray sql_placeholders(qsizetype count) {
    QByteArray out;
    out.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        out.append(i == 0 ? "?" : ",?");
    return out;
}

}  // namespace quarlo
