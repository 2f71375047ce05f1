/*
 * Checks PINs, holds the resulting key in key_ and uses it to read, add and re-encrypt notes. A
 * PIN check has three steps: unlock_work copies what the settings hold, derive_unlock does the
 * slow derivations on that copy, and finish_unlock counts a failure or takes the key. The direct
 * methods run all three in one call, while the *_later ones send the middle step through
 * on_key_thread. epoch_ tells a finished step whether lock() came in between. A new PIN passes
 * through store_under_new_pin, and key_ changes after it has succeeded.
 */
#include "core/notes/vault_manager.h"

#include <openssl/crypto.h>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/notes/note_blob_error.h"
#include "core/notes/vault_error.h"
#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "core/tasks/worker_pool.h"
#include "utils/config_manager.h"
#include "utils/ascii_chars.h"
#include "utils/failure_text.h"
#include "utils/settings_keys.h"

Q_LOGGING_CATEGORY(lcVault, "vault")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Prefixes of the PIN in the verifier derivation, so the verifier is never the key itself.
// The legacy one is still accepted and never written.
constexpr std::string_view VAULT_VERIFY_PREFIX = "quarlo-clipboard/locked-notes/v2:";
constexpr std::string_view VAULT_LEGACY_VERIFY_PREFIX = "quarlo-clip-locked-notes:";
// The prefix bytes go into every verifier, so editing one would stop PINs stored with it from
// matching. This catches an edit that changes a length.
static_assert(VAULT_VERIFY_PREFIX.size() == 33 && VAULT_LEGACY_VERIFY_PREFIX.size() == 25);

const QString VAULT_LOCKED_TEXT = u"Vault is locked"_s;
const QString VAULT_SETTINGS_UNSAVED_TEXT = u"Locked Notes settings could not be saved."_s;
// What the user reads when the store, not the PIN, failed an operation.
const QString VAULT_STORE_FAILED_KEY = u"errors.store_failed"_s;

// A setting as text: absent or null as empty, other kinds as their text form.
QString vault_setting_text(const ConfigManager& settings, const QString& key) {
    const QVariant value = settings.get(key);
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

// Hexadecimal text of whole bytes, nothing else; QByteArray::fromHex skips bad characters.
std::optional<QByteArray> vault_strict_hex(const QString& text) {
    // Two digits make one byte, so "abc" is refused rather than cut to one byte. An empty text is
    // refused too.
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = hex_digit_value(text[i]);
        const int low = hex_digit_value(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "4f" gives 4 * 16 + 15 = 79.
        out.append(char(high * 16 + low));
    }
    return out;
}

// The UTF-8 bytes of a text in a buffer that is cleansed when dropped.
SecretBytes vault_utf8_of(QByteArrayView prefix, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    SecretBytes out(prefix.size() + utf8.size());
    std::copy(prefix.begin(), prefix.end(), out.data());
    std::copy(utf8.cbegin(), utf8.cend(), out.data() + prefix.size());
    // utf8 shares its bytes with no other array, so data() does not detach and the wipe reaches
    // the converted text itself.
    OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    return out;
}

// The lengths are compared first because CRYPTO_memcmp reads the same count from both sides. Its
// time does not depend on where the texts differ.
bool vault_texts_equal(const QString& a, const QString& b) {
    const QByteArray left = a.toLatin1();
    const QByteArray right = b.toLatin1();
    return left.size() == right.size() &&
           CRYPTO_memcmp(left.constData(), right.constData(), size_t(left.size())) == 0;
}

std::optional<QString> vault_strict_utf8(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

VaultManager::VaultManager(Database& db, ConfigManager& settings, Options options)
    : db_(db),
      settings_(settings),
      options_(std::move(options)),
      key_thread_(std::make_unique<WorkerPool>(u"qc-vault-keys"_s, 1)) {
    sync_vault_metadata();
}

VaultManager::VaultManager(Database& db, ConfigManager& settings)
    : VaultManager(db, settings, Options{}) {}

VaultManager::~VaultManager() {
    // Work on the key thread uses this object's members, so that thread has to stop before they
    // are destroyed.
    shutdown();
}

void VaultManager::shutdown() {
    key_thread_->shutdown();
}

void VaultManager::on_key_thread(std::function<void()> work, std::function<void()> finish) {
    // running_ needs no lock: it is raised here and lowered in report, both on the interface
    // thread.
    ++running_;
    const auto report = [this, finish = std::move(finish)] {
        // Lowered before finish runs, so a callback no longer sees its own operation as busy and
        // may start another, as change_pin_later does.
        --running_;
        finish();
    };
    // Answers that need no derivation take the same road, so they keep their order.
    const bool submitted = key_thread_->submit([this, work, report] {
        if (work)
            work();
        // Queued on this object, so report runs in this object's thread and not on the key thread.
        QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
    });
    // A refused submission is carried out on the spot, so after shutdown() a callback can run
    // before the *_later call that asked for it has returned.
    if (!submitted) {
        if (work)
            work();
        report();
    }
}

bool VaultManager::has_pin() const {
    return !vault_setting_text(settings_, keys::VAULT_SALT).isEmpty() &&
           !vault_setting_text(settings_, keys::VAULT_VERIFIER).isEmpty();
}

// A missing salt and a malformed one both answer nothing; just the malformed one is logged.
std::optional<QByteArray> VaultManager::stored_salt() const {
    const QString text = vault_setting_text(settings_, keys::VAULT_SALT);
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> salt = vault_strict_hex(text);
    if (!salt)
        qCWarning(lcVault, "Vault salt in config is invalid.");
    return salt;
}

// The settings may have lost a pair that the store still has. Asking both keeps notes_for_setup
// from treating such a vault as one without a PIN.
bool VaultManager::pin_stored_anywhere() const {
    if (has_pin())
        return true;
    const QMap<QString, QString> stored =
        db_.get_app_metadata({keys::VAULT_SALT, keys::VAULT_VERIFIER});
    return !stored.value(keys::VAULT_SALT).isEmpty() &&
           !stored.value(keys::VAULT_VERIFIER).isEmpty();
}

QString VaultManager::verifier_for(QByteArrayView marker, const QString& pin,
                                   QByteArrayView salt) const {
    const SecretBytes secret = vault_utf8_of(marker, pin);
    const SecretBytes verifier = vault::derive_key(secret.view(), salt, options_.iterations);
    // The 32 derived bytes become 64 lower-case hex digits. The stored verifier is compared as
    // text, so the case of its letters counts.
    return QString::fromLatin1(verifier.view().toByteArray().toHex());
}

// Copies the settings' values so that derive_unlock need not read settings_ from another thread.
// When the pair is incomplete or the salt malformed, work.salt stays empty, nothing is derived and
// finish_unlock counts the try as a failure.
VaultManager::UnlockWork VaultManager::unlock_work(const QString& pin) const {
    UnlockWork work;
    work.pin = pin;
    work.verifier = settings_.get(keys::VAULT_VERIFIER);
    const QVariant& stored = work.verifier;
    if (stored.isValid() && !stored.isNull() && !stored.toString().isEmpty()) {
        // A verifier that is not text never matches: there is then nothing to derive.
        std::optional<QByteArray> salt = stored_salt();
        if (salt && stored.typeId() == QMetaType::QString)
            work.salt = std::move(salt);
    }
    work.epoch = epoch_;
    return work;
}

void VaultManager::derive_unlock(UnlockWork& work) const {
    if (!work.salt)
        return;
    const QString expected = work.verifier.toString();
    // The current prefix goes first, so a PIN stored under it costs two derivations, verifier and
    // key. A legacy one costs three, and a wrong PIN two.
    for (const std::string_view marker : {VAULT_VERIFY_PREFIX, VAULT_LEGACY_VERIFY_PREFIX}) {
        const QByteArrayView prefix(marker.data(), qsizetype(marker.size()));
        if (vault_texts_equal(verifier_for(prefix, work.pin, *work.salt), expected)) {
            work.matched = true;
            break;
        }
    }
    // The key comes from the PIN without a prefix, exactly as store_under_new_pin derives it; if
    // the two ever differed, no note would open after an unlock.
    if (work.matched)
        work.key = vault::derive_key(vault_utf8_of({}, work.pin).view(), *work.salt,
                                     options_.iterations);
}

// False has two meanings: a wrong PIN, which is counted, and a right PIN overtaken by lock(),
// which leaves the failure count alone.
bool VaultManager::finish_unlock(UnlockWork& work) {
    if (!work.matched) {
        ++failed_attempts_;
        // Failures one to four just raise the count; the fifth also sets the end of the lockout,
        // 30 seconds ahead on the injected clock.
        if (failed_attempts_ >= MAX_FAILED_ATTEMPTS)
            locked_until_ = options_.clock() + std::chrono::seconds(LOCKOUT_SECONDS);
        return false;
    }
    // Locked while the key was worked out: it is not kept.
    if (work.epoch != epoch_)
        return false;
    key_ = std::move(work.key);
    forget_failures();
    qCInfo(lcVault, "Vault unlocked.");
    return true;
}

bool VaultManager::verify_pin(const QString& pin) const {
    UnlockWork work = unlock_work(pin);
    derive_unlock(work);
    return work.matched;
}

bool VaultManager::unlock(const QString& pin) {
    if (lockout_remaining() > 0)
        return false;
    UnlockWork work = unlock_work(pin);
    derive_unlock(work);
    return finish_unlock(work);
}

void VaultManager::unlock_later(const QString& pin, QObject* context,
                                std::function<void(bool, const QString&)> done) {
    // A QPointer turns null when its object is destroyed, so done is not called on behalf of a
    // receiver that has gone.
    const QPointer<QObject> receiver(context);
    if (lockout_remaining() > 0) {
        on_key_thread({}, [receiver, done] {
            if (receiver)
                done(false, {});
        });
        return;
    }
    // Shared because std::function needs copyable lambdas and the work holds a SecretBytes, which
    // can only be moved. Both steps see the same object this way.
    auto work = std::make_shared<UnlockWork>(unlock_work(pin));
    on_key_thread(
        [this, work] {
            // An exception cannot travel from the key thread to the caller, so it is turned into
            // text here and handed over by the second step.
            try {
                derive_unlock(*work);
            } catch (const std::exception& e) {
                work->error = failure_text(e, VAULT_STORE_FAILED_KEY, lcVault, "Unlocking");
            }
        },
        [this, work, receiver, done] {
            // A failure to derive is no wrong PIN: nothing is counted. Nor is a try asked
            // for before an earlier one in the queue started a lockout.
            const bool unlocked =
                work->error.isEmpty() && lockout_remaining() == 0 && finish_unlock(*work);
            if (receiver)
                done(unlocked, work->error);
        });
}

int VaultManager::lockout_remaining() {
    if (!locked_until_)
        return 0;
    const double remaining =
        std::chrono::duration<double>(*locked_until_ - options_.clock()).count();
    // Adding 0.999 before the floor rounds up: 29.2 seconds give 30 and 0.4 give 1. Less than a
    // thousandth of a second counts as over.
    const int seconds = remaining > 0 ? int(std::floor(remaining + 0.999)) : 0;
    // Asking is what ends a lockout: the first call after it has run out also clears the count, so
    // the user gets five fresh tries. That is why this method is not const.
    if (seconds == 0)
        forget_failures();
    return seconds;
}

int VaultManager::unlock_attempts_remaining() {
    // Must come before the count is read, since it may reset it. After two failures the answer is
    // 5 - 2 = 3.
    if (lockout_remaining() > 0)
        return 0;
    return std::max(0, MAX_FAILED_ATTEMPTS - failed_attempts_);
}

void VaultManager::forget_failures() {
    failed_attempts_ = 0;
    locked_until_.reset();
}

void VaultManager::lock() {
    // Raised even when no key is held, because an unlock or a PIN change may be under way and
    // would otherwise put its key into key_ after this lock.
    ++epoch_;
    key_.clear();
    qCInfo(lcVault, "Vault locked.");
    // Emitted last, so a directly connected slot already finds is_unlocked() false.
    Q_EMIT locked();
}

// Catches NoteBlobError alone. A VaultError, such as a failing library, passes on to the caller;
// if it were caught, every row would look damaged and a PIN change with DamagedNotes::Delete would
// remove them all.
std::optional<SecretBytes> VaultManager::open_row(const Record& row) const {
    try {
        SecretBytes plain = vault::decrypt(row.value(record::CONTENT_ENC).toByteArray(), key_);
        if (!vault_strict_utf8(plain.view()))
            throw NoteBlobError("The note is not valid UTF-8 text.");
        return plain;
    } catch (const NoteBlobError& e) {
        qCWarning(lcVault, "Vault item %s decrypt failed: %s",
                  qUtf8Printable(row.value(record::ID).toString()), e.what());
        return std::nullopt;
    }
}

// Each row ends up in exactly one of the two lists, so a PIN change can account for every note it
// does not re-encrypt.
VaultManager::OpenedRows VaultManager::open_all_rows() {
    OpenedRows rows;
    for (const Record& row : db_.get_vault_items_raw()) {
        const qint64 id = row.value(record::ID).toLongLong();
        if (std::optional<SecretBytes> plain = open_row(row))
            rows.readable.emplace_back(id, std::move(*plain));
        else
            rows.damaged.append(id);
    }
    return rows;
}

// Returns the key instead of setting key_, because it may run on the key thread while key_ belongs
// to the interface thread.
SecretBytes VaultManager::store_under_new_pin(
    const QString& pin, const std::vector<std::pair<qint64, SecretBytes>>& notes,
    const QList<qint64>& deleted) {
    const QString old_salt = vault_setting_text(settings_, keys::VAULT_SALT);
    const QString old_verifier = vault_setting_text(settings_, keys::VAULT_VERIFIER);

    // A fresh salt gives a new key and verifier even when the same PIN is chosen again.
    const QByteArray salt = vault::random_bytes(vault::SALT_LEN);
    SecretBytes key = vault::derive_key(vault_utf8_of({}, pin).view(), salt, options_.iterations);
    QList<std::pair<qint64, QByteArray>> blobs;
    blobs.reserve(qsizetype(notes.size()));
    // All notes are encrypted before the store is touched, so a failure up to here has changed
    // nothing.
    for (const auto& [id, plaintext] : notes)
        blobs.append({id, vault::encrypt(plaintext.view(), key)});
    const QString salt_hex = QString::fromLatin1(salt.toHex());
    const QString verifier = verifier_for(
        QByteArrayView(VAULT_VERIFY_PREFIX.data(), VAULT_VERIFY_PREFIX.size()), pin, salt);

    try {
        // The settings are written from inside the database call, and the callback throws if that
        // fails, so that the call can fail as a whole.
        db_.replace_vault_key(blobs, deleted, salt_hex, verifier, [&] {
            if (!settings_.update({{keys::VAULT_SALT, salt_hex}, {keys::VAULT_VERIFIER, verifier}}))
                throw VaultError(VAULT_SETTINGS_UNSAVED_TEXT);
        });
    } catch (...) {
        // Covers a database failure after the settings were already written. Without an earlier
        // PIN the old pair is two empty texts, which has_pin() reads as no PIN. The first error is
        // rethrown even if this write fails.
        if (!settings_.update({{keys::VAULT_SALT, old_salt}, {keys::VAULT_VERIFIER, old_verifier}}))
            qCWarning(lcVault,
                      "Locked Notes settings could not be put back after a failed PIN change.");
        throw;
    }
    return key;
}

std::vector<std::pair<qint64, SecretBytes>> VaultManager::notes_for_setup() {
    // A PIN whose pair only the store still holds comes back first, so it is never replaced
    // unseen.
    sync_vault_metadata();
    if (!is_unlocked() && pin_stored_anywhere())
        throw VaultError(VAULT_LOCKED_TEXT);
    // Still locked at this point means that no PIN is stored, so there is no key to open rows with
    // and the list is empty. Damaged rows are left out and keep their old bytes.
    return is_unlocked() ? open_all_rows().readable : std::vector<std::pair<qint64, SecretBytes>>();
}

void VaultManager::setup_pin(const QString& pin) {
    const std::vector<std::pair<qint64, SecretBytes>> notes = notes_for_setup();
    // key_ is assigned after the store has succeeded; an exception leaves the previous key, or the
    // locked state, in place.
    key_ = store_under_new_pin(pin, notes, {});
    forget_failures();
    qCInfo(lcVault, "Vault PIN configured.");
}

bool VaultManager::change_pin(const QString& current_pin, const QString& new_pin,
                              DamagedNotes damaged) {
    if (!unlock(current_pin))
        return false;
    // The rows have to be opened before key_ is replaced below, as they are still encrypted under
    // the current PIN's key.
    const OpenedRows rows = open_all_rows();
    key_ = store_under_new_pin(new_pin, rows.readable,
                               damaged == DamagedNotes::Delete ? rows.damaged : QList<qint64>());
    qCInfo(lcVault, "Vault PIN changed.");
    return true;
}

void VaultManager::store_new_pin_later(std::shared_ptr<NewPinWork> work, QObject* context,
                                       std::function<void(const QString&)> done) {
    const QPointer<QObject> receiver(context);
    on_key_thread(
        [this, work] {
            try {
                work->key = store_under_new_pin(work->pin, work->notes, work->deleted);
            } catch (const std::exception& e) {
                work->error =
                    failure_text(e, VAULT_STORE_FAILED_KEY, lcVault, "Storing the new PIN");
            }
            // Destroying the plaintexts wipes them here, whether or not storing worked, instead of
            // when the last copy of the callbacks goes.
            work->notes.clear();
        },
        [this, work, receiver, done] {
            // Stored either way; locked meanwhile, the notes stay locked under the new PIN.
            if (work->error.isEmpty() && work->epoch == epoch_)
                key_ = std::move(work->key);
            if (receiver)
                done(work->error);
        });
}

void VaultManager::setup_pin_later(const QString& pin, QObject* context,
                                   std::function<void(const QString&)> done) {
    auto work = std::make_shared<NewPinWork>();
    work->pin = pin;
    // Taken before the notes are read, so a lock() at any time until the answer keeps the new key
    // out of key_.
    work->epoch = epoch_;
    try {
        work->notes = notes_for_setup();
    } catch (const std::exception& e) {
        const QPointer<QObject> receiver(context);
        // A failure found at once still goes through the queue, behind requests made earlier.
        on_key_thread(
            {}, [receiver, done,
                 error = failure_text(e, VAULT_STORE_FAILED_KEY, lcVault, "Setting the PIN")] {
                if (receiver)
                    done(error);
            });
        return;
    }
    const QPointer<QObject> receiver(context);
    // This object is passed as the context and the real receiver is checked inside, so the
    // failures are forgotten even when the receiver has gone.
    store_new_pin_later(work, this, [this, receiver, done](const QString& error) {
        if (error.isEmpty()) {
            forget_failures();
            qCInfo(lcVault, "Vault PIN configured.");
        }
        if (receiver)
            done(error);
    });
}

void VaultManager::change_pin_later(const QString& current_pin, const QString& new_pin,
                                    DamagedNotes damaged, QObject* context,
                                    std::function<void(bool, const QString&)> done) {
    const QPointer<QObject> receiver(context);
    // Two trips to the key thread: one checks the current PIN, the next stores the new one. In
    // between, the notes are decrypted on the interface thread, where key_ may be used.
    unlock_later(current_pin, this,
                 [this, new_pin, damaged, receiver, done](bool unlocked,
                                                          const QString& unlock_error) {
        const auto answer = [receiver, done](bool changed, const QString& error) {
            if (receiver)
                done(changed, error);
        };
        if (!unlocked) {
            answer(false, unlock_error);
            return;
        }
        auto work = std::make_shared<NewPinWork>();
        work->pin = new_pin;
        // A lock() during the first trip has already made unlocked false. This fresh value catches
        // one that comes while the new PIN is being stored.
        work->epoch = epoch_;
        try {
            OpenedRows rows = open_all_rows();
            work->notes = std::move(rows.readable);
            if (damaged == DamagedNotes::Delete)
                work->deleted = rows.damaged;
        } catch (const std::exception& e) {
            answer(false, failure_text(e, VAULT_STORE_FAILED_KEY, lcVault, "Reading the notes"));
            return;
        }
        store_new_pin_later(work, this, [answer](const QString& error) {
            if (error.isEmpty())
                qCInfo(lcVault, "Vault PIN changed.");
            answer(error.isEmpty(), error);
        });
    });
}

qint64 VaultManager::add_item(const QString& plaintext, const QString& label,
                              const QString& category) {
    if (!is_unlocked())
        throw VaultError(VAULT_LOCKED_TEXT);
    const SecretBytes bytes = vault_utf8_of({}, plaintext);
    return db_.add_vault_item(vault::encrypt(bytes.view(), key_), label, category);
}

QList<LockedNote> VaultManager::get_items() {
    if (!is_unlocked())
        throw VaultError(VAULT_LOCKED_TEXT);
    QList<LockedNote> notes;
    for (const Record& row : db_.get_vault_items_raw()) {
        const std::optional<SecretBytes> plain = open_row(row);
        LockedNote note;
        note.id = row.value(record::ID).toLongLong();
        note.label = record::text_or_empty(row.value(record::LABEL));
        // open_row has already checked the UTF-8, so this second decoding yields a text and the
        // dereference holds.
        if (plain)
            note.plaintext = *vault_strict_utf8(plain->view());
        note.created_at = record::text_or_empty(row.value(record::CREATED_AT));
        note.category = record::text_or_empty(row.value(record::CATEGORY));
        note.updated_at = record::text_or_empty(row.value(record::UPDATED_AT));
        note.last_used_at = record::text_or_empty(row.value(record::LAST_USED_AT));
        // Tells a row that did not open from a note that is really empty; plaintext is empty in
        // both cases.
        note.damaged = !plain;
        notes.append(note);
    }
    return notes;
}

bool VaultManager::delete_item(qint64 vault_id) {
    return db_.delete_vault_item(vault_id);
}

bool VaultManager::mark_used(qint64 vault_id) {
    return db_.mark_vault_item_used(vault_id);
}

void VaultManager::sync_vault_metadata() {
    // The constructor calls this, so a failing store must not keep the object from being created.
    try {
        const QMap<QString, QString> stored =
            db_.get_app_metadata({keys::VAULT_SALT, keys::VAULT_VERIFIER});
        const QString stored_salt = stored.value(keys::VAULT_SALT);
        const QString stored_verifier = stored.value(keys::VAULT_VERIFIER);
        const QString salt = vault_setting_text(settings_, keys::VAULT_SALT);
        const QString verifier = vault_setting_text(settings_, keys::VAULT_VERIFIER);
        // Salt and verifier move as a pair, since a verifier matches just with its own salt. A
        // store holding one half counts as holding none, and a full pair in the settings then
        // overwrites it.
        if (!stored_salt.isEmpty() && !stored_verifier.isEmpty()) {
            // Settings that already agree are not written again.
            if ((stored_salt != salt || stored_verifier != verifier) &&
                !settings_.update(
                    {{keys::VAULT_SALT, stored_salt}, {keys::VAULT_VERIFIER, stored_verifier}}))
                qCWarning(lcVault,
                          "Locked Notes metadata could not be restored from the database.");
        } else if (!salt.isEmpty() && !verifier.isEmpty()) {
            db_.set_app_metadata({{keys::VAULT_SALT, salt}, {keys::VAULT_VERIFIER, verifier}});
        }
    } catch (const std::exception& e) {
        qCWarning(lcVault, "Locked Notes metadata synchronization skipped: %s", e.what());
    }
}

}  // namespace quarlo
