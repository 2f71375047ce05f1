/*
 * Derives keys from a secret, and seals and opens authenticated note blobs with OpenSSL. Each
 * operation except random_bytes first takes the algorithms from load_crypto(), which fetches them
 * on its first call. encrypt() writes the IV and ciphertext and appends a MAC over both; decrypt()
 * undoes this in reverse, MAC first. Failures come in two kinds: VaultError for a library call
 * that failed or a key of the wrong length, and NoteBlobError for a blob that cannot be opened.
 */
#include "core/notes/vault_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

#include "core/notes/note_blob_error.h"
#include "core/notes/vault_error.h"

namespace quarlo::vault {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString CRYPTO_UNAVAILABLE_TEXT =
    u"Locked Notes encryption is unavailable. Install the OpenSSL 3 cryptography library "
    "(libcrypto) and start Quarlo Clipboard again."_s;

// Fetched once; a failed fetch stays failed for the run (the providers do not change).
struct FetchedSuite {
    CryptoSuite suite;
    bool complete = false;

    FetchedSuite() {
        suite.aes_256_cbc = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        suite.hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        suite.sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        complete = suite.aes_256_cbc && suite.hmac && suite.sha256;
    }
    ~FetchedSuite() {
        // The free functions accept null, so a partly failed fetch is released the same way.
        EVP_CIPHER_free(suite.aes_256_cbc);
        EVP_MAC_free(suite.hmac);
        EVP_MD_free(suite.sha256);
    }
    // A copy would free the same three algorithms a second time.
    FetchedSuite(const FetchedSuite&) = delete;
    FetchedSuite& operator=(const FetchedSuite&) = delete;
};

// Frees the context on every way out, including the throws between its creation and the end of a
// function.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct MacContextFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacContextFree>;

[[noreturn]] void throw_unavailable() {
    throw VaultError(CRYPTO_UNAVAILABLE_TEXT);
}

const unsigned char* bytes_of(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

// The cipher calls take the key as a bare pointer and read 32 bytes from it, so a shorter buffer
// would be read past its end. An emptied key is refused here too.
void require_key(const SecretBytes& key) {
    if (key.size() != KEY_LEN)
        throw VaultError(u"The Locked Notes key has the wrong length."_s);
}

}  // namespace

const CryptoSuite& load_crypto() {
    // A local static is built once even when two threads make the first call together, which
    // matters because both the interface thread and the key thread derive keys.
    static const FetchedSuite fetched;
    if (!fetched.complete)
        throw_unavailable();
    return fetched.suite;
}

SecretBytes derive_key(QByteArrayView secret, QByteArrayView salt, int iterations) {
    const CryptoSuite& suite = load_crypto();
    SecretBytes key(KEY_LEN);
    // An empty pass must still point somewhere.
    static const char empty_pass = 0;
    const char* pass = secret.isEmpty() ? &empty_pass : secret.data();
    if (PKCS5_PBKDF2_HMAC(pass, int(secret.size()), bytes_of(salt), int(salt.size()), iterations,
                          suite.sha256, KEY_LEN, key.data()) != 1)
        throw_unavailable();
    return key;
}

QByteArray hmac_sha256(QByteArrayView key, QByteArrayView data) {
    const CryptoSuite& suite = load_crypto();
    MacContext ctx(EVP_MAC_CTX_new(suite.hmac));
    char digest[] = "SHA256";
    // The list ends at the construct_end entry, and a length of 0 makes OpenSSL measure the digest
    // name itself.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    QByteArray mac(MAC_LEN, Qt::Uninitialized);
    size_t length = 0;
    if (!ctx || EVP_MAC_init(ctx.get(), bytes_of(key), size_t(key.size()), params) != 1 ||
        EVP_MAC_update(ctx.get(), bytes_of(data), size_t(data.size())) != 1 ||
        EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(mac.data()), &length,
                      size_t(mac.size())) != 1 ||
        length != size_t(MAC_LEN))
        throw_unavailable();
    return mac;
}

QByteArray random_bytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so an unchecked failure would pass leftover memory off as a
    // random IV or salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw_unavailable();
    return out;
}

QByteArray encrypt(QByteArrayView plaintext, const SecretBytes& key) {
    const CryptoSuite& suite = load_crypto();
    require_key(key);
    // PKCS#7 adds 1 to 16 bytes, a full block when the text already ends on one: 0 and 15 bytes
    // become 16, and 16 become 32.
    const qsizetype padded = (plaintext.size() / IV_LEN + 1) * IV_LEN;
    QByteArray blob = random_bytes(IV_LEN);
    // The library asks for a block of room beyond the input.
    blob.resize(IV_LEN + padded + IV_LEN);
    auto* out = reinterpret_cast<unsigned char*>(blob.data());

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    // The IV is read from the front of the blob and the ciphertext goes right behind it. For 20
    // bytes of text the update writes 16 and the final call 16 more, matching the 32 in padded.
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), suite.aes_256_cbc, key.data(), out, nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + IV_LEN, &written, bytes_of(plaintext),
                          int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + IV_LEN + written, &last) != 1 ||
        written + last != padded)
        throw_unavailable();
    // The spare block must go before the MAC is taken, since the MAC covers the whole blob as it
    // stands. 20 bytes of text end as 16 + 32 + 32 = 80.
    blob.truncate(IV_LEN + padded);
    blob += hmac_sha256(key.view(), blob);
    return blob;
}

SecretBytes decrypt(QByteArrayView blob, const SecretBytes& key) {
    const CryptoSuite& suite = load_crypto();
    require_key(key);
    if (blob.size() < MIN_BLOB_LEN)
        throw NoteBlobError("Blob too short");
    const QByteArrayView payload = blob.first(blob.size() - MAC_LEN);
    const QByteArray expected = hmac_sha256(key.view(), payload);
    // CRYPTO_memcmp takes the same time wherever the first difference lies. As this check comes
    // first, the length and padding errors below are reported just for blobs whose MAC matched.
    if (CRYPTO_memcmp(expected.constData(), blob.last(MAC_LEN).data(), MAC_LEN) != 0)
        throw NoteBlobError("HMAC mismatch - wrong PIN or corrupted data");

    const QByteArrayView iv = payload.first(IV_LEN);
    const QByteArrayView ciphertext = payload.sliced(IV_LEN);
    // A blob of exactly MIN_BLOB_LEN passes the first length check but leaves 48 - 32 - 16 = 0
    // bytes of ciphertext and stops here.
    if (ciphertext.isEmpty() || ciphertext.size() % IV_LEN != 0)
        throw NoteBlobError("Invalid ciphertext length");
    SecretBytes plain(ciphertext.size() + IV_LEN);  // a block of room, as the library asks
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    if (!ctx ||
        EVP_DecryptInit_ex2(ctx.get(), suite.aes_256_cbc, key.data(), bytes_of(iv), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &written, bytes_of(ciphertext),
                          int(ciphertext.size())) != 1)
        throw_unavailable();
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        throw NoteBlobError("Invalid padding bytes.");
    // The buffer is larger than the text: 32 bytes of ciphertext get 48 bytes of room, and if 20
    // are text, the other 28 are wiped.
    plain.truncate(written + last);
    return plain;
}

}  // namespace quarlo::vault
