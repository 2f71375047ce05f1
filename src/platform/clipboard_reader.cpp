#include "platform/clipboard_reader.h"

namespace quarlo {
namespace {

// The hint is one short word.
constexpr qsizetype SECRET_HINT_MAX_BYTES = 64;

}  // namespace

bool ClipboardReader::is_secret() {
    const QString hint = QString::fromLatin1(SECRET_HINT_FORMAT);
    if (!formats().contains(hint))
        return false;
    return data(hint, SECRET_HINT_MAX_BYTES).value_or(QByteArray()).trimmed() == "secret";
}

}  // namespace quarlo
