#pragma once
// A Locked Notes engine over a private store, with few PBKDF2 rounds and a lockout clock the
// test moves. restart() starts the engine again like a new run of the program.

#include "../store/store_fixture.h"
#include "core/notes/vault_manager.h"

#include <chrono>
#include <memory>

namespace quarlo::test {

inline constexpr int FAST_ROUNDS = 1000;

class VaultFixture : public StoreFixture {
public:
    VaultFixture() { db().init_db(); }

    /// The engine over db(), created on first use.
    VaultManager& vault() {
        if (!vault_)
            vault_ = std::make_unique<VaultManager>(db(), settings, options());
        return *vault_;
    }
    /// A new engine (and a new connection) on the same files: nothing of the session stays.
    VaultManager& restart() {
        vault_.reset();
        dropDb();
        return vault();
    }
    VaultManager::Options options() {
        VaultManager::Options options;
        options.iterations = FAST_ROUNDS;
        options.clock = [this] { return now; };
        return options;
    }
    void advance(std::chrono::milliseconds by) { now += by; }

    QString setting(const QString& key) const { return settings.get(key).toString(); }
    QMap<QString, QString> metadata() {
        return db().get_app_metadata({QStringLiteral("vault_salt"), QStringLiteral("vault_verifier")});
    }
    /// id -> blob of every note row.
    QMap<qint64, QByteArray> blobs() {
        QMap<qint64, QByteArray> out;
        for (const QVariantMap& row : rows("SELECT id, content_enc FROM vault_items"))
            out.insert(row.value(QStringLiteral("id")).toLongLong(),
                       row.value(QStringLiteral("content_enc")).toByteArray());
        return out;
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};

private:
    std::unique_ptr<VaultManager> vault_;
};

}  // namespace quarlo::test
