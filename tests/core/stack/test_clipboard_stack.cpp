// The Clipboard Stack's queue: states moved by every operation, the lock, undo from whole
// snapshots, the entries it takes in, and the session saved to the store and restored.
// States are written as letters: p pending, a active, c completed, s skipped.

#include "../store/store_fixture.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "support/stack_parts.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <stdexcept>
#include "support/test_suite.h"

namespace test_clipboard_stack {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The reverse of letters(). A letter other than a, c or s gives pending, so a typing slip in a row
// shows up as a pending entry, not as an error.
QString state_name(QChar letter) {
    switch (letter.toLatin1()) {
    case 'a': return stack::STATE_ACTIVE;
    case 'c': return stack::STATE_COMPLETED;
    case 's': return stack::STATE_SKIPPED;
    default: return stack::STATE_PENDING;
    }
}

// One letter per entry in queue order, so a single string comparison checks the number of entries,
// their order and their states. A missing or unknown state reads as "p".
QString letters(const ClipboardStack& stack) {
    QString out;
    for (const Record& entry : stack.entries()) {
        const QString state = entry.value(record::STACK_STATE).toString();
        out += state == stack::STATE_ACTIVE      ? u'a'
               : state == stack::STATE_COMPLETED ? u'c'
               : state == stack::STATE_SKIPPED   ? u's'
                                                 : u'p';
    }
    return out;
}

// Complements letters(): two entries in the same state look alike there, and their texts tell them
// apart after a move or removal.
QStringList texts(const ClipboardStack& stack) {
    QStringList out;
    for (const Record& entry : stack.entries())
        out.append(entry.value(record::CONTENT_TEXT).toString());
    return out;
}

// Loading replaces the queue unless append is set, so tests that keep earlier entries pass these
// options.
StackLoadOptions appending() {
    StackLoadOptions options;
    options.append = true;
    return options;
}

// Without an id the key is left out altogether, so the record looks like one that has never been
// stored.
Record text_item(const QString& text, std::optional<qint64> id = std::nullopt) {
    Record item{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}};
    if (id)
        item.insert(record::ID, *id);
    return item;
}

// A session as the store keeps it: entry i is "e<i>" in the state of letter i.
Record session(const QString& states, qint64 index, bool locked = false) {
    // The index is stored as given, without checking it against the states.
    // sessionRestoreNormalises uses that to save sessions that contradict themselves, such as two
    // active entries or an index past the end.
    QVariantList entries;
    for (qsizetype i = 0; i < states.size(); ++i) {
        Record entry = text_item(u"e%1"_s.arg(i));
        entry.insert(record::STACK_STATE, state_name(states.at(i)));
        entry.insert(record::STACK_ENTITY, stack::ENTITY_MANUAL);
        entries.append(entry);
    }
    return {{record::SESSION_ENTRIES, entries},
            {record::SESSION_INDEX, index},
            {record::SESSION_LOCKED, locked}};
}

}  // namespace

// Qt Test calls init() and cleanup() around every slot and every data row, so each starts with its
// own store and service parts.
class TestClipboardStack : public QObject {
    Q_OBJECT

private:
    // parts_ is built on a path from this fixture, so the store has to exist first and is released
    // last.
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<test::StackParts> parts_;

    // The Stack receives a plain pointer to the database and does not own it. Tests hold the Stack
    // in a local variable, so it is destroyed before cleanup() releases the store. Without a store
    // it gets a null pointer and runs in memory.
    std::unique_ptr<ClipboardStack> make_stack(bool with_store = true) {
        return std::make_unique<ClipboardStack>(with_store ? &store_->db() : nullptr, parts_->services());
    }
    // A Stack restored from a saved session of these states.
    std::unique_ptr<ClipboardStack> stack_with(const QString& states, qint64 index, bool locked = false) {
        // The session must be saved before the Stack is built, because restoring happens during
        // construction.
        store_->db().save_stack_session(session(states, index, locked));
        return make_stack();
    }
    // With nothing saved yet this gives an empty record, so saved_letters() returns an empty
    // string and can be polled before the first save.
    Record saved() { return store_->db().load_stack_session().value_or(Record()); }
    // Reads the states from the store, not from a Stack, and so shows what was really written, in
    // the same letters as letters().
    QString saved_letters() {
        QString out;
        for (const QVariant& entry : saved().value(record::SESSION_ENTRIES).toList()) {
            const QString state = entry.toMap().value(record::STACK_STATE).toString();
            out += state == stack::STATE_ACTIVE ? u'a' : state == stack::STATE_COMPLETED ? u'c' : state == stack::STATE_SKIPPED ? u's' : u'p';
        }
        return out;
    }

private Q_SLOTS:
    void init() {
        store_ = std::make_unique<test::StoreFixture>();
        // The tables must exist before a test saves a session or builds a Stack on this store.
        store_->db().init_db();
        parts_ = std::make_unique<test::StackParts>(store_->env.path(u"paths"_s));
    }
    void cleanup() {
        // The reverse order of init().
        parts_.reset();
        store_.reset();
    }

    void newStackIsEmptyWithAPrivateFolder() {
        auto stack = make_stack(false);
        QVERIFY(stack->entries().isEmpty());
        QCOMPARE(stack->index(), 0);
        QCOMPARE(stack->remaining(), 0);
        // An empty Stack has no active entry but does not count as completed; that takes at least
        // one entry.
        QVERIFY(!stack->completed());
        QVERIFY(!stack->restart());
        QVERIFY(!stack->previous());
        QVERIFY(!stack->skip_current());
        QVERIFY(!stack->undo_last_command());
        // On an empty Stack all three flags are false and the reason says why. The next line
        // checks that the clipboard was not touched.
        QCOMPARE(stack->prepare_next(), (StackResult{false, false, false, stack::REASON_EMPTY}));
        QCOMPARE(parts_->clipboard.writes(), 0);

        const QFileInfo root(stack->temp_root());
        QVERIFY(root.isDir());
        QVERIFY(root.fileName().startsWith(u"quarlo-stack-session-"_s));
        // absolutePath() is the folder that holds the session folder, so this checks that it lies
        // directly in the private cache root.
        QCOMPARE(root.absolutePath(), QFileInfo(parts_->paths.private_cache_root()).absoluteFilePath());
        // Neither the group nor other users may read the folder, as the mask must leave no bit
        // set.
        QVERIFY(!(root.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        stack->shutdown();
        // shutdown() removes the folder itself; the test does not wait for the Stack to be
        // destroyed.
        QVERIFY(!QFileInfo::exists(root.filePath()));
    }

    // Each row starts from a restored session and runs one operation.
    void operationsMoveTheStates_data() {
        // start and after are state letters, and operation is a command word followed by its
        // positions. A finished Stack, one with no active entry, has an index equal to its size.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qsizetype>("index");
        QTest::newRow("add to a finished stack activates it") << "cs" << "add" << true << "csa" << qsizetype(2);
        QTest::newRow("add while active appends pending") << "ap" << "add" << true << "app" << qsizetype(0);
        // Removing entry 1 of "cap" lets the pending entry slide into position 1, where it becomes
        // active: "ca", index still 1.
        QTest::newRow("remove active: pending successor") << "cap" << "remove 1" << true << "ca" << qsizetype(1);
        // Removing entry 1 of "pacp" leaves "pcp". The entry now at 1 is completed and cannot
        // become active, so the first pending one is taken, at 0: "acp".
        QTest::newRow("remove active: done successor, first pending") << "pacp" << "remove 1" << true << "acp" << qsizetype(0);
        QTest::newRow("remove active last, none left") << "ca" << "remove 1" << true << "c" << qsizetype(1);
        // The active entry stays the same but moves from position 1 to 0, so the index has to move
        // with it.
        QTest::newRow("remove before active") << "cap" << "remove 0" << true << "ap" << qsizetype(0);
        QTest::newRow("remove after active") << "apc" << "remove 2" << true << "ap" << qsizetype(0);
        // No entry is active, so the index follows the size, from 2 down to 1.
        QTest::newRow("remove from a finished stack") << "cc" << "remove 0" << true << "c" << qsizetype(1);
        QTest::newRow("remove outside") << "ap" << "remove 2" << false << "ap" << qsizetype(0);
        // The entry is taken out and put in again at the target: "apc" without its first entry is
        // "pc", and inserting at 2 gives "pca".
        QTest::newRow("move active keeps it active") << "apc" << "move 0 2" << true << "pca" << qsizetype(2);
        // Putting an entry in front of the active one pushes the index from 1 to 2, though the
        // active entry was not the one moved.
        QTest::newRow("move before the active") << "cap" << "move 2 0" << true << "pca" << qsizetype(2);
        QTest::newRow("move outside") << "ap" << "move 0 2" << false << "ap" << qsizetype(0);
        QTest::newRow("restart") << "csa" << "restart" << true << "app" << qsizetype(0);
        // Searching back from index 2, the skipped entry at 1 is the nearest finished one. It
        // becomes active again and the former active entry returns to pending: "csap" to "capp".
        QTest::newRow("previous to the nearest done") << "csap" << "previous" << true << "capp" << qsizetype(1);
        QTest::newRow("previous with the first active") << "acc" << "previous" << false << "acc" << qsizetype(0);
        // With no active entry the search starts from the end, so the last entry is reopened.
        QTest::newRow("previous with none active") << "csc" << "previous" << true << "csa" << qsizetype(2);
        // Nothing follows index 2, so the search for the next pending entry starts again at the
        // front and finds 0: "pca" becomes "acs".
        QTest::newRow("skip wraps to an earlier pending") << "pca" << "skip" << true << "acs" << qsizetype(0);
        QTest::newRow("skip the last one") << "ca" << "skip" << true << "cs" << qsizetype(2);
        QTest::newRow("skip with none active") << "cc" << "skip" << false << "cc" << qsizetype(2);
        QTest::newRow("clear") << "cap" << "clear" << true << "" << qsizetype(0);
    }
    void operationsMoveTheStates() {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(bool, result);
        QFETCH(QString, after);
        QFETCH(qsizetype, index);
        // The saved index fits the states: the position of the active entry, or the size if there
        // is none ("cs" gives 2). Restoring then has nothing to correct, which the next check
        // confirms.
        auto stack = stack_with(start, start.indexOf(u'a') < 0 ? start.size() : start.indexOf(u'a'));
        QCOMPARE(letters(*stack), start);
        // Attached after the restore, so the spy counts signals of the operation alone.
        QSignalSpy changed(stack.get(), &ClipboardStack::changed);
        const QStringList words = operation.split(u' ');
        // Word 0 is the command, so positions start at 1: for "move 0 2", arg(1) is 0 and arg(2)
        // is 2.
        const auto arg = [&](int i) { return qsizetype(words.at(i).toInt()); };
        bool done = false;
        if (words[0] == u"add")
            done = stack->add(text_item(u"new"_s), stack::ENTITY_MANUAL);
        else if (words[0] == u"remove")
            done = stack->remove(arg(1));
        else if (words[0] == u"move")
            done = stack->move(arg(1), arg(2));
        else if (words[0] == u"restart")
            done = stack->restart();
        else if (words[0] == u"previous")
            done = stack->previous();
        else if (words[0] == u"skip")
            done = stack->skip_current();
        else if (words[0] == u"clear")
            done = stack->clear();
        QCOMPARE(done, result);
        QCOMPARE(letters(*stack), after);
        QCOMPARE(stack->index(), index);
        // A successful operation signals once, however many entries change state; a refused one
        // stays silent.
        QCOMPARE(changed.size(), result ? 1 : 0);
        // Completed means that there are entries and none is active. The "clear" row has neither,
        // and must give false.
        QCOMPARE(stack->completed(), !after.isEmpty() && !after.contains(u'a'));
    }

    // The entry, not only the state, follows a move and a removal.
    void movedAndRemovedEntriesKeepTheirIdentity() {
        auto stack = stack_with(u"cap"_s, 1);
        // Moving the active e1 to the front gives e1, e0, e2 with states "acp". Removing position
        // 1 then takes out e0, the completed entry, and leaves "ap".
        QVERIFY(stack->move(1, 0));
        QCOMPARE(texts(*stack), (QStringList{u"e1"_s, u"e0"_s, u"e2"_s}));
        QCOMPARE(stack->index(), 0);
        QVERIFY(stack->remove(1));
        QCOMPARE(texts(*stack), (QStringList{u"e1"_s, u"e2"_s}));
        QCOMPARE(letters(*stack), u"ap"_s);
    }

    void lockRefusesContentChangesOnly_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("refused");
        // These names are looked up with at() in the map of the test slot, which throws for an
        // unknown key, so a name added here needs an entry there.
        for (const char* name : {"add", "add_many", "add_many empty", "load_entries", "remove", "move", "clear"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char* name : {"restart", "previous", "skip", "undo", "next"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void lockRefusesContentChangesOnly() {
        QFETCH(QString, operation);
        QFETCH(bool, refused);
        auto stack = stack_with(u"cap"_s, 1);
        // The states go from "cap" to "csa", back to "cap" and again to "csa". That leaves a
        // snapshot to undo, an active entry to skip and a skipped one to go back to, so the
        // permitted commands can succeed.
        QVERIFY(stack->skip_current());  // something to undo
        QVERIFY(stack->undo_last_command());
        QVERIFY(stack->skip_current());
        stack->set_locked(true);
        QVERIFY(stack->locked());
        const QString before = letters(*stack);
        QSignalSpy rejected(stack.get(), &ClipboardStack::command_rejected);
        // Building the map runs nothing; the row's own operation is called once below. The
        // positions for remove and move are valid, so their refusal can come from the lock alone.
        const std::map<QString, std::function<bool()>> operations = {
            {u"add"_s, [&] { return stack->add(text_item(u"x"_s)); }},
            {u"add_many"_s, [&] { return stack->add_many({text_item(u"x"_s)}); }},
            {u"add_many empty"_s, [&] { return stack->add_many({}); }},
            {u"load_entries"_s, [&] { return stack->load_entries({text_item(u"x"_s)}); }},
            {u"remove"_s, [&] { return stack->remove(0); }},
            {u"move"_s, [&] { return stack->move(0, 1); }},
            {u"clear"_s, [&] { return stack->clear(); }},
            {u"restart"_s, [&] { return stack->restart(); }},
            {u"previous"_s, [&] { return stack->previous(); }},
            {u"skip"_s, [&] { return stack->skip_current(); }},
            {u"undo"_s, [&] { return stack->undo_last_command(); }},
            {u"next"_s, [&] { return stack->prepare_next().ok; }},
        };
        QCOMPARE(operations.at(operation)(), !refused);
        // Even an empty add_many() reports the lock. The signal tells a refusal apart from a plain
        // false, such as an empty batch on an unlocked Stack.
        QCOMPARE(rejected.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(rejected.first().first().toString(), stack::REASON_LOCKED);
            QCOMPARE(letters(*stack), before);
        }
        // Only undo brings back an older lock flag.
        QCOMPARE(stack->locked(), operation != u"undo");
    }

    // Each command records the whole state before it: undo reverts the lock and the changes
    // that were not recorded since.
    void undoRestoresWholeSnapshots() {
        auto stack = stack_with(u"app"_s, 0);
        // Records the snapshot "app", unlocked. It turns out to be the only one: the lock changes,
        // prepare_next() and add() that follow leave none of their own.
        QVERIFY(stack->skip_current());
        stack->set_locked(true);
        QVERIFY(stack->prepare_next().advanced);  // unrecorded: e1 completed, e2 active
        stack->set_locked(false);
        QVERIFY(stack->add(text_item(u"later"_s), stack::ENTITY_MANUAL));
        // "app" became "sap" by the skip and "sca" by prepare_next(); the added entry is pending
        // behind it.
        QCOMPARE(letters(*stack), u"scap"_s);
        // This single undo goes back past the add, both lock changes and the advance, as it puts
        // back the state from before the skip.
        QVERIFY(stack->undo_last_command());
        QCOMPARE(letters(*stack), u"app"_s);
        QVERIFY(!stack->locked());
        QVERIFY(!stack->can_undo());
        QVERIFY(!stack->undo_last_command());

        // Moves and appending loads are not recorded; replacing loads and clear forget all.
        QVERIFY(stack->skip_current());
        QVERIFY(stack->move(0, 2));
        QVERIFY(stack->load_entries({text_item(u"appended"_s)}, appending()));
        // The snapshot from the skip holds the entries too, so undo restores their order and drops
        // the appended one.
        QVERIFY(stack->undo_last_command());
        QCOMPARE(texts(*stack), (QStringList{u"e0"_s, u"e1"_s, u"e2"_s}));
        QVERIFY(stack->skip_current());
        QVERIFY(stack->load_entries({text_item(u"replaced"_s)}));
        QVERIFY(!stack->can_undo());
        // Makes a fresh snapshot, so that the check after clear() proves something: the replacing
        // load has just emptied the history.
        QVERIFY(stack->skip_current());
        QVERIFY(stack->clear());
        QVERIFY(!stack->can_undo());
    }

    void undoKeepsTheNewestTwentySnapshots() {
        // One entry more than there are skips, so that the last skip still finds a pending entry
        // to activate.
        auto stack = stack_with(QString(22, u'p'), 0);
        for (int i = 0; i < 21; ++i)
            QVERIFY(stack->skip_current());
        // 21 skips take 21 snapshots, one more than are kept, so the oldest is dropped. Undoing 20
        // times leads back to the state after the first skip: one skipped, one active, 20 pending.
        QCOMPARE(stack->index(), 21);
        for (int i = 0; i < ClipboardStack::UNDO_LIMIT; ++i)
            QVERIFY(stack->undo_last_command());
        // The state after the first skip: the snapshot taken before it was dropped.
        QCOMPARE(letters(*stack), u"sa"_s + QString(20, u'p'));
        QVERIFY(!stack->undo_last_command());
    }

    void unsupportedEntitiesAreRefused_data() {
        QTest::addColumn<QString>("entity");
        QTest::newRow("locked note") << "vault";
        QTest::newRow("locked note, long name") << "locked_note";
        QTest::newRow("unknown") << "collection";
    }
    // Both ways in, a single add() and a batch, must throw before they change anything.
    void unsupportedEntitiesAreRefused() {
        QFETCH(QString, entity);
        auto stack = make_stack(false);
        QSignalSpy changed(stack.get(), &ClipboardStack::changed);
        for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
                 [&] { stack->add(text_item(u"x"_s), entity); },
                 [&] { stack->add_many({text_item(u"x"_s)}, entity); }}) {
            try {
                call();
                // Reached when the call returns normally, which would mean that the entity was
                // accepted.
                QFAIL("no error");
            } catch (const std::invalid_argument& e) {
                QCOMPARE(QString::fromUtf8(e.what()), u"Locked or unsupported entities cannot be added to Clipboard Stack."_s);
            }
        }
        QVERIFY(stack->entries().isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    // History items bring their stored formats, in one read for a batch; other entities
    // keep what they carry (one at a time) or nothing (a batch).
    void entriesTakeTheirFormats() {
        const qint64 id = store_->addText(u"rich"_s);
        const QList<Record> stored = {{{record::FORMAT_NAME, u"html"_s}, {record::TEXT_VALUE, u"<b>rich</b>"_s}}};
        // Gives the stored item one format. The records passed to the Stack for this id carry
        // none, so a format found on them later must have been read from the store.
        store_->db().replace_clipboard_formats(id, stored);
        const QVariantList carried = {Record{{record::FORMAT_NAME, u"rtf"_s}, {record::TEXT_VALUE, u"{\\rtf1}"_s}}};
        // This record brings its own formats. It is added alone and in a batch, to show that the
        // first keeps them and the second does not.
        Record favorite = text_item(u"fav"_s, 3);
        favorite.insert(record::CLIPBOARD_FORMATS, carried);
        Record marked = text_item(u"rich"_s, id);
        marked.insert(u"_highlight_query"_s, u"ri"_s);

        auto stack = make_stack();
        // No entity is given: the item is treated as a history item and gets its formats from the
        // store.
        QVERIFY(stack->add(marked));
        QVERIFY(stack->add(favorite, stack::ENTITY_FAVORITE));
        QVERIFY(stack->add(text_item(u"plain"_s), stack::ENTITY_MANUAL));
        // Id 999 is not in the store. The entry is still taken in, with an empty list of formats.
        QVERIFY(stack->add_many({text_item(u"rich"_s, id), text_item(u"gone"_s, 999)}));
        QVERIFY(stack->add_many({favorite}, stack::ENTITY_FAVORITE));
        // Attached after the successful additions, so it watches the empty batch alone, which
        // returns false and signals nothing.
        QSignalSpy changed(stack.get(), &ClipboardStack::changed);
        QVERIFY(!stack->add_many({}));
        QCOMPARE(changed.size(), 0);

        const QList<Record> entries = stack->entries();
        QCOMPARE(entries.size(), 6);
        // Positions follow the calls above: 0 to 2 are the single additions, 3 and 4 the history
        // batch, 5 the favorite batch.
        const auto formats = [&](int i) { return entries.at(i).value(record::CLIPBOARD_FORMATS).toList(); };
        QCOMPARE(formats(0).size(), 1);
        QCOMPARE(formats(0).first().toMap().value(record::TEXT_VALUE).toString(), u"<b>rich</b>"_s);
        QCOMPARE(formats(1), carried);
        QCOMPARE(formats(2), QVariantList());
        QCOMPARE(formats(3).first().toMap().value(record::TEXT_VALUE).toString(), u"<b>rich</b>"_s);
        QCOMPARE(formats(4), QVariantList());
        QCOMPARE(formats(5), QVariantList());
        // A deep copy of the item, view keys kept, with the Stack's keys set.
        QCOMPARE(entries.at(0).value(u"_highlight_query"_s).toString(), u"ri"_s);
        QCOMPARE(entries.at(1).value(record::STACK_ENTITY).toString(), stack::ENTITY_FAVORITE);
        // Only the first addition found no active entry and became active itself; the other five
        // wait as pending.
        QCOMPARE(letters(*stack), u"appppp"_s);
    }

    void loadingAProfile() {
        auto stack = stack_with(u"ca"_s, 1);
        Record with_formats = text_item(u"p0"_s);
        with_formats.insert(record::CLIPBOARD_FORMATS, QVariantList{Record{{record::FORMAT_NAME, u"html"_s}}});
        with_formats.insert(record::PROFILE_ITEM_ID, 41);
        // A state carried by the loaded record must not be taken over: below it enters as pending
        // when appended, and as active when it comes first in a replaced queue.
        with_formats.insert(record::STACK_STATE, stack::STATE_COMPLETED);

        // Appending keeps the active entry; replacing starts at the first.
        StackLoadOptions daily = appending();
        daily.profile_id = 5;
        daily.profile_name = u"Daily"_s;
        QVERIFY(stack->load_entries({with_formats}, daily));
        QCOMPARE(letters(*stack), u"cap"_s);
        QCOMPARE(stack->active_profile_id(), std::optional<qint64>(5));
        StackLoadOptions weekly;
        weekly.profile_id = 6;
        weekly.profile_name = u"Weekly"_s;
        weekly.lock_on_load = true;
        // A negative delay is raised to 0.
        weekly.paste_delay_ms = -40;
        // Replacing discards the three earlier entries and starts afresh, so "cap" becomes "ap".
        // The lock asked for by lock_on_load is set once the entries are in; it does not stop this
        // load.
        QVERIFY(stack->load_entries({with_formats, text_item(u"p1"_s)}, weekly));
        QCOMPARE(letters(*stack), u"ap"_s);
        QVERIFY(stack->locked());
        QCOMPARE(stack->profile_paste_delay_ms(), 0);
        QCOMPARE(stack->active_profile_name(), u"Weekly"_s);
        const Record first = stack->entries().first();
        QCOMPARE(first.value(record::STACK_ENTITY).toString(), stack::ENTITY_PROFILE);
        QCOMPARE(first.value(record::PROFILE_ITEM_ID).toInt(), 41);
        QCOMPARE(first.value(record::CLIPBOARD_FORMATS).toList().size(), 1);

        // Appending to a finished Stack activates the first appended entry.
        stack->set_locked(false);
        QVERIFY(stack->skip_current());
        QVERIFY(stack->skip_current());
        QVERIFY(stack->load_entries({text_item(u"p2"_s)}, appending()));
        QCOMPARE(letters(*stack), u"ssa"_s);
        // The last load named no profile, and that clears the id left by "Weekly", even though
        // entries of it are still in the queue.
        QVERIFY(!stack->active_profile_id());
    }

    void profileEntriesDropTheStacksBookkeeping() {
        auto stack = stack_with(u"ca"_s, 1);
        // No formats are stored for id 12, yet the entry must still have the formats key, with an
        // empty list.
        QVERIFY(stack->add(text_item(u"kept"_s, 12), stack::ENTITY_HISTORY));
        // A sparse record with one key of the Stack's own, "_stack_note". The profile keys and the
        // storage mode must come through, that key must not.
        QVERIFY(stack->load_entries({Record{{record::CONTENT_TEXT, u"p"_s}, {record::PROFILE_ITEM_ID, 3},
                                            {record::FILE_STORAGE_MODE, u"path"_s}, {u"_stack_note"_s, 1}}},
                                    appending()));
        const QList<Record> entries = stack->profile_entries();
        QCOMPARE(entries.size(), 4);
        for (const Record& entry : entries) {
            // The first two entries were completed and active. A profile describes work still to
            // be done, so every state is set back to pending.
            QCOMPARE(entry.value(record::STACK_STATE).toString(), stack::STATE_PENDING);
            QVERIFY(entry.contains(record::STACK_ENTITY));
            QVERIFY(entry.contains(record::CLIPBOARD_FORMATS));
            QVERIFY(!entry.contains(u"_stack_note"_s));
        }
        QCOMPARE(entries.at(2).value(record::ID).toInt(), 12);
        QCOMPARE(entries.at(3).value(record::PROFILE_ITEM_ID).toInt(), 3);
        QCOMPARE(entries.at(3).value(record::FILE_STORAGE_MODE).toString(), u"path"_s);
    }

    void visibleEntriesFollowShowCompleted() {
        auto stack = stack_with(u"csap"_s, 2);
        QSignalSpy changed(stack.get(), &ClipboardStack::changed);
        // Completed entries are shown from the start, so this changes nothing and must not signal.
        stack->set_show_completed(true);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(stack->entries(true).size(), 4);
        stack->set_show_completed(false);
        QCOMPARE(changed.size(), 1);
        // The filter hides skipped entries as well as completed ones: "csap" leaves the active and
        // the pending entry. entries() without the argument, the counters and the states are not
        // affected.
        QCOMPARE(stack->entries(true).size(), 2);
        QCOMPARE(stack->entries().size(), 4);
        QCOMPARE(stack->completed_count(), 1);
        QCOMPARE(stack->skipped_count(), 1);
        QCOMPARE(stack->remaining(), 2);
    }

    // A saved session comes back normalised, is not saved again by being restored, and
    // survives the restart of the program.
    void sessionRestoreNormalises_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<qsizetype>("active");
        // The saved index decides between two active entries: the one at 1 stays, the one at 2
        // goes back to pending.
        QTest::newRow("two active") << "paa" << qint64(1) << "pap" << qsizetype(1);
        // A completed entry cannot become active through the index, so the first pending one is
        // used instead, here at 0.
        QTest::newRow("index at a completed entry") << "pcp" << qint64(1) << "acp" << qsizetype(0);
        // A pending entry at the saved index is taken as it is, even though there is an earlier
        // one at 1.
        QTest::newRow("index at a pending entry") << "cpp" << qint64(2) << "cpa" << qsizetype(2);
        // With nothing pending the index becomes the size, so 7 is cut to 2.
        QTest::newRow("index past the end") << "cc" << qint64(7) << "cc" << qsizetype(2);
        QTest::newRow("nothing active") << "cpp" << qint64(0) << "cap" << qsizetype(1);
    }
    void sessionRestoreNormalises() {
        // This local variable hides the member function saved() within the slot; saved_letters()
        // still reads the store.
        QFETCH(QString, saved);
        QFETCH(qint64, index);
        QFETCH(QString, restored);
        QFETCH(qsizetype, active);
        // Must exist before the Stack is built, since the restore message is logged during
        // construction.
        test::LogCapture log("clipboard_stack");
        auto stack = stack_with(saved, index, true);
        QCOMPARE(letters(*stack), restored);
        QCOMPARE(stack->index(), active);
        QVERIFY(stack->locked());
        QVERIFY(log.contains(u"Clipboard Stack session restored: items=%1 remaining=%2"_s.arg(saved.size()).arg(stack->remaining())));
        // Waits past the save delay, so that a save wrongly triggered by the restore would have
        // been written by now. The store must still hold the letters as first saved, not the
        // normalised ones.
        QTest::qWait(ClipboardStack::SAVE_DELAY_MS + 150);
        QCOMPARE(saved_letters(), saved);
    }

    void sessionSurvivesARestart() {
        {
            auto stack = make_stack();
            QVERIFY(stack->add_many({text_item(u"one"_s), text_item(u"two"_s), text_item(u"three"_s)}, stack::ENTITY_MANUAL));
            // Leaves "sap", a mixture that a queue merely rebuilt from its texts would not show.
            QVERIFY(stack->skip_current());
            stack->set_active_profile(8, u"Release notes"_s);
            stack->set_locked(true);
            stack->set_show_completed(false);
        }  // destroyed without waiting for the debounce: the last save runs at shutdown
        QCOMPARE(saved_letters(), u"sap"_s);
        // The first Stack is gone by now, so what the second one shows can have come from the
        // store alone.
        store_->dropDb();
        auto stack = make_stack();
        QCOMPARE(texts(*stack), (QStringList{u"one"_s, u"two"_s, u"three"_s}));
        QCOMPARE(letters(*stack), u"sap"_s);
        QCOMPARE(stack->index(), 1);
        QVERIFY(stack->locked());
        QCOMPARE(stack->active_profile_id(), std::optional<qint64>(8));
        QCOMPARE(stack->active_profile_name(), u"Release notes"_s);
        QVERIFY(stack->show_completed());  // not part of the session
        // Undo snapshots live in memory and do not outlast the Stack.
        QVERIFY(!stack->can_undo());
    }

    // A burst of changes is saved once, 250 ms after the last, off the interface thread.
    void changesAreSavedAfterTheBurst() {
        auto stack = make_stack();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(stack->add(text_item(u"t%1"_s.arg(i)), stack::ENTITY_MANUAL));
            // Shorter than the save delay, so each addition arrives while a save is still waiting
            // and puts it off again.
            QTest::qWait(50);
        }
        // About 50 ms have passed since the last addition, so no session may have been written
        // yet.
        QVERIFY(!store_->db().load_stack_session());
        // Repeats the read while events are processed, until the delayed save has arrived or the
        // time limit is reached.
        QTRY_COMPARE(saved_letters(), u"apppp"_s);
        QVERIFY(stack->skip_current());
        QTRY_COMPARE(saved_letters(), u"sappp"_s);
        QCOMPARE(saved().value(record::SESSION_INDEX).toLongLong(), 1);
    }

    void storeFailuresAreLoggedNotShown() {
        test::LogCapture log("clipboard_stack");
        store_->db().save_stack_session(session(u"ap"_s, 0));
        // Renaming the table makes reading and writing the session fail while the rest of the
        // database stays usable.
        store_->db().transaction([](SqliteConnection& c) { c.exec("ALTER TABLE stack_session_items RENAME TO held_away"); });
        auto stack = make_stack();
        QVERIFY(log.contains(u"WARNING Clipboard Stack session restore failed:"_s));
        // A failed restore leaves an empty Stack that still works, and the constructor does not
        // pass the error on.
        QVERIFY(stack->entries().isEmpty());

        QVERIFY(stack->add(text_item(u"kept in memory"_s), stack::ENTITY_MANUAL));
        QTRY_VERIFY(log.contains(u"WARNING Clipboard Stack session save failed:"_s));
        // The failed save takes nothing away from the queue in memory.
        QCOMPARE(letters(*stack), u"a"_s);
        // The table needs its own name back before the session can be read or written again.
        store_->db().transaction([](SqliteConnection& c) { c.exec("ALTER TABLE held_away RENAME TO stack_session_items"); });
        QVERIFY(stack->add(text_item(u"next change"_s), stack::ENTITY_MANUAL));
        QTRY_COMPARE(saved_letters(), u"ap"_s);
    }

    void shutdownSavesLastAndOnce() {
        auto stack = make_stack();
        QVERIFY(stack->add(text_item(u"before"_s), stack::ENTITY_MANUAL));
        stack->shutdown();
        // Checked straight after shutdown(), without any waiting: the pending save is written
        // before the call returns.
        QCOMPARE(saved_letters(), u"a"_s);
        // The queue still accepts entries after shutdown, but in memory only.
        QVERIFY(stack->add(text_item(u"after"_s), stack::ENTITY_MANUAL));
        // A second shutdown() is allowed and writes nothing. The wait after it covers a delayed
        // save that the late addition might have started.
        stack->shutdown();
        QTest::qWait(ClipboardStack::SAVE_DELAY_MS + 150);
        QCOMPARE(saved_letters(), u"a"_s);
    }
};

}  // namespace test_clipboard_stack

// The generated .moc file included below supplies the meta-object through which Qt Test finds the
// slots, and it has to follow the class definition.
QUARLO_TEST_GUILESS_MAIN(test_clipboard_stack::TestClipboardStack)
#include "test_clipboard_stack.moc"
