#pragma once
// UTF-8 to text that keeps a leading U+FEFF: QString::fromUtf8 drops it as a byte-order mark,
// but inside a stored text or a file's value it is part of the text.

#include <QByteArrayView>
#include <QString>

namespace quarlo {

QString text_from_utf8(QByteArrayView utf8);

}  // namespace quarlo
