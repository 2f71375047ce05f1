// The Locked Notes engine over a real store and settings file: PIN set-up and checks, the
// lockout, notes that do not open (listed as damaged, kept or deleted by a PIN change), PIN
// changes that fail half-way (in that run and after a restart) and the two copies of the PIN
// metadata.

#include "vault_fixture.h"

#include "core/notes/vault_error.h"
#include "support/raw_failure_words.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <utility>
#include "support/test_suite.h"

namespace test_vault_manager {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The same two key names serve the settings file and the app_metadata rows, so one constant reads
// both copies of the pair.
const QString SALT = u"vault_salt"_s;
const QString VERIFIER = u"vault_verifier"_s;
// Compared with the whole exception text, so a reworded message fails the tests that use it.
const QString LOCKED = u"Vault is locked"_s;

// Runs body and returns the text of the std::exception it throws, or an empty string when it
// throws nothing. Tests compare the result with an expected text, so a call that wrongly succeeds
// shows up as an empty string. Anything not derived from std::exception passes through.
QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Whether this thread may write where a folder's permissions say no (root's override): a
// root run gives it up to meet a folder that takes no new files, as anyone else would.
bool allow_writes_past_folder_rights(bool allowed) {
    // A pid of 0 means the calling thread, so the rights of other threads stay as they are.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_DAC_OVERRIDE is number 1, so its bit is 1u << 1 = 2 and lies in the first data element,
    // which covers capabilities 0 to 31.
    const __u32 bit = 1u << CAP_DAC_OVERRIDE;
    // Changes the effective set and leaves the permitted one alone; the bit kept there is what
    // lets a later call raise the right again. Masking with permitted means an ordinary user, who
    // lacks the capability, asks for nothing new, so capset does not refuse the request.
    data[0].effective = allowed ? data[0].effective | (data[0].permitted & bit)
                                : data[0].effective & ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// One entry per note, in list order. A damaged note has no plaintext and gives an empty string, so
// the size still equals the number of notes.
QStringList texts(const QList<LockedNote>& notes) {
    QStringList out;
    for (const LockedNote& note : notes)
        out << note.plaintext;
    return out;
}

// The labels of the damaged notes, in list order.
QStringList damaged_labels(const QList<LockedNote>& notes) {
    QStringList out;
    for (const LockedNote& note : notes) {
        if (note.damaged)
            out << note.label;
    }
    return out;
}

}  // namespace

// Each test drives the engine through vault() and then checks what it left behind: its answer, the
// pair in the settings file, the pair in the app_metadata rows and the raw blobs. Tests of failure
// take a snapshot of these first and compare afterwards. A restart() in the middle of a test
// separates what was really stored from what the running engine merely remembers.
class TestVaultManager : public QObject {
    Q_OBJECT

private:
    // Made in init() and dropped in cleanup(), which Qt Test runs around each test and each data
    // row, so no PIN, note or failure count carries over.
    std::unique_ptr<VaultFixture> f_;
    // True from blockSettingsWrites() until the undo, so that cleanup() can give the rights back
    // when a failed check ends a test early.
    bool settings_blocked_ = false;

    // Asks the fixture on each call. restart() destroys the engine and builds another, so a
    // reference kept from before it would dangle.
    VaultManager& vault() { return f_->vault(); }

    // Every later write of the settings file fails, its folder taking no new files; reads go
    // on working.
    void blockSettingsWrites() {
        // Set before the first check: a failing QVERIFY returns from this helper at once, and
        // cleanup() must still undo whatever part was done.
        settings_blocked_ = true;
        QVERIFY(QFile::setPermissions(f_->env.path(u"app"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The mode bits alone do not stop root, whose CAP_DAC_OVERRIDE skips them. For a user
        // without that right this call changes nothing.
        QVERIFY(allow_writes_past_folder_rights(false));
    }
    void unblockSettingsWrites() {
        // Cleared so that cleanup() does not repeat what the test has already undone.
        settings_blocked_ = false;
        QVERIFY(allow_writes_past_folder_rights(true));
        QVERIFY(QFile::setPermissions(f_->env.path(u"app"_s),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // The next transaction that writes the PIN metadata fails at its commit, after
    // everything inside it (the settings write included) has run.
    void breakNextMetadataCommit() {
        f_->db().transaction([](SqliteConnection& c) {
            // Each metadata write makes a trigger insert -1, an id no note has, which breaks the
            // foreign key. Because the key is INITIALLY DEFERRED, SQLite checks it at COMMIT and
            // not at the insert, so the statements before it all succeed. Two triggers cover rows
            // that are new and rows that are updated. They are part of the schema and go on
            // failing commits until repairMetadataCommit() drops them.
            c.exec("CREATE TABLE commit_breaker (vault_id INTEGER REFERENCES vault_items(id) "
                   "DEFERRABLE INITIALLY DEFERRED);"
                   "CREATE TRIGGER break_on_insert AFTER INSERT ON app_metadata "
                   "BEGIN INSERT INTO commit_breaker VALUES (-1); END;"
                   "CREATE TRIGGER break_on_update AFTER UPDATE ON app_metadata "
                   "BEGIN INSERT INTO commit_breaker VALUES (-1); END;");
        });
    }
    void repairMetadataCommit() {
        f_->db().transaction([](SqliteConnection& c) {
            c.exec("DROP TRIGGER break_on_insert; DROP TRIGGER break_on_update; "
                   "DROP TABLE commit_breaker;");
        });
    }

    // A blob of the note under the session key with one byte flipped, and one cut short.
    std::pair<QByteArray, QByteArray> damaged_blobs() {
        // Needs a vault set up with the PIN "old": the key is worked out again from that PIN, the
        // stored salt and the fixture's number of rounds. With another PIN the blobs would be
        // foreign as well as damaged.
        const SecretBytes key = vault::derive_key(
            "old", QByteArray::fromHex(f_->setting(SALT).toLatin1()), FAST_ROUNDS);
        QByteArray flipped = vault::encrypt("was fine once", key);
        // XOR with 0x40 changes exactly one bit whatever the byte was, so the blob is sure to
        // differ while its length stays right.
        flipped[20] = char(flipped[20] ^ 0x40);
        return {flipped, vault::encrypt("cut short", key).left(40)};
    }

private Q_SLOTS:
    // Fixes the language once for the whole run, so translated texts do not depend on the
    // machine's locale.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() { f_ = std::make_unique<VaultFixture>(); }
    void cleanup() {
        // Has to come before the reset, as the undo takes the folder's path from f_.
        if (settings_blocked_)
            unblockSettingsWrites();
        f_.reset();
    }

    void setupStoresThePinMetadataAndUnlocks() {
        QVERIFY(!vault().has_pin());
        LogCapture log("vault");
        vault().setup_pin(u"1234"_s);
        QVERIFY(vault().is_unlocked());
        QVERIFY(vault().has_pin());
        QVERIFY(log.contains(u"Vault PIN configured."_s));
        const QString salt = f_->setting(SALT);
        const QString verifier = f_->setting(VERIFIER);
        // Two hex digits per byte: 32 digits are a 16-byte salt, 64 digits a 32-byte verifier.
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(salt).hasMatch(), qPrintable(salt));
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(verifier).hasMatch(), qPrintable(verifier));
        QCOMPARE(f_->metadata().value(SALT), salt);
        QCOMPARE(f_->metadata().value(VERIFIER), verifier);
        QVERIFY(!f_->settings.all().contains(u"vault_pin"_s));

        QSignalSpy locked(&vault(), &VaultManager::locked);
        vault().lock();
        vault().lock();
        // Locking a vault that is already locked still emits the signal and writes the log line,
        // so two calls give two of each.
        QCOMPARE(locked.count(), 2);
        QVERIFY(log.lines().filter(u"Vault locked."_s).size() == 2);
        QVERIFY(!vault().is_unlocked());
        // Checking a PIN needs no open session; it works from the stored pair while the vault is
        // locked.
        QVERIFY(vault().verify_pin(u"1234"_s));
        QVERIFY(!vault().unlock(u"1235"_s));
        QVERIFY(vault().unlock(u"1234"_s));
        QVERIFY(log.contains(u"Vault unlocked."_s));

        // Nothing of the session survives a restart.
        QVERIFY(!f_->restart().is_unlocked());
        QVERIFY(vault().unlock(u"1234"_s));
    }

    // The forms that derive on the key thread do what the plain ones do, answered later.
    void laterFormsAnswerAsThePlainOnes() {
        QObject asker;
        // A start value that is no real answer: success is reported as an empty text, which an
        // empty start value could not be told from.
        QString error = u"unanswered"_s;
        vault().setup_pin_later(u"1234"_s, &asker, [&](const QString& e) { error = e; });
        QVERIFY(vault().busy());
        // The key thread stores the PIN meanwhile; the notes open only once the answer is in.
        QVERIFY(!vault().is_unlocked());
        // QTRY_VERIFY runs the event loop while it waits, so an answer queued for this thread can
        // be delivered.
        QTRY_VERIFY(!vault().busy());
        QCOMPARE(error, QString());
        QVERIFY(vault().is_unlocked());
        QVERIFY(vault().verify_pin(u"1234"_s));
        vault().lock();

        // Empty until the callback has run, so the wait below ends on either answer and the value
        // then tells which one it was.
        std::optional<bool> unlocked;
        const auto unlock = [&](const QString& pin) {
            unlocked.reset();
            vault().unlock_later(pin, &asker, [&](bool ok, const QString&) { unlocked = ok; });
            QTRY_VERIFY(unlocked);
        };
        unlock(u"0000"_s);
        QVERIFY(!*unlocked);
        // One failure out of five allowed: 5 - 1 = 4.
        QCOMPARE(vault().unlock_attempts_remaining(), 4);
        unlock(u"1234"_s);
        QVERIFY(*unlocked);
        QVERIFY(vault().is_unlocked());

        std::optional<std::pair<bool, QString>> changed;
        const auto change = [&](const QString& current, const QString& next) {
            changed.reset();
            vault().change_pin_later(current, next, VaultManager::DamagedNotes::Keep, &asker,
                                     [&](bool ok, const QString& e) { changed = {ok, e}; });
            QTRY_VERIFY(changed);
        };
        change(u"9999"_s, u"5678"_s);
        // A wrong current PIN comes back as false with an empty text. A store failure is also
        // false but carries a sentence, so a caller has to look at both parts to tell them apart.
        QCOMPARE(*changed, std::pair(false, QString()));
        QVERIFY(vault().verify_pin(u"1234"_s));
        change(u"1234"_s, u"5678"_s);
        QCOMPARE(*changed, std::pair(true, QString()));
        QVERIFY(vault().is_unlocked());
        QVERIFY(vault().verify_pin(u"5678"_s));

        // A store that fails answers with the sentence for the user; its own text is logged.
        breakNextMetadataCommit();
        LogCapture log("vault");
        change(u"5678"_s, u"9012"_s);
        QCOMPARE(*changed, std::pair(false, i18n::get(u"errors.store_failed"_s)));
        QVERIFY(raw_failure_words(changed->second).isEmpty());
        QVERIFY2(log.contains(u"Storing the new PIN failed: FOREIGN KEY constraint failed"_s),
                 qPrintable(log.lines().join(u'\n')));
        repairMetadataCommit();
        // The settings had already been written when the commit failed, so the PIN before the
        // change verifies here only because that write was taken back.
        QVERIFY(vault().verify_pin(u"5678"_s));
    }

    // A lock while a key is worked out wins: an unlock keeps no key (and counts nothing, the
    // PIN was right), a new PIN is stored but leaves the notes locked.
    void lockMeanwhileLeavesTheNotesLocked() {
        vault().setup_pin(u"1234"_s);
        vault().lock();
        QObject asker;
        std::optional<bool> unlocked;
        vault().unlock_later(u"1234"_s, &asker, [&](bool ok, const QString&) { unlocked = ok; });
        // Falls between the request and its answer, since no event loop has run since
        // unlock_later() was called.
        vault().lock();
        QTRY_VERIFY(unlocked);
        QVERIFY(!*unlocked);
        QVERIFY(!vault().is_unlocked());
        QCOMPARE(vault().unlock_attempts_remaining(), 5);

        // A PIN is already stored, so a new set-up needs an open vault; from a locked one it would
        // be refused with the LOCKED text.
        QVERIFY(vault().unlock(u"1234"_s));
        QString error = u"unanswered"_s;
        vault().setup_pin_later(u"5678"_s, &asker, [&](const QString& e) { error = e; });
        vault().lock();
        // Waits on busy() and not on the error text, then checks that the callback came with an
        // empty one: the lock does not turn the set-up into a failure.
        QTRY_VERIFY(!vault().busy());
        QCOMPARE(error, QString());
        QVERIFY(!vault().is_unlocked());
        QVERIFY(vault().verify_pin(u"5678"_s));
    }

    // An asker gone before the answer hears nothing, and a wrong PIN still counts.
    void wrongPinCountsWhenItsAskerIsGone() {
        vault().setup_pin(u"1234"_s);
        vault().lock();
        bool answered = false;
        {
            // The inner block ends the asker's life right after the request, before the event loop
            // has had a chance to deliver anything.
            QObject asker;
            vault().unlock_later(u"0000"_s, &asker, [&](bool, const QString&) { answered = true; });
        }
        // With no callback to wait for, busy() is the sign that the attempt is over and has been
        // counted.
        QTRY_VERIFY(!vault().busy());
        QVERIFY(!answered);
        QCOMPARE(vault().unlock_attempts_remaining(), 4);
    }

    // The PIN goes into the key without trimming, case folding or other tidying. Any such step
    // added later would shut out users whose stored verifier was made without it.
    void pinIsTakenExactlyAsTyped() {
        vault().setup_pin(u" Straße "_s);
        vault().lock();
        // Each text is what one kind of tidying would make of the PIN: both blanks trimmed, case
        // folded (ß becomes ss), upper-cased, and the last blank trimmed.
        for (const QString& wrong : {u"Straße"_s, u" strasse "_s, u" STRASSE "_s, u" Straße"_s})
            QVERIFY2(!vault().verify_pin(wrong), qPrintable(wrong));
        QVERIFY(vault().unlock(u" Straße "_s));
    }

    // A pair stored by another build: the markers, the order of marker and PIN, the count of
    // rounds and the hex form must all be exactly these.
    void storedVerifierUnlocksAtTheRealCount_data() {
        QTest::addColumn<QString>("verifier");
        // Both rows belong to the PIN 2468 and the salt bytes 00 to 0f, so the test body is the
        // same for either marker.
        QTest::newRow("current marker") << u"c786900bf4ae3dfb6ccb8e6a2d4feee059dda7e595208a25b10c8dd5688edad4"_s;
        QTest::newRow("legacy marker") << u"d88bc65ec2fe3e14e63edd5d3b611cbca7330c6da3a0bcb9905cf0d49238c684"_s;
    }
    void storedVerifierUnlocksAtTheRealCount() {
        QFETCH(QString, verifier);
        QVERIFY(f_->settings.update({{SALT, u"000102030405060708090a0b0c0d0e0f"_s}, {VERIFIER, verifier}}));
        // Built without the fixture's options, so it uses the engine's own number of rounds and
        // not FAST_ROUNDS. The pair is written beforehand because the engine matches settings and
        // store when it starts.
        VaultManager real(f_->db(), f_->settings);
        // The neighbouring PIN is tried first, so the success that follows cannot come from a
        // check that accepts everything.
        QVERIFY(!real.unlock(u"2467"_s));
        QVERIFY(real.unlock(u"2468"_s));
        // Unlocking does not rewrite the verifier, not even the legacy one. The copy in the
        // metadata comes from the start, when the settings fill an empty store.
        QCOMPARE(f_->setting(VERIFIER), verifier);
        QCOMPARE(f_->metadata().value(VERIFIER), verifier);
    }

    // Each salt text below decodes to the fixture's 16 bytes when bad characters are skipped;
    // only a strict reader refuses the damaged ones.
    void saltIsReadStrictly_data() {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lower-case hex") << u"000102030405060708090a0b0c0d0e0f"_s << true;
        QTest::newRow("upper-case hex") << u"000102030405060708090A0B0C0D0E0F"_s << true;
        QTest::newRow("a blank inside") << u"0001020304050607 08090a0b0c0d0e0f"_s << false;
        QTest::newRow("trailing junk") << u"000102030405060708090a0b0c0d0e0fzz"_s << false;
    }
    void saltIsReadStrictly() {
        QFETCH(QString, salt);
        QFETCH(bool, accepted);
        // The verifier fits the PIN 2468 tried below, so a refusal can only come from the way the
        // salt is read.
        QVERIFY(f_->settings.update(
            {{SALT, salt}, {VERIFIER, u"c786900bf4ae3dfb6ccb8e6a2d4feee059dda7e595208a25b10c8dd5688edad4"_s}}));
        VaultManager real(f_->db(), f_->settings);
        LogCapture log("vault");
        QCOMPARE(real.unlock(u"2468"_s), accepted);
        // The log line must appear exactly when the salt is refused: a missing line would leave
        // the user with what looks like a wrong PIN.
        QCOMPARE(log.contains(u"Vault salt in config is invalid."_s), !accepted);
    }

    void verifierThatIsNotTextNeverMatches() {
        vault().setup_pin(u"1234"_s);
        const QString verifier = f_->setting(VERIFIER);
        // The right verifier wrapped in a list. A value of the wrong type in the settings has to
        // count as no match, even for the correct PIN.
        QVERIFY(f_->settings.update({{VERIFIER, QVariantList{verifier}}}));
        QVERIFY(!vault().verify_pin(u"1234"_s));
    }

    void lockoutAfterFiveFailuresInARow() {
        vault().setup_pin(u"1234"_s);
        vault().lock();
        // Four failures stop one short of the lockout, so the right PIN is still checked and its
        // success sets the count back to five.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!vault().unlock(i == 0 ? QString() : u"0000"_s));  // an empty PIN counts too
        QCOMPARE(vault().unlock_attempts_remaining(), 1);
        QVERIFY(vault().unlock(u"1234"_s));
        QCOMPARE(vault().unlock_attempts_remaining(), 5);

        vault().lock();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!vault().unlock(u"0000"_s));
        // The fifth failure in a row starts the 30 seconds; the four from before the success no
        // longer count.
        QCOMPARE(vault().lockout_remaining(), 30);
        QCOMPARE(vault().unlock_attempts_remaining(), 0);
        f_->advance(10s);
        QVERIFY(!vault().unlock(u"1234"_s));  // not even checked
        // 30 - 10 = 20: the attempt made during the lockout neither extends it nor starts it
        // again.
        QCOMPARE(vault().lockout_remaining(), 20);
        f_->advance(19500ms);
        // 20 s less 19.5 s leaves 0.5 s, shown as 1. Rounding down would show 0 while attempts are
        // still being refused.
        QCOMPARE(vault().lockout_remaining(), 1);  // whole seconds, rounded up
        f_->advance(500ms);
        QCOMPARE(vault().lockout_remaining(), 0);
        // The end of the lockout gives back all five attempts, so the wrong PIN that follows
        // leaves four and does not lock again at once.
        QCOMPARE(vault().unlock_attempts_remaining(), 5);
        QVERIFY(!vault().unlock(u"0000"_s));
        QCOMPARE(vault().unlock_attempts_remaining(), 4);
        QVERIFY(vault().unlock(u"1234"_s));
    }

    void wrongPinWhileUnlockedCountsButKeepsTheKey() {
        vault().setup_pin(u"1234"_s);
        vault().add_item(u"kept"_s);
        QVERIFY(!vault().unlock(u"9999"_s));
        QVERIFY(vault().is_unlocked());
        QCOMPARE(vault().unlock_attempts_remaining(), 4);
        // Reading the note shows that the key itself survived and not just the unlocked state:
        // under another key it would be listed as damaged, with no text.
        QCOMPARE(texts(vault().get_items()), QStringList{u"kept"_s});
    }

    void notesAreListedNewestFirstAndNeedTheKey() {
        vault().setup_pin(u"1234"_s);
        const qint64 first = vault().add_item(u"first secret"_s, u"bank"_s, u"Work"_s);
        // Times are stored in whole seconds. Without this step both notes would carry the same
        // time and the order would not be tested by time.
        f_->clock.advance_secs(1);
        const qint64 second = vault().add_item(u"second ✓"_s, QString(), u"  "_s);
        const QList<LockedNote> notes = vault().get_items();
        QCOMPARE(texts(notes), (QStringList{u"second ✓"_s, u"first secret"_s}));
        QCOMPARE(notes[0].id, second);
        // The category was given as two blanks, which counts as none and becomes the default.
        QCOMPARE(notes[0].category, u"Personal"_s);
        QCOMPARE(notes[1].label, u"bank"_s);
        QCOMPARE(notes[1].category, u"Work"_s);
        QCOMPARE(notes[1].created_at, u"2024-05-01T12:00:00Z"_s);
        QCOMPARE(notes[1].last_used_at, QString());
        // Looks at the stored bytes directly, as the engine would return the decrypted text either
        // way.
        QVERIFY(!f_->blobs().value(first).contains("first secret"));

        vault().lock();
        // Adding and listing need the key and throw while locked. Marking as used and deleting
        // work on the row without opening its content, so they go through below.
        QCOMPARE(error_of([&] { vault().add_item(u"x"_s); }), LOCKED);
        QCOMPARE(error_of([&] { vault().get_items(); }), LOCKED);
        QVERIFY(vault().mark_used(first));
        QVERIFY(vault().delete_item(second));
        // The row is already gone: a missing id is answered with false, not with an exception.
        QVERIFY(!vault().delete_item(second));
        QVERIFY(!vault().mark_used(second));
        QVERIFY(vault().unlock(u"1234"_s));
        const QList<LockedNote> left = vault().get_items();
        QCOMPARE(texts(left), QStringList{u"first secret"_s});
        // The clock had moved on by one second when the note was marked, hence 12:00:01 against
        // the creation time 12:00:00.
        QCOMPARE(left[0].last_used_at, u"2024-05-01T12:00:01Z"_s);
    }

    // A note that does not open is logged and listed as damaged with its label, never shown as
    // garbage, and stays.
    void unreadableRowsAreListedAsDamaged_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("written under another key") << 0;
        QTest::newRow("a flipped byte") << 1;
        QTest::newRow("47 bytes") << 2;
        QTest::newRow("not UTF-8 inside") << 3;
    }
    void unreadableRowsAreListedAsDamaged() {
        QFETCH(int, kind);
        vault().setup_pin(u"1234"_s);
        vault().add_item(u"readable"_s);
        // The session key is PBKDF2 of the PIN with the stored salt.
        const SecretBytes key = vault::derive_key(
            "1234", QByteArray::fromHex(f_->setting(SALT).toLatin1()), FAST_ROUNDS);
        QByteArray blob = vault::encrypt("sound", key);
        // The blob opens before it is spoilt, so the failure seen later comes from the damage and
        // not from how the blob was made.
        QCOMPARE(vault::decrypt(blob, key).view().toByteArray(), QByteArray("sound"));
        switch (kind) {
        case 0:
            // Both the PIN and the salt differ, so the blob is well formed but belongs to another
            // key.
            blob = vault::encrypt("foreign", vault::derive_key("4321", "salt", FAST_ROUNDS));
            break;
        case 1:
            blob[20] = char(blob[20] ^ 0x40);
            break;
        case 2:
            blob.truncate(47);
            break;
        default:
            // The byte 0xff never occurs in UTF-8. This blob decrypts without fault and fails only
            // when the content is turned into text.
            blob = vault::encrypt("\xff\xfe broken", key);
            break;
        }
        // Makes the bad note the newer one, so it is expected at index 0 and the readable one at
        // index 1.
        f_->clock.advance_secs(1);
        // Written straight to the store, as add_item() would encrypt the text properly under the
        // session key.
        const qint64 bad = f_->db().add_vault_item(blob, u"bad"_s, u"Work"_s);
        LogCapture log("vault");
        const QList<LockedNote> notes = vault().get_items();
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes[0].id, bad);
        QVERIFY(notes[0].damaged);
        QCOMPARE(notes[0].label, u"bad"_s);
        QCOMPARE(notes[0].category, u"Work"_s);
        QCOMPARE(notes[0].plaintext, QString());
        QVERIFY(!notes[1].damaged);
        QCOMPARE(notes[1].plaintext, u"readable"_s);
        QVERIFY2(log.contains(u"Vault item %1 decrypt failed: "_s.arg(bad)),
                 qPrintable(log.lines().join(u'\n')));
        QVERIFY(f_->blobs().contains(bad));
    }

    void changePinReencryptsEveryNote() {
        vault().setup_pin(u"old"_s);
        for (int i = 0; i < 100; ++i)
            vault().add_item(u"note %1"_s.arg(i), u"label %1"_s.arg(i));
        const QMap<qint64, QByteArray> before = f_->blobs();
        // Moves the clock to 12:01:00, so that rewritten rows can be told from their creation at
        // 12:00:00 by updated_at.
        f_->clock.advance_secs(60);
        LogCapture log("vault");
        QVERIFY(vault().change_pin(u"old"_s, u"new"_s));
        QVERIFY(log.contains(u"Vault PIN changed."_s));
        QCOMPARE(vault().get_items().size(), 100);

        const QMap<qint64, QByteArray> after = f_->blobs();
        // The ids stay the same: the rows are updated in place, not deleted and added again.
        QCOMPARE(after.keys(), before.keys());
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QVERIFY(it.value() != before.value(it.key()));
        QCOMPARE(f_->scalar("SELECT COUNT(*) FROM vault_items WHERE updated_at = "
                            "'2024-05-01T12:01:00Z'").toInt(), 100);

        // The new engine holds no key from before, so opening the notes proves that the stored
        // pair and the stored blobs fit each other.
        VaultManager& restarted = f_->restart();
        QVERIFY(!restarted.unlock(u"old"_s));
        QVERIFY(restarted.unlock(u"new"_s));
        const QStringList all = texts(restarted.get_items());
        QCOMPARE(all.size(), 100);
        QVERIFY(all.contains(u"note 0"_s) && all.contains(u"note 99"_s));
    }

    void changePinWithAWrongCurrentPinWritesNothing() {
        vault().setup_pin(u"old"_s);
        vault().add_item(u"note"_s);
        const QVariantMap settings = f_->settings.all();
        const QMap<QString, QString> metadata = f_->metadata();
        const QMap<qint64, QByteArray> blobs = f_->blobs();
        QVERIFY(!vault().change_pin(u"wrong"_s, u"new"_s));
        // The current PIN asked for by a change counts against the same five attempts as an
        // unlock; otherwise the change would be a way round the lockout.
        QCOMPARE(vault().unlock_attempts_remaining(), 4);
        QCOMPARE(f_->settings.all(), settings);
        QCOMPARE(f_->metadata(), metadata);
        QCOMPARE(f_->blobs(), blobs);
    }

    // Damaged notes never block a PIN change: every readable note moves to the new PIN, and
    // the damaged ones stay as they were or go, as asked.
    void changePinKeepsOrDeletesTheDamagedNotes_data() {
        QTest::addColumn<bool>("delete_damaged");
        QTest::addColumn<bool>("later");
        QTest::newRow("kept") << false << false;
        QTest::newRow("deleted") << true << false;
        QTest::newRow("deleted, on the key thread") << true << true;
    }
    void changePinKeepsOrDeletesTheDamagedNotes() {
        QFETCH(bool, delete_damaged);
        QFETCH(bool, later);
        vault().setup_pin(u"old"_s);
        vault().add_item(u"first"_s, u"one"_s);
        f_->clock.advance_secs(1);
        // Relies on the PIN being "old", the one damaged_blobs() derives its key from.
        const auto [flipped, cut] = damaged_blobs();
        const qint64 flipped_id = f_->db().add_vault_item(flipped, u"flipped"_s);
        const qint64 cut_id = f_->db().add_vault_item(cut, u"cut"_s);
        f_->clock.advance_secs(1);
        vault().add_item(u"second"_s, u"two"_s);
        // Both damaged rows carry the same second, and of two notes with equal times the one added
        // later is listed first: cut before flipped.
        QCOMPARE(damaged_labels(vault().get_items()), (QStringList{u"cut"_s, u"flipped"_s}));

        const VaultManager::DamagedNotes choice = delete_damaged
            ? VaultManager::DamagedNotes::Delete : VaultManager::DamagedNotes::Keep;
        if (later) {
            QObject asker;
            std::optional<std::pair<bool, QString>> changed;
            vault().change_pin_later(u"old"_s, u"new"_s, choice, &asker,
                                     [&](bool ok, const QString& e) { changed = {ok, e}; });
            QTRY_VERIFY(changed);
            QCOMPARE(*changed, std::pair(true, QString()));
        } else {
            QVERIFY(vault().change_pin(u"old"_s, u"new"_s, choice));
        }
        QCOMPARE(f_->blobs().contains(flipped_id), !delete_damaged);
        QCOMPARE(f_->blobs().contains(cut_id), !delete_damaged);
        if (!delete_damaged) {
            // Byte for byte as before. The blobs were not encrypted again, so they still belong to
            // the old PIN's key.
            QCOMPARE(f_->blobs().value(flipped_id), flipped);
            QCOMPARE(f_->blobs().value(cut_id), cut);
        }

        VaultManager& restarted = f_->restart();
        QVERIFY(!restarted.unlock(u"old"_s));
        QVERIFY(restarted.unlock(u"new"_s));
        const QList<LockedNote> notes = restarted.get_items();
        QStringList readable;
        for (const LockedNote& note : notes) {
            if (!note.damaged)
                readable << note.label + u' ' + note.plaintext;
        }
        // Newest first: "two" was added two seconds after "one", with the damaged pair in between.
        QCOMPARE(readable, (QStringList{u"two second"_s, u"one first"_s}));
        QCOMPARE(damaged_labels(notes),
                 delete_damaged ? QStringList() : (QStringList{u"cut"_s, u"flipped"_s}));
    }

    // Set-up and change write every blob, both metadata rows and the settings as one: a
    // failure at the settings write or at the commit after it keeps the old PIN in force.
    void failedPinWriteKeepsTheOldPin_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("at_commit");
        QTest::addColumn<QString>("error");
        const QString unsaved = u"Locked Notes settings could not be saved."_s;
        // The plain calls throw SQLite's own text, while the later forms replace it with a
        // sentence for the user.
        const QString commit = u"FOREIGN KEY constraint failed"_s;
        QTest::newRow("change, settings write fails") << true << false << unsaved;
        QTest::newRow("change, commit fails") << true << true << commit;
        QTest::newRow("set-up, settings write fails") << false << false << unsaved;
        QTest::newRow("set-up, commit fails") << false << true << commit;
    }
    void failedPinWriteKeepsTheOldPin() {
        QFETCH(bool, change);
        QFETCH(bool, at_commit);
        QFETCH(QString, error);
        vault().setup_pin(u"old"_s);
        for (int i = 0; i < 3; ++i)
            vault().add_item(u"note %1"_s.arg(i));
        const QVariantMap settings = f_->settings.all();
        const QMap<QString, QString> metadata = f_->metadata();
        const QMap<qint64, QByteArray> blobs = f_->blobs();

        if (at_commit)
            breakNextMetadataCommit();
        else
            blockSettingsWrites();
        // The write fails; the old pair is still on disk, so putting it back writes nothing.
        if (!at_commit)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"ConfigManager write failed"_s));
        // The vault is still unlocked here, which is why the set-up gets as far as the write and
        // is not refused for the stored PIN.
        const QString raised = error_of([&] {
            if (change)
                vault().change_pin(u"old"_s, u"new"_s);
            else
                vault().setup_pin(u"new"_s);
        });
        QVERIFY2(raised.contains(error), qPrintable(raised));

        // When the commit is what fails, the new pair has already reached the settings file, so
        // this comparison checks that the old one was put back.
        QCOMPARE(f_->settings.all(), settings);
        QCOMPARE(f_->metadata(), metadata);
        QCOMPARE(f_->blobs(), blobs);
        QVERIFY(vault().is_unlocked());
        // The session must still hold the old key: had the engine taken up the new one before the
        // write succeeded, these notes would no longer open.
        QCOMPARE(vault().get_items().size(), 3);
        // Locking drops the session, so the two unlocks that follow are judged by the stored pair.
        vault().lock();
        QVERIFY(!vault().unlock(u"new"_s));
        QVERIFY(vault().unlock(u"old"_s));

        // Done before the restart, so that the next engine starts on a store and a folder that
        // take writes again.
        if (at_commit)
            repairMetadataCommit();
        else
            unblockSettingsWrites();
        VaultManager& restarted = f_->restart();
        QVERIFY(!restarted.unlock(u"new"_s));
        QVERIFY(restarted.unlock(u"old"_s));
        QCOMPARE(restarted.get_items().size(), 3);
    }

    void metadataIsSynchronisedAtStart_data() {
        QTest::addColumn<QStringList>("settings");  // salt, verifier; empty: absent
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");  // both places afterwards
        const QStringList a{u"aa"_s, u"a1"_s};
        const QStringList b{u"bb"_s, u"b1"_s};
        // The two sides hold different pairs. The store's wins as it lies in the same file as the
        // notes encrypted under it, and the settings are overwritten.
        QTest::newRow("the store's pair wins") << a << b << b;
        QTest::newRow("settings fill an empty store") << a << QStringList() << a;
        QTest::newRow("the store restores missing settings") << QStringList() << b << b;
        // The salt is there but the verifier is empty. Half a pair is of no use, so the store's
        // pair fills the gap.
        QTest::newRow("the store restores one missing key") << QStringList{u"bb"_s, QString()} << b << b;
    }
    void metadataIsSynchronisedAtStart() {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        if (!settings.isEmpty())
            QVERIFY(f_->settings.update({{SALT, settings[0]}, {VERIFIER, settings[1]}}));
        if (!stored.isEmpty())
            f_->db().set_app_metadata({{SALT, stored[0]}, {VERIFIER, stored[1]}});
        // No engine exists yet in this test, so this builds the first one, with both places
        // already filled; the matching happens while it starts.
        f_->restart();
        QCOMPARE(f_->setting(SALT), expected[0]);
        QCOMPARE(f_->setting(VERIFIER), expected[1]);
        QCOMPARE(f_->metadata().value(SALT), expected[0]);
        QCOMPARE(f_->metadata().value(VERIFIER), expected[1]);
    }

    void databaseFromAnotherProfileOpensWithItsOwnPin() {
        VaultFixture other;
        other.vault().setup_pin(u"alpha"_s);
        other.vault().add_item(u"from the other profile"_s);
        // Closes the connection before the file is copied, so that the notes and the PIN pair are
        // in the file itself.
        other.dropDb();

        vault().setup_pin(u"beta"_s);
        f_->dropDb();
        // QFile::copy() does not overwrite an existing file, so the old database has to go first.
        QFile::remove(f_->dbPath());
        QVERIFY(QFile::copy(other.dbPath(), f_->dbPath()));
        VaultManager& restarted = f_->restart();
        // The settings still hold the pair for "beta" while the copied store brings the one for
        // "alpha". The store's pair wins at the start, so the PIN follows the database.
        QVERIFY(!restarted.unlock(u"beta"_s));
        QVERIFY(restarted.unlock(u"alpha"_s));
        QCOMPARE(texts(restarted.get_items()), QStringList{u"from the other profile"_s});
    }

    void setupNeverReplacesAStoredPin_data() {
        QTest::addColumn<bool>("settings_lost");
        QTest::newRow("pair in the settings") << false;
        QTest::newRow("pair only in the store") << true;
    }
    void setupNeverReplacesAStoredPin() {
        QFETCH(bool, settings_lost);
        vault().setup_pin(u"old"_s);
        vault().add_item(u"note"_s);
        const QString salt = f_->setting(SALT);
        const QString verifier = f_->setting(VERIFIER);
        // Leaves the vault locked with a PIN stored, the state in which a set-up has to be
        // refused.
        f_->restart();
        if (settings_lost) {
            // Removed after the start, as the engine would otherwise have restored the pair from
            // the store already. has_pin() now says no although the store still holds one.
            QVERIFY(f_->settings.remove(SALT));
            QVERIFY(f_->settings.remove(VERIFIER));
            QVERIFY(!vault().has_pin());
        }
        QCOMPARE(error_of([&] { vault().setup_pin(u"new"_s); }), LOCKED);
        // Where the settings were lost, the refused call has also put the store's pair back into
        // them, so the old PIN can be used again.
        QVERIFY(vault().has_pin());
        QCOMPARE(f_->setting(SALT), salt);
        QCOMPARE(f_->setting(VERIFIER), verifier);
        QCOMPARE(f_->metadata().value(VERIFIER), verifier);
        QVERIFY(vault().unlock(u"old"_s));
        QCOMPARE(texts(vault().get_items()), QStringList{u"note"_s});
    }

    // A set-up while unlocked moves every readable note to the new PIN; a damaged one stays
    // as it was instead of stopping it.
    void setupWhileUnlockedKeepsEveryNote() {
        vault().setup_pin(u"old"_s);
        vault().add_item(u"note"_s);
        // Made before the second set-up, while the stored salt is still the one that goes with
        // "old".
        const QByteArray flipped = damaged_blobs().first;
        const qint64 flipped_id = f_->db().add_vault_item(flipped, u"flipped"_s);
        vault().setup_pin(u"new"_s);
        QCOMPARE(f_->blobs().value(flipped_id), flipped);
        QVERIFY(f_->restart().unlock(u"new"_s));
        const QList<LockedNote> notes = vault().get_items();
        QCOMPARE(damaged_labels(notes), QStringList{u"flipped"_s});
        QVERIFY(texts(notes).contains(u"note"_s));
    }

    // With no PIN anywhere, a set-up while locked starts afresh: the old rows stay as they
    // were, listed as damaged under the new PIN.
    void setupWithoutAnyStoredPinLeavesOldRowsAsDamaged() {
        vault().setup_pin(u"old"_s);
        vault().add_item(u"lost note"_s);
        // Both copies have to go: with either one left, the next start would restore the other
        // from it.
        f_->db().transaction([](SqliteConnection& c) { c.exec("DELETE FROM app_metadata"); });
        QVERIFY(f_->settings.remove(SALT));
        QVERIFY(f_->settings.remove(VERIFIER));
        // Drops the session key as well. Had the engine stayed unlocked, the set-up would have
        // moved the old note to the new PIN.
        f_->restart();
        QVERIFY(!vault().has_pin());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"decrypt failed"_s));
        const QMap<qint64, QByteArray> blobs = f_->blobs();
        vault().setup_pin(u"new"_s);
        // A list with one empty label, not an empty list: the lost note was added without a label
        // and is the one damaged row.
        QCOMPARE(damaged_labels(vault().get_items()), QStringList{QString()});
        // The set-up has not touched the old rows, so their content is still what the old key
        // encrypted.
        QCOMPARE(f_->blobs(), blobs);
    }
};

}  // namespace test_vault_manager

QUARLO_TEST_GUILESS_MAIN(test_vault_manager::TestVaultManager)
#include "test_vault_manager.moc"
