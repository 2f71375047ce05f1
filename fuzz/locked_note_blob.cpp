// Locked Notes rows as a copied or damaged database may hold them, read by the unlocked
// vault: a blob opens to exactly the note its padding and UTF-8 allow, and to nothing else
// (any other row is listed as damaged, with no text).
//
// The first byte picks the form of the rest: even, the stored blob as it is (its MAC cannot
// match, so it opens to nothing); odd, the plaintext blocks themselves, padding included,
// which the target encrypts under the vault's key and seals with a matching MAC, so that
// everything after the MAC check is reached.

#include "core/notes/vault_crypto.h"
#include "core/notes/vault_manager.h"
#include "support/fuzz_world.h"
#include "utils/settings_keys.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <optional>

namespace {

using namespace quarlo;

const QString PIN = QStringLiteral("2468");

struct Vault {
    Vault() : manager(fuzz::store_world().db, fuzz::store_world().settings, options()) {
        manager.setup_pin(PIN);
        const QByteArray salt =
            QByteArray::fromHex(fuzz::store_world().settings.get(keys::VAULT_SALT).toByteArray());
        key = vault::derive_key(PIN.toUtf8(), salt, 1);
        // Without the vault's own key every sealed blob would open to nothing.
        const QByteArray padded = QByteArray("sealed") + QByteArray(10, '\x0a');
        if (opened(sealed(padded)) != QList<QString>{QStringLiteral("sealed")})
            fuzz::fail("the target does not seal blobs as the vault does");
    }
    static VaultManager::Options options() {
        VaultManager::Options o;
        o.iterations = 1;
        return o;
    }
    // IV | the blocks encrypted as they are, no padding added | HMAC of both.
    QByteArray sealed(const QByteArray& blocks) const {
        QByteArray blob(vault::IV_LEN, '\x5a');
        QByteArray cipher(blocks.size() + vault::IV_LEN, '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        if (!ctx ||
            EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(),
                               reinterpret_cast<const unsigned char*>(blob.constData())) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &written,
                              reinterpret_cast<const unsigned char*>(blocks.constData()),
                              int(blocks.size())) != 1 ||
            EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + written,
                                &last) != 1)
            fuzz::fail("cannot encrypt");
        EVP_CIPHER_CTX_free(ctx);
        blob += cipher.left(written + last);
        return blob + vault::hmac_sha256(key.view(), blob);
    }
    QList<QString> opened(const QByteArray& blob) {
        fuzz::store_world().db.add_vault_item(blob, QStringLiteral("label"));
        QList<QString> texts;
        for (const LockedNote& note : manager.get_items()) {
            if (!note.damaged)
                texts.append(note.plaintext);
        }
        fuzz::store_world().empty();
        return texts;
    }
    VaultManager manager;
    SecretBytes key;
};

// What PKCS#7 and strict UTF-8 leave of the blocks; nullopt when either refuses them.
std::optional<QString> expected_note(const QByteArray& blocks) {
    const int pad = quint8(blocks.back());
    if (pad < 1 || pad > vault::IV_LEN)
        return std::nullopt;
    for (qsizetype i = blocks.size() - pad; i < blocks.size(); ++i) {
        if (quint8(blocks.at(i)) != pad)
            return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(blocks.left(blocks.size() - pad));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    static Vault vault;
    if (size == 0)
        return 0;
    QByteArray rest = fuzz::input_bytes(data + 1, size - 1);
    if (!(data[0] & 1)) {
        if (!vault.opened(rest).isEmpty())
            fuzz::fail("a blob without a matching MAC opened");
        return 0;
    }
    if (rest.isEmpty() || rest.size() % vault::IV_LEN != 0)
        rest.append(QByteArray(vault::IV_LEN - rest.size() % vault::IV_LEN, '\0'));
    const std::optional<QString> expected = expected_note(rest);
    const QList<QString> texts = vault.opened(vault.sealed(rest));
    if (expected ? texts != QList<QString>{*expected} : !texts.isEmpty())
        fuzz::fail("a sealed blob opened to something else than its note");
    return 0;
}
