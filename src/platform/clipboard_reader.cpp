#include "platform/clipboard_reader.h"

namespace quarlo {

bool ClipboardReader::is_secret() {
    const QString hint = QString::fromLatin1(SECRET_HINT_FORMAT);
    if (!formats().contains(hint))
        return false;
    return data(hint).value_or(QByteArray()).trimmed() == "secret";
}

}  // namespace quarlo
