/*
 * Decodes UTF-8 with a new decoder per call.
 */
#include "utils/utf8_text.h"

#include <QStringDecoder>

namespace quarlo {

QString text_from_utf8(QByteArrayView utf8) {
    // Without this flag a leading EF BB BF would vanish.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

}  // namespace quarlo
