/*
 * Hashes a byte view with one OpenSSL call and returns the digest as 64 hexadecimal characters.
 */
#include "utils/sha256.h"

#include <QByteArray>

#include <openssl/sha.h>

namespace quarlo {

QString sha256_hex(QByteArrayView bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()), digest);
    // fromRawData does not copy; toHex builds its own buffer while digest is still in scope.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH).toHex());
}

}  // namespace quarlo
