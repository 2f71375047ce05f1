#pragma once
// Locked Notes: short secret texts stored encrypted, one row each, readable only while the
// key derived from the user's PIN is held. The PIN is stored nowhere: the settings hold a
// random salt and a verifier derived from it, mirrored in the store's app_metadata so that
// a copy of the database carries what its notes need. The key, the failure count and the
// lockout live in memory only, so every run starts locked. Interface thread only; the key
// derivations of the *_later operations run on the engine's own key thread.

#include <QList>
#include <QObject>
#include <QVariant>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/notes/locked_note.h"
#include "core/notes/secret_bytes.h"
#include "core/notes/vault_crypto.h"

namespace quarlo {

class ConfigManager;
class Database;
class WorkerPool;

class VaultManager : public QObject {
    Q_OBJECT

public:
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int MAX_FAILED_ATTEMPTS = 5;
    static constexpr int LOCKOUT_SECONDS = 30;

    /// What a PIN change does with the notes that do not open under the current key.
    enum class DamagedNotes { Keep, Delete };

    struct Options {
        /// PBKDF2 rounds for the key and the verifier alike; stored verifiers only check
        /// under the count they were made with.
        int iterations = vault::ITERATIONS;
        /// Times the lockout.
        MonotonicClock clock = &std::chrono::steady_clock::now;
    };

    /// Starts locked and brings the PIN metadata of settings and store in line once.
    VaultManager(Database& db, ConfigManager& settings, Options options);
    VaultManager(Database& db, ConfigManager& settings);
    ~VaultManager() override;

    /// Whether the settings hold a salt and a verifier.
    bool has_pin() const;
    /// Sets a new PIN and leaves the notes unlocked under it; every note readable now is
    /// encrypted anew, and damaged ones stay as they are. Throws VaultError ("Vault is
    /// locked") while locked with a PIN still stored in the settings or the store, and on any
    /// failure, after which rows, metadata, settings and the unlocked state are as they were.
    void setup_pin(const QString& pin);
    /// False when `current_pin` does not unlock (counted like any failed unlock); else true,
    /// or an exception with nothing changed. Every readable note is encrypted anew; the
    /// damaged ones are kept as they are or deleted, as `damaged` says.
    bool change_pin(const QString& current_pin, const QString& new_pin,
                    DamagedNotes damaged = DamagedNotes::Keep);
    /// Checks the PIN against the stored verifier; counts nothing.
    bool verify_pin(const QString& pin) const;
    /// Checks the PIN and takes its key. Five failures in a row lock unlocking out for
    /// LOCKOUT_SECONDS; during a lockout nothing is checked or counted.
    bool unlock(const QString& pin);
    /// Whole seconds left of the lockout (rounded up), 0 when none runs.
    int lockout_remaining();
    int unlock_attempts_remaining();
    /// Forgets the key; emits `locked` every time. An operation still running on the key
    /// thread then leaves the notes locked.
    void lock();
    bool is_unlocked() const { return !key_.empty(); }

    // The same operations with their key derivations (each about a quarter of a second) on
    // the key thread, so the interface goes on meanwhile. Each answers on this thread
    // through `done`, unless `context` is gone by then; what it changes is changed either
    // way (a failed unlock still counts). Operations run one after another in the order
    // they were asked for. A failure answers with the sentence for the user (failure_text):
    // the exception's technical text goes to the log.

    /// `done(answer, error)`: as unlock answers (false also when lock() came meanwhile, or
    /// when a try asked for earlier started a lockout), or false with the sentence for its
    /// failure.
    void unlock_later(const QString& pin, QObject* context,
                      std::function<void(bool, const QString&)> done);
    /// `done(error)`: empty on success, else the sentence for setup_pin's failure.
    void setup_pin_later(const QString& pin, QObject* context,
                         std::function<void(const QString&)> done);
    /// `done(changed, error)`: as change_pin answers, or false with the sentence for its
    /// failure.
    void change_pin_later(const QString& current_pin, const QString& new_pin, DamagedNotes damaged,
                          QObject* context, std::function<void(bool, const QString&)> done);
    /// True from a *_later request until its answer.
    bool busy() const { return running_ > 0; }
    /// Waits for the running operation and drops the queued ones; call before the store
    /// closes. Later *_later requests run at once on this thread.
    void shutdown();

    /// The new row's id; VaultError while locked.
    qint64 add_item(const QString& plaintext, const QString& label = {},
                    const QString& category = QStringLiteral("Personal"));
    /// Every note, newest first. A row that does not open under the key (changed or
    /// cut-short bytes, another PIN's key, no UTF-8 text inside) is logged and listed as
    /// damaged, with its label and category and no text. VaultError while locked.
    QList<LockedNote> get_items();
    /// Both work while locked.
    bool delete_item(qint64 vault_id);
    bool mark_used(qint64 vault_id);

    /// Brings the two copies of the PIN metadata in line: a pair the store holds wins over
    /// the settings', else the settings' pair fills the store. Only logs its failures.
    void sync_vault_metadata();

Q_SIGNALS:
    /// The key was dropped (any caller: a window, an auto-lock, the session lock).
    void locked();

private:
    /// What an unlock checks, read from the settings on this thread, and what the key
    /// thread works out from it.
    struct UnlockWork {
        QString pin;
        std::optional<QByteArray> salt;
        QVariant verifier;
        quint64 epoch = 0;
        bool matched = false;
        SecretBytes key;
        QString error;
    };
    /// The rows under the session key: the readable notes' texts and the damaged rows' ids.
    struct OpenedRows {
        std::vector<std::pair<qint64, SecretBytes>> readable;
        QList<qint64> damaged;
    };
    /// The notes to store under a new PIN, the rows to delete with it, and the new key once
    /// they are stored.
    struct NewPinWork {
        QString pin;
        std::vector<std::pair<qint64, SecretBytes>> notes;
        QList<qint64> deleted;
        quint64 epoch = 0;
        SecretBytes key;
        QString error;
    };

    std::optional<QByteArray> stored_salt() const;
    bool pin_stored_anywhere() const;
    QString verifier_for(QByteArrayView marker, const QString& pin, QByteArrayView salt) const;
    UnlockWork unlock_work(const QString& pin) const;
    /// The derivations of an unlock; any thread.
    void derive_unlock(UnlockWork& work) const;
    /// Counts a failure or takes the key; the answer of the unlock.
    bool finish_unlock(UnlockWork& work);
    /// The text of a row under the session key; a row that does not open is logged and
    /// answers nothing.
    std::optional<SecretBytes> open_row(const QVariantMap& row) const;
    /// Every row under the session key.
    OpenedRows open_all_rows();
    /// The notes setup_pin encrypts anew; throws as setup_pin does.
    std::vector<std::pair<qint64, SecretBytes>> notes_for_setup();
    /// Encrypts the notes under a key for `pin` with a new salt and stores all of it, the rows
    /// of `deleted` going; the settings get their previous pair back when anything fails.
    /// The new key. Any thread.
    SecretBytes store_under_new_pin(const QString& pin,
                                    const std::vector<std::pair<qint64, SecretBytes>>& notes,
                                    const QList<qint64>& deleted);
    /// Runs `work` (when given) on the key thread, then `finish` on this thread (not once
    /// this engine is gone); both at once here when the key thread has stopped.
    void on_key_thread(std::function<void()> work, std::function<void()> finish);
    void store_new_pin_later(std::shared_ptr<NewPinWork> work, QObject* context,
                             std::function<void(const QString&)> done);
    void forget_failures();

    Database& db_;
    ConfigManager& settings_;
    Options options_;
    SecretBytes key_;
    int failed_attempts_ = 0;
    std::optional<std::chrono::steady_clock::time_point> locked_until_;
    /// Raised by every lock(): work that began before it keeps no key.
    quint64 epoch_ = 0;
    int running_ = 0;
    std::unique_ptr<WorkerPool> key_thread_;
};

}  // namespace quarlo
