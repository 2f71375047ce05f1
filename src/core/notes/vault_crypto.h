#pragma once
// The cryptography of Locked Notes on OpenSSL 3's libcrypto: the PIN-derived key, and note
// blobs laid out as IV (16) | AES-256-CBC ciphertext with PKCS#7 padding | HMAC-SHA256 (32)
// of IV and ciphertext under the same key. The MAC is checked before anything is decrypted.

#include <openssl/types.h>

#include <QByteArray>
#include <QByteArrayView>

#include "core/notes/secret_bytes.h"

namespace quarlo::vault {

inline constexpr int ITERATIONS = 600000;
inline constexpr int SALT_LEN = 16;
inline constexpr int KEY_LEN = 32;
inline constexpr int IV_LEN = 16;
inline constexpr int MAC_LEN = 32;
/// The shortest blob the reader looks at: an IV and a MAC around no ciphertext.
inline constexpr int MIN_BLOB_LEN = IV_LEN + MAC_LEN;

/// The algorithms fetched once from the library's default providers.
struct CryptoSuite {
    EVP_CIPHER* aes_256_cbc = nullptr;
    EVP_MAC* hmac = nullptr;
    EVP_MD* sha256 = nullptr;
};

/// The algorithms; throws VaultError ("Locked Notes encryption is unavailable. ...") when
/// the library cannot provide them.
const CryptoSuite& load_crypto();

/// PBKDF2-HMAC-SHA256 of `secret` with `salt`, KEY_LEN bytes.
SecretBytes derive_key(QByteArrayView secret, QByteArrayView salt, int iterations = ITERATIONS);
QByteArray hmac_sha256(QByteArrayView key, QByteArrayView data);
/// `count` bytes from the library's secure random source.
QByteArray random_bytes(int count);

/// A new blob for `plaintext` under a fresh IV.
QByteArray encrypt(QByteArrayView plaintext, const SecretBytes& key);
/// The plaintext of a blob; throws NoteBlobError for a short blob, a MAC that does not match
/// (a wrong key always ends here), a ciphertext of partial blocks or bad padding.
SecretBytes decrypt(QByteArrayView blob, const SecretBytes& key);

}  // namespace quarlo::vault
