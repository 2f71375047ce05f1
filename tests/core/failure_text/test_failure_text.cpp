// What the user reads of an error, in German so a sentence left in English shows: real
// failures of SQLite, of the note cipher, of the JSON reader and of the file layer are replaced
// by the translated sentence, with their own text in the log; errors raised for the user (the
// store's validation, Locked Notes' refusals, files refused or not readable) keep their words.

#include "../notes/vault_fixture.h"

#include "core/store/transfer_file.h"
#include "support/raw_failure_words.h"
#include "utils/failure_text.h"
#include "utils/foreign_file_error.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QtTest>

#include <exception>
#include <filesystem>
#include <functional>
#include "support/test_suite.h"

// LogCapture below listens by this name, so the two strings have to stay the same.
Q_LOGGING_CATEGORY(lcFailureTest, "failure_text_test")

namespace test_failure_text {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Passed to failure_text in each row as the replacement sentence. Rows that expect a different
// text show that an error with words of its own takes precedence over it.
const QString SENTENCE_KEY = u"errors.store_failed"_s;

// The first seven, up to MissingPath, are technical failures whose text is replaced; the last five
// have a text meant for the user. Rows carry the value as an int and cast it back.
enum class Failure {
    BrokenConstraint,
    MissingTable,
    FullDatabase,
    CutShortNote,
    NoteOfAnotherPin,
    MalformedJson,
    MissingPath,
    TagNameTooLong,
    LockedNotes,
    ForeignFile,
    ImportNotJson,
    ImportUnreadable,
};

// Provokes the failure for real and hands back what was thrown.
std::exception_ptr raise(Failure failure, VaultFixture& f) {
    // The exception_ptr keeps the exception alive after this function returns, so the test can
    // rethrow it later. If nothing is thrown the result is null, which the test reports as a
    // failure.
    try {
        switch (failure) {
            case Failure::BrokenConstraint:
                // The second insert repeats the key 'k' and breaks the constraint.
                f.db().transaction([](SqliteConnection& c) {
                    c.exec(
                        "INSERT INTO app_metadata (key, value, updated_at) VALUES ('k', 'v', 't');"
                        "INSERT INTO app_metadata (key, value, updated_at) VALUES ('k', 'v', 't')");
                });
                break;
            case Failure::MissingTable:
                // The drop is a transaction of its own, so the read after it meets a table that is
                // really gone. The fixture is built anew for each row, so no other row misses the
                // table.
                f.db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE vault_items"); });
                f.db().get_vault_items_raw();
                break;
            case Failure::FullDatabase: {
                // Leaves the database two pages to grow. Even at SQLite's largest page size of
                // 65536 bytes that is 131072 bytes, too few for 200000 characters.
                const qint64 pages = f.scalar("PRAGMA page_count").toLongLong();
                f.db().transaction([&](SqliteConnection& c) {
                    c.exec("PRAGMA max_page_count = " + QByteArray::number(pages + 2));
                });
                f.addText(QString(200000, u'x'));
                break;
            }
            case Failure::CutShortNote:
                vault::decrypt(QByteArray(47, '\0'), vault::derive_key("pin", "salt", 1));
                break;
            case Failure::NoteOfAnotherPin:
                // Salt and third argument are equal on both sides, so the keys differ by the PIN
                // alone.
                vault::decrypt(vault::encrypt("note", vault::derive_key("one", "salt", 1)),
                               vault::derive_key("two", "salt", 1));
                break;
            case Failure::MalformedJson:
                json::parse("{\"items\": [");
                break;
            case Failure::MissingPath:
                // The overload without an error_code throws when the path does not exist; the cast
                // shows that the size is dropped on purpose.
                static_cast<void>(
                    std::filesystem::file_size(f.env.path(u"nowhere"_s).toStdString()));
                break;
            case Failure::TagNameTooLong:
                f.db().create_tag(QString(40, u'x'));
                break;
            case Failure::LockedNotes:
                // Nothing here has unlocked the notes before, so adding one is refused.
                f.vault().add_item(u"secret"_s);
                break;
            case Failure::ForeignFile:
                // Thrown directly, without touching a file. The expected sentence names the file
                // and its folder separately, so the path is split on the way.
                throw ForeignFileError(u"/srv/shared/theirs.json"_s);
            case Failure::ImportNotJson: {
                const QString file = f.env.path(u"cut.json"_s);
                QFile out(file);
                if (out.open(QIODevice::WriteOnly))
                    out.write("{\"items\": [");
                // Closing writes out what is still buffered, so the parser reads the cut JSON and
                // not an empty file.
                out.close();
                parse_import_json(file);
                break;
            }
            case Failure::ImportUnreadable:
                parse_import_json(f.env.path(u"gone.json"_s));
                break;
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

class TestFailureText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before any _data function. The expected sentences are looked up there, so
    // the language must be set by then.
    void initTestCase() { i18n::init(paths::locale_dir(), u"de"_s); }

    void shownAsTheUsersSentence_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("shown");
        const QString replaced = i18n::get(SENTENCE_KEY);
        QTest::newRow("a UNIQUE constraint") << int(Failure::BrokenConstraint) << replaced;
        QTest::newRow("a table that is gone") << int(Failure::MissingTable) << replaced;
        QTest::newRow("a full database") << int(Failure::FullDatabase) << replaced;
        QTest::newRow("a note cut short") << int(Failure::CutShortNote) << replaced;
        QTest::newRow("a note of another PIN") << int(Failure::NoteOfAnotherPin) << replaced;
        QTest::newRow("the JSON reader") << int(Failure::MalformedJson) << replaced;
        QTest::newRow("the file system") << int(Failure::MissingPath) << replaced;
        // English in a German run: the store's message reaches the user word for word.
        QTest::newRow("a tag name too long, the store's own words")
            << int(Failure::TagNameTooLong)
            << u"Tag names must contain between 1 and 32 characters."_s;
        QTest::newRow("the notes are locked, translated")
            << int(Failure::LockedNotes) << u"Die gesperrten Notizen sind gesperrt"_s;
        QTest::newRow("a file of another user")
            << int(Failure::ForeignFile)
            << i18n::get(u"errors.foreign_file"_s,
                         {{u"file"_s, u"theirs.json"_s}, {u"folder"_s, u"/srv/shared"_s}});
        QTest::newRow("an import file that is not JSON")
            << int(Failure::ImportNotJson) << i18n::get(u"export.messages.not_json"_s);
        QTest::newRow("an import file that cannot be read")
            << int(Failure::ImportUnreadable) << i18n::get(u"export.messages.read_failed"_s);
    }
    void shownAsTheUsersSentence() {
        QFETCH(int, failure);
        QFETCH(QString, shown);
        VaultFixture f;
        const std::exception_ptr thrown = raise(Failure(failure), f);
        QVERIFY(thrown);
        // Created after the failure was provoked, so it captures what failure_text writes and not
        // what the failing layers may have logged.
        LogCapture log("failure_text_test");
        QString text;
        QString technical;
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            // Kept for the log check below, which needs the exception's own text even where the
            // user sees another.
            technical = QString::fromUtf8(e.what());
            text = failure_text(e, SENTENCE_KEY, lcFailureTest, "The test's action");
        }
        QCOMPARE(text, shown);
        // Holds for rows with their own words too: whatever is shown must contain no raw failure
        // words.
        QVERIFY2(raw_failure_words(text).isEmpty(), qPrintable(text));
        // The technical text must be logged in each row, including those where it is also shown.
        QVERIFY2(log.contains(u"The test's action failed: "_s + technical),
                 qPrintable(log.lines().join(u'\n')));
    }
};

}  // namespace test_failure_text

QUARLO_TEST_GUILESS_MAIN(test_failure_text::TestFailureText)
#include "test_failure_text.moc"
