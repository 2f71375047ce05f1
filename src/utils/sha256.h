#pragma once

#include <QByteArrayView>
#include <QString>

namespace quarlo {

/// Lower-case hexadecimal SHA-256 of `bytes`. OpenSSL's, which uses the processor's SHA
/// instructions: over ten times faster than Qt's on a large copy, and the same digest.
QString sha256_hex(QByteArrayView bytes);

}  // namespace quarlo
