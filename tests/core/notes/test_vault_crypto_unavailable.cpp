// Locked Notes when libcrypto offers no algorithms (run with a configuration that loads only
// the null provider): every operation that needs the cryptography fails with the unavailable
// error, which names the library to install, and nothing is written.

#include "vault_fixture.h"

#include "core/notes/vault_error.h"

#include <QtTest>

#include <optional>
#include <utility>
#include "support/test_suite.h"

namespace test_vault_crypto_unavailable {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const VaultError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

class TestVaultCryptoUnavailable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("OPENSSL_CONF"), "run through ctest");
    }

    void everyOperationReportsTheMissingLibrary() {
        const QString unavailable = error_of([] { vault::load_crypto(); });
        QVERIFY2(unavailable.startsWith(u"Locked Notes encryption is unavailable. "_s), qPrintable(unavailable));
        QVERIFY(unavailable.contains(u"OpenSSL"_s));
        QCOMPARE(error_of([] { vault::derive_key("pin", "salt", 1); }), unavailable);
        const SecretBytes key(vault::KEY_LEN);
        QCOMPARE(error_of([&] { vault::encrypt("note", key); }), unavailable);
        QCOMPARE(error_of([&] { vault::decrypt(QByteArray(64, '\0'), key); }), unavailable);

        VaultFixture f;
        QCOMPARE(error_of([&] { f.vault().setup_pin(u"1234"_s); }), unavailable);
        QVERIFY(!f.vault().has_pin());
        QVERIFY(!f.vault().is_unlocked());
        QVERIFY(f.metadata().isEmpty());

        QVERIFY(f.settings.update({{u"vault_salt"_s, u"000102030405060708090a0b0c0d0e0f"_s},
                                   {u"vault_verifier"_s, u"00"_s}}));
        QCOMPARE(error_of([&] { f.vault().unlock(u"1234"_s); }), unavailable);
        QCOMPARE(f.vault().unlock_attempts_remaining(), 5);

        // On the key thread the same error comes back as the answer's text.
        QObject asker;
        std::optional<std::pair<bool, QString>> unlocked;
        f.vault().unlock_later(u"1234"_s, &asker, [&](bool ok, const QString& error) { unlocked = {ok, error}; });
        QTRY_VERIFY(unlocked);
        QCOMPARE(*unlocked, std::pair(false, unavailable));
        QCOMPARE(f.vault().unlock_attempts_remaining(), 5);
        QVERIFY(!f.vault().busy());
    }
};

}  // namespace test_vault_crypto_unavailable

QUARLO_TEST_GUILESS_MAIN(test_vault_crypto_unavailable::TestVaultCryptoUnavailable)
#include "test_vault_crypto_unavailable.moc"
