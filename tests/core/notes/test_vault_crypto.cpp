// The note cryptography against published vectors (PBKDF2-HMAC-SHA256, HMAC-SHA256 from RFC
// 4231, AES-256-CBC from NIST SP 800-38A) and against a blob assembled by hand from a fixed
// IV, so the layout (IV, ciphertext, MAC over both, one key) is pinned and not just
// round-tripped.

#include "core/notes/vault_crypto.h"
#include "core/notes/note_blob_error.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_vault_crypto {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks key derivation, the MAC and decryption against fixed bytes, and encryption by blob size
// and round trip, since its IV changes on each call. hand_built_blob joins chosen ciphertext with
// a matching MAC, so decrypt can be given input that passes the MAC and fails a later check.
// error_of turns the exception into text, and the exact message shows which check stopped a blob.
const QByteArray NIST_KEY =
    QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray NIST_IV = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray NIST_PLAINTEXT = QByteArray::fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
// CBC chains each block to the one before, so PADDING_BLOCK decrypts to padding only when it
// directly follows these 64 bytes.
const QByteArray NIST_CIPHERTEXT = QByteArray::fromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
// The fifth block: the whole block of PKCS#7 padding that 64 bytes of plaintext get.
const QByteArray PADDING_BLOCK = QByteArray::fromHex("3f461796d6b0d6b2e0c2a72b4d80e644");

SecretBytes nist_key() {
    return SecretBytes::copy_of(NIST_KEY);
}

// IV | ciphertext | HMAC-SHA256(key, IV | ciphertext), as the store keeps a note.
QByteArray hand_built_blob(const QByteArray& ciphertext) {
    // The sizes add up as 16 bytes of IV, the ciphertext and 32 bytes of MAC: with the four NIST
    // blocks and the padding block, 16 + 80 + 32 = 128. The MAC uses NIST_KEY, so such a blob
    // passes only with nist_key().
    const QByteArray payload = NIST_IV + ciphertext;
    return payload + vault::hmac_sha256(NIST_KEY, payload);
}

// Gives an empty string when the body throws nothing, so a blob accepted by mistake fails the
// comparison with the expected message. Exceptions of other types are not caught here.
QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const NoteBlobError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// Keeps no state between tests: each one builds its own keys and blobs, so they can run alone or
// in any order.
class TestVaultCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One round exercises only the first HMAC; the higher counts also cover feeding each result
    // into the next round and combining them by XOR.
    void pbkdf2MatchesPublishedVectors_data() {
        QTest::addColumn<QByteArray>("pass");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("1 round") << QByteArray("password") << QByteArray("salt") << 1
                                 << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096
                                     << QByteArray::fromHex("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // RFC 7914's vector, whose first 32 bytes are the 32-byte key.
        QTest::newRow("80000 rounds") << QByteArray("Password") << QByteArray("NaCl") << 80000
                                      << QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
        // Computed by an independent implementation at the count the program uses.
        QTest::newRow("600000 rounds") << QByteArray("2468") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                       << vault::ITERATIONS
                                       << QByteArray::fromHex("ac310cc8527c6c3a4e20d2a2246ebd77d59766dae1c5fe843d65ecf6a7e20c65");
    }
    void pbkdf2MatchesPublishedVectors() {
        QFETCH(QByteArray, pass);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, key);
        // The derived key is a temporary that lives to the end of this expression, so its view has
        // to be copied by toByteArray() here; a view kept for later would dangle.
        QCOMPARE(vault::derive_key(pass, salt, iterations).view().toByteArray().toHex(), key.toHex());
    }

    void hmacMatchesRfc4231_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mac");
        QTest::newRow("case 1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                << QByteArray::fromHex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                << QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        // 131 bytes exceed the 64-byte block of SHA-256, so HMAC must hash the key first. The
        // shorter keys above, of 20 and 4 bytes, are padded with zeros instead.
        QTest::newRow("key longer than a block")
            << QByteArray(131, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
            << QByteArray::fromHex("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    }
    void hmacMatchesRfc4231() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mac);
        QCOMPARE(vault::hmac_sha256(key, data).toHex(), mac.toHex());
    }

    void handBuiltBlobDecryptsToTheNistPlaintext() {
        // Five blocks go in and 64 bytes come out: the last block holds nothing but padding, which
        // decrypt has to strip.
        const SecretBytes plain = vault::decrypt(hand_built_blob(NIST_CIPHERTEXT + PADDING_BLOCK), nist_key());
        QCOMPARE(plain.view().toByteArray().toHex(), NIST_PLAINTEXT.toHex());
    }

    void roundTripAndBlobSize_data() {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<int>("size");
        // The size is 16 (IV) + padded text + 32 (MAC), and padding adds 1 to 16 bytes. Empty and
        // 15-byte texts both fill one block, 16 + 16 + 32 = 64; 16 bytes need two, giving 80. The
        // non-ASCII row is 21 bytes in UTF-8, which also pads to 32 and gives 80.
        QTest::newRow("empty note") << QByteArray() << 64;
        QTest::newRow("15 bytes") << QByteArray(15, 'x') << 64;
        QTest::newRow("a whole block gets a block of padding") << QByteArray(16, 'x') << 80;
        QTest::newRow("non-ASCII text") << u"pässwörd ✓ 秘密"_s.toUtf8() << 80;
    }
    void roundTripAndBlobSize() {
        QFETCH(QByteArray, plaintext);
        QFETCH(int, size);
        // A single round keeps this quick; the blob's size does not depend on how the key was
        // derived.
        const SecretBytes key = vault::derive_key("pin", "salt", 1);
        const QByteArray blob = vault::encrypt(plaintext, key);
        QCOMPARE(blob.size(), size);
        QCOMPARE(vault::decrypt(blob, key).view().toByteArray(), plaintext);
        // A fresh IV every time: the same text never gives the same blob.
        const QByteArray again = vault::encrypt(plaintext, key);
        QVERIFY(again.first(vault::IV_LEN) != blob.first(vault::IV_LEN));
        QVERIFY(again != blob);
    }

    void damagedOrForeignBlobsAreRefused_data() {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("error");
        const QByteArray good = hand_built_blob(NIST_CIPHERTEXT + PADDING_BLOCK);
        // Works on a copy, so good stays intact for the other rows. XOR with 0x01 changes the byte
        // whatever its value, so a flip can never leave the blob as it was.
        const auto flipped = [&](qsizetype at) {
            QByteArray copy = good;
            copy[at] = char(copy[at] ^ 0x01);
            return copy;
        };
        const QString mismatch = u"HMAC mismatch - wrong PIN or corrupted data"_s;
        // An IV and a MAC alone take 16 + 32 = 48 bytes, so 47 is the longest blob the length
        // check refuses. At 48 the blob gets through to the MAC check, where its last 32 bytes are
        // really ciphertext.
        QTest::newRow("47 bytes") << good.first(47) << u"Blob too short"_s;
        QTest::newRow("48 bytes, no valid MAC") << good.first(48) << mismatch;
        // In the 128-byte blob the IV fills offsets 0 to 15, the ciphertext 16 to 95 and the MAC
        // 96 to 127, so offsets 3, 40 and 127 hit one part each.
        QTest::newRow("flipped IV byte") << flipped(3) << mismatch;
        QTest::newRow("flipped ciphertext byte") << flipped(40) << mismatch;
        QTest::newRow("flipped MAC byte") << flipped(good.size() - 1) << mismatch;
        // The MAC is checked before the ciphertext is looked at.
        QByteArray partial = NIST_IV + NIST_CIPHERTEXT.first(2);
        QTest::newRow("partial block, wrong MAC") << partial + QByteArray(32, '\0') << mismatch;
        // Two bytes are not a multiple of the 16-byte block. Only with a matching MAC does decrypt
        // get as far as reporting that.
        QTest::newRow("partial block, valid MAC") << hand_built_blob(NIST_CIPHERTEXT.first(2))
                                                  << u"Invalid ciphertext length"_s;
        // The NIST plaintext ends in 0x10, which is no whole block of padding.
        QTest::newRow("bad padding, valid MAC") << hand_built_blob(NIST_CIPHERTEXT)
                                                << u"Invalid padding bytes."_s;
    }
    void damagedOrForeignBlobsAreRefused() {
        QFETCH(QByteArray, blob);
        QFETCH(QString, error);
        // Every row uses the key the blobs were built with, so a mismatch here comes from the
        // bytes and not from the key.
        const SecretBytes key = nist_key();
        QCOMPARE(error_of([&] { vault::decrypt(blob, key); }), error);
    }

    // A wrong key passes a padding check now and then; it must never get that far.
    void anotherKeyAlwaysFailsOnTheMac() {
        const SecretBytes key = vault::derive_key("right", "salt", 1);
        const QByteArray blob = vault::encrypt("note", key);
        // Random plaintext ends in a valid padding byte 0x01 about once in 256 tries, so 300 wrong
        // keys would be expected to get past a padding check about once. None of the passwords "0"
        // to "299" equals "right".
        for (int i = 0; i < 300; ++i) {
            const SecretBytes other = vault::derive_key(QByteArray::number(i), "salt", 1);
            QCOMPARE(error_of([&] { vault::decrypt(blob, other); }),
                     u"HMAC mismatch - wrong PIN or corrupted data"_s);
        }
    }
};

}  // namespace test_vault_crypto

QUARLO_TEST_GUILESS_MAIN(test_vault_crypto::TestVaultCrypto)
#include "test_vault_crypto.moc"
