// The item list model: keyed difference with the fewest notifications (never a reset), the
// in-place replacement, upsert, move, removal by id and entity, the selection flags, cheap
// value equality of image bytes, and the roles. Every notification is replayed onto a mirror
// list, so a change the model makes without announcing it exactly shows as a difference.

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include "ui/items/item_list_model.h"
#include "ui/items/item_row_painting.h"
#include "support/test_suite.h"

namespace test_item_list_model {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// A row from a short token: "7" a history row, "f:7" a favorite row of a mixed list ("h:7"
// a history row marked so), "7'" the same row with its text edited.
Record row_of(QString token) {
    // The prefix is cut off before the trailing apostrophe is looked for, so both marks can be
    // combined: "f:7'" becomes a favorite with id 7 and the text "row 7 edited".
    Record row;
    if (token.startsWith(u"f:"_s) || token.startsWith(u"h:"_s)) {
        // A token without prefix gets no COLLECTION_ENTITY field at all. That is a third state
        // beside favorite and history, and the row keys tell it apart from a favorite of the same
        // id.
        row.insert(record::COLLECTION_ENTITY, token.startsWith(u'f') ? u"favorite"_s : u"history"_s);
        token = token.mid(2);
    }
    const bool edited = token.endsWith(u'\'');
    if (edited)
        token.chop(1);
    row.insert(record::ID, token.toLongLong());
    row.insert(record::CONTENT_TYPE, u"text"_s);
    // The text depends on the id and the edit mark but not on the entity, so "1" and "f:1" differ
    // only in the entity field. Every mix-up of the two shows up there and nowhere else.
    row.insert(record::CONTENT_TEXT, QString(u"row "_s + token + (edited ? u" edited"_s : QString())));
    return row;
}

// Skipping empty parts makes the empty string mean an empty list. Without it, split would return
// one empty part and the result would hold a row with id 0.
QList<Record> rows_of(const QString& tokens) {
    QList<Record> rows;
    for (const QString& token : tokens.split(u' ', Qt::SkipEmptyParts))
        rows.append(row_of(token));
    return rows;
}

// Every notification as text, and the rows as the notifications describe them.
class ModelMirror : public QObject {
public:
    // The rows are copied once, at construction; from then on rows_ changes only through the
    // signals. Fill the model before creating the mirror if the filling should not appear in the
    // log.
    explicit ModelMirror(ItemListModel& model) : model_(model), rows_(model.items()) {
        // The signal comes after the insertion, so the new rows can be read from the model at
        // their final places. Going upwards from first keeps each insert position valid in the
        // copy.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            log << u"insert %1-%2"_s.arg(first).arg(last);
            for (int row = first; row <= last; ++row)
                rows_.insert(row, *model_.item(row));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            log << u"remove %1-%2"_s.arg(first).arg(last);
            // Both ends are included, hence the + 1: "remove 1-2" takes two rows, starting at row
            // 1.
            rows_.remove(first, last - first + 1);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                    // Only moves of a single row are replayed. On a mismatch QCOMPARE marks the
                    // test as failed but leaves just this lambda, so the test function itself runs
                    // on.
                    QCOMPARE(start, end);
                    log << u"move %1>%2"_s.arg(start).arg(destination);
                    // Qt counts the destination before the row is taken out, while QList::move
                    // wants the final index. With three rows "move 0>3" becomes move(0, 2), and
                    // "move 2>0" needs no correction.
                    rows_.move(start, destination > start ? destination - 1 : destination);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    log << u"change %1-%2"_s.arg(from.row()).arg(to.row());
                    // Holds the roles of the latest change only. Reading the log does not clear
                    // it, so check it right after a step known to have announced a change.
                    last_roles = roles;
                    for (int row = from.row(); row <= to.row(); ++row)
                        rows_[row] = *model_.item(row);
                });
        // A reset or layout change is logged but not replayed. The copy would then fall out of
        // step, and the log text names the reason.
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { log << u"reset"_s; });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] { log << u"layout"_s; });
    }

    // Emptying the log on reading lets one test check several steps, each against its own
    // notifications. A step that announced nothing gives the empty string.
    QString take_log() {
        const QString text = log.join(u"; "_s);
        log.clear();
        return text;
    }
    // Compares whole records, so a field the model altered without a signal counts as a difference
    // just as a misplaced row does.
    bool in_step() const { return rows_ == model_.items(); }

    QStringList log;
    QList<int> last_roles;

private:
    // Held by reference: the model has to outlive the mirror. The tests declare the model first,
    // so the mirror is destroyed before it.
    ItemListModel& model_;
    QList<Record> rows_;
};

// The ids are narrowed to int to match the QList<int> columns of the data tables; the ids in these
// tests are small.
QList<int> ids_in(const ItemListModel& model) {
    QList<int> ids;
    for (const Record& row : model.items())
        ids.append(int(ItemListModel::item_id(row)));
    return ids;
}

// Overwrites the type that row_of set and keeps its id 1 and text, so two such rows share a key
// and can differ only in their bytes.
Record with_blob(const QByteArray& blob) {
    Record row = row_of(u"1"_s);
    row.insert(record::CONTENT_TYPE, u"image"_s);
    row.insert(record::CONTENT_BLOB, blob);
    return row;
}

}  // namespace

class TestItemListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reconcileAnnouncesTheDifferenceOnly_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("log");
        QTest::newRow("empty to rows: one insert") << u""_s << u"1 2 3"_s << u"insert 0-2"_s;
        QTest::newRow("empty stays empty") << u""_s << u""_s << u""_s;
        QTest::newRow("rows to empty: one remove") << u"1 2 3"_s << u""_s << u"remove 0-2"_s;
        QTest::newRow("same rows: nothing") << u"1 2 3"_s << u"1 2 3"_s << u""_s;
        QTest::newRow("one row edited") << u"1 2 3"_s << u"1 2' 3"_s << u"change 1-1"_s;
        // Neighbouring edits are joined and an unchanged row splits them: rows 2 and 3 share one
        // notification, while row 0 is separated from them by row 1.
        QTest::newRow("edits in runs") << u"1 2 3 4 5"_s << u"1' 2 3' 4' 5"_s << u"change 0-0; change 2-3"_s;
        // No key survives, so the old rows are written over in place: positions 0 and 1 become 5
        // and 6, and only the surplus 7 is inserted.
        QTest::newRow("new page, longer") << u"1 2"_s << u"5 6 7"_s << u"change 0-1; insert 2-2"_s;
        QTest::newRow("new page, shorter") << u"1 2 3"_s << u"5"_s << u"change 0-0; remove 1-2"_s;
        QTest::newRow("last row to the top") << u"1 2 3"_s << u"3 1 2"_s << u"move 2>0"_s;
        // Each number refers to the list as it stands at that step. Removing row 1 leaves 1 3,
        // then inserting at 0 gives 0 1 3.
        QTest::newRow("new row above, one gone")
            << u"1 2 3"_s << u"0 1 3"_s << u"remove 1-1; insert 0-0"_s;
        // The move comes first, so the change is reported at the row's new place, 0, and not at
        // its old one, 2.
        QTest::newRow("moved and edited") << u"1 2 3"_s << u"3' 1 2"_s << u"move 2>0; change 0-0"_s;
        QTest::newRow("history and favorite of one id are two rows")
            << u"1 f:1"_s << u"f:1 1"_s << u"move 1>0"_s;
        // Duplicate keys must not confuse the matching. Moving row 2 to the top turns 1 1 2 into 2
        // 1 1, and removing row 2 drops the spare 1.
        QTest::newRow("a key held twice ends as asked")
            << u"1 1 2"_s << u"2 1"_s << u"move 2>0; remove 2-2"_s;
    }
    void reconcileAnnouncesTheDifferenceOnly() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, log);
        ItemListModel model;
        // Rows are appended one by one and not through set_items, and before the mirror connects,
        // so the log starts empty.
        for (const Record& row : rows_of(before))
            model.insert_item(model.rowCount(), row);
        ModelMirror mirror(model);
        model.reconcile_items(rows_of(after));
        // The three checks complement each other: the log proves the fewest steps, the model's
        // rows the right result, and the mirror that the steps really lead to that result.
        QCOMPARE(mirror.take_log(), log);
        QCOMPARE(model.items(), rows_of(after));
        QVERIFY(mirror.in_step());
    }

    // Random inserts, removals, moves and edits, whole new pages and empty pages; the rows
    // carry the selection as the list decorates them, and the selection changes on the way.
    void randomReconcilesEndEqualWithoutReset() {
        ItemListModel model;
        // Watches the model's signals and checks its consistency at each of them. In this mode a
        // violation is reported as a failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ModelMirror mirror(model);
        // The fixed seed makes each run draw the same sequence, so the round named in a failure
        // message can be reached again.
        QRandomGenerator random(20230);
        QList<Record> target;
        QSet<qint64> selected;
        qint64 next_id = 1;
        // Ids count upwards and are not reused, so keys stay unique throughout. The key lookup at
        // the end of each round relies on this. About one row in four becomes a favorite.
        const auto fresh_row = [&] {
            Record row = row_of(QString::number(next_id++));
            if (random.bounded(4) == 0)
                row.insert(record::COLLECTION_ENTITY, u"favorite"_s);
            return row;
        };
        // Works on a copy, so target itself stays free of the flags. They are computed from the
        // current selection at each call, and the same call gives both the input and the expected
        // result.
        const auto decorated = [&](QList<Record> rows) {
            for (Record& row : rows) {
                row.insert(record::SELECT_MODE, true);
                row.insert(record::SELECTED, selected.contains(ItemListModel::item_id(row)));
            }
            return rows;
        };
        for (int i = 0; i < 20; ++i)
            target.append(fresh_row());

        for (int round = 0; round < 1000; ++round) {
            // Rows edited or newly (un)selected this round: at most these may be announced as
            // changed, and no more rows inserted than were added.
            int touched = 0;
            int added = 0;
            // A draw from 0 to 99 picks the kind of round: 0 to 2 empties the list, 3 to 7 makes a
            // new page, and the rest apply small edits.
            const int kind = random.bounded(100);
            if (kind < 3) {
                target.clear();
            } else if (kind < 8) {
                target.clear();
                // The upper bound is exclusive, so a new page has between 1 and 29 rows.
                for (int i = random.bounded(1, 30); i > 0; --i)
                    target.append(fresh_row());
            } else {
                for (int op = random.bounded(1, 6); op > 0; --op) {
                    const int size = int(target.size());
                    switch (random.bounded(4)) {
                        case 0:
                            // The bound size + 1 allows a position just past the last row, so
                            // appending is covered too. With an empty list it leaves only position
                            // 0.
                            target.insert(random.bounded(size + 1), fresh_row());
                            ++added;
                            break;
                        case 1:
                            // An empty target has no index to draw, so the step is skipped; the
                            // move below needs at least two rows for a similar reason.
                            if (size > 0)
                                target.removeAt(random.bounded(size));
                            break;
                        case 2:
                            if (size > 1)
                                target.move(random.bounded(size), random.bounded(size));
                            break;
                        default:
                            if (size > 0) {
                                Record& row = target[random.bounded(size)];
                                row.insert(record::CONTENT_TEXT, u"edit %1"_s.arg(round));
                                row.insert(record::IS_PINNED, int(random.bounded(2)));
                                // Counted even if a later step of the round removes the row or
                                // edits it again, which makes touched an upper limit and not an
                                // exact number.
                                ++touched;
                            }
                    }
                }
            }
            // Flips the selection of one random row. remove returns false when the id was not
            // selected, and then it is inserted. As ids are unique, one flip alters one row at
            // most.
            if (!target.isEmpty() && random.bounded(3) == 0) {
                const qint64 id = ItemListModel::item_id(target.at(random.bounded(int(target.size()))));
                if (!selected.remove(id))
                    selected.insert(id);
                ++touched;
            }
            // A list with no row in common is a new page, written over the rows in place.
            const bool overlapping = std::any_of(target.cbegin(), target.cend(), [&](const Record& row) {
                return model.row_for_key(ItemListModel::item_key(row)) >= 0;
            });
            model.reconcile_items(decorated(target));
            const QString log = mirror.take_log();
            QVERIFY(!log.contains(u"reset"_s) && !log.contains(u"layout"_s));
            // The limits hold only when some row survives: a wholly new page is written over the
            // old rows and announces changes nobody made by editing. Moves and removals have no
            // limit here; they only have to replay correctly.
            if (overlapping) {
                // The log is searched for words, so this counts notifications and not rows. A run
                // of three changed rows counts once, which keeps the comparison with touched
                // valid.
                QVERIFY2(log.count(u"change"_s) <= touched && log.count(u"insert"_s) <= added,
                         qPrintable(u"round %1: %2"_s.arg(round).arg(log)));
            }
            QCOMPARE(model.items(), decorated(target));
            QVERIFY2(mirror.in_step(), qPrintable(u"round %1"_s.arg(round)));
            // Checks the lookup from key to row for the whole list after every round, since
            // inserts, moves and removals all shift the numbers of later rows.
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(model.row_for_key(ItemListModel::item_key(model.items().at(row))), row);
        }
    }

    void replacingInPlaceNeedsTheSameKeys_data() {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("log");
        // The keys are the same set although their order differs. Each of the three positions ends
        // up with a different record, so one change covers 0 to 2 and no move is announced.
        QTest::newRow("same keys, new order and labels") << u"3 1' 2"_s << true << u"change 0-2"_s;
        QTest::newRow("same rows") << u"1 2 3"_s << true << u""_s;
        QTest::newRow("one extra") << u"1 2 3 4"_s << false << u""_s;
        QTest::newRow("one missing") << u"1 2"_s << false << u""_s;
        QTest::newRow("one different") << u"1 2 4"_s << false << u""_s;
        // The id matches but the entity does not, so this is another key and the call is refused.
        QTest::newRow("other entity") << u"1 2 f:3"_s << false << u""_s;
    }
    void replacingInPlaceNeedsTheSameKeys() {
        QFETCH(QString, after);
        QFETCH(bool, replaced);
        QFETCH(QString, log);
        ItemListModel model;
        model.set_items(rows_of(u"1 2 3"_s));
        ModelMirror mirror(model);
        QCOMPARE(model.replace_rows_in_place(rows_of(after)), replaced);
        QCOMPARE(mirror.take_log(), log);
        // A refusal must leave the model as it was, not half replaced; the expected rows are then
        // the original 1 2 3.
        QCOMPARE(model.items(), rows_of(replaced ? after : u"1 2 3"_s));
        QVERIFY(mirror.in_step());
        if (!log.isEmpty()) {
            // A position may now hold a different record, so its text and height can change along
            // with the item. Without a notification last_roles is empty, hence the condition
            // around this check.
            QCOMPARE(mirror.last_roles,
                     (QList<int>{ItemListModel::ITEM_ROLE, Qt::DisplayRole, Qt::SizeHintRole}));
        }
        // The lookup must follow the new order: after "3 1' 2" the key of 3 is found at row 0, and
        // after a refusal still at row 2. The nullopt stands for a row without entity.
        QCOMPARE(model.row_for_key({std::nullopt, 3}), replaced ? rows_of(after).indexOf(row_of(u"3"_s)) : 2);
    }

    void upsertInsertsOrMovesAndUpdates_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("new row at the top") << u"9"_s << 0 << u"insert 0-0"_s << QList<int>{9, 1, 2, 3};
        QTest::newRow("new row past the end") << u"9"_s << 50 << u"insert 3-3"_s << QList<int>{1, 2, 3, 9};
        // Row 50 is brought down to the last place. Qt's destination 3 means before row 3 of the
        // old list, so the row ends at 2, where its edit is then announced.
        QTest::newRow("existing row past the end goes last")
            << u"1'"_s << 50 << u"move 0>3; change 2-2"_s << QList<int>{2, 3, 1};
        QTest::newRow("existing row up") << u"3"_s << 0 << u"move 2>0"_s << QList<int>{3, 1, 2};
        QTest::newRow("at its own row: only the update") << u"2'"_s << 1 << u"change 1-1"_s << QList<int>{1, 2, 3};
        // Neither position nor content differs, so the upsert stays silent, unlike update_item,
        // which announces a row even when nothing changed.
        QTest::newRow("at its own row, unchanged") << u"2"_s << 1 << u""_s << QList<int>{1, 2, 3};
    }
    void upsertInsertsOrMovesAndUpdates() {
        QFETCH(QString, token);
        QFETCH(int, row);
        QFETCH(QString, log);
        QFETCH(QList<int>, ids);
        ItemListModel model;
        model.set_items(rows_of(u"1 2 3"_s));
        ModelMirror mirror(model);
        model.upsert_item(row, row_of(token));
        QCOMPARE(mirror.take_log(), log);
        QCOMPARE(ids_in(model), ids);
        // The comparison of ids above has to pass first: item returns null for a row outside the
        // list, and the result is dereferenced here.
        QCOMPARE(*model.item(model.row_for_key(ItemListModel::item_key(row_of(token)))), row_of(token));
        QVERIFY(mirror.in_step());
    }

    void moveItem_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("log");
        // The result says whether the id was found, not whether anything moved: this row gives
        // false, while the only row and a row already in place give true with an empty log.
        QTest::newRow("no such id") << u"1 2 3"_s << qint64(7) << 0 << false << u""_s;
        QTest::newRow("the only row") << u"1"_s << qint64(1) << 5 << true << u""_s;
        QTest::newRow("to its own row") << u"1 2 3"_s << qint64(2) << 1 << true << u""_s;
        // Target 9 is brought down to the last row, 2. Moving row 0 there is written as
        // destination 3, because Qt counts before the row is taken out.
        QTest::newRow("down, clamped") << u"1 2 3"_s << qint64(1) << 9 << true << u"move 0>3"_s;
        QTest::newRow("up, clamped") << u"1 2 3"_s << qint64(3) << -4 << true << u"move 2>0"_s;
    }
    void moveItem() {
        QFETCH(QString, rows);
        QFETCH(qint64, id);
        QFETCH(int, target);
        QFETCH(bool, result);
        QFETCH(QString, log);
        ItemListModel model;
        model.set_items(rows_of(rows));
        ModelMirror mirror(model);
        QCOMPARE(model.move_item(id, target), result);
        QCOMPARE(mirror.take_log(), log);
        QVERIFY(mirror.in_step());
    }

    void removalHonoursTheEntity_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("left");
        QTest::newRow("remove_item of the favorite") << u"one favorite"_s << 1 << u"1 2 f:2"_s;
        // Rows 2 and f:2 both match id 2 when no entity is given. The lower one is removed and the
        // plain row stays.
        QTest::newRow("remove_item of any entity takes the last") << u"one any"_s << 1 << u"1 f:1 2"_s;
        QTest::newRow("remove_item of an id no row has") << u"one missing"_s << 0 << u"1 f:1 2 f:2"_s;
        // An empty Entity is a filter of its own and matches only rows without the entity field,
        // so both favorites stay.
        QTest::newRow("remove_items of plain rows") << u"many plain"_s << 2 << u"f:1 f:2"_s;
        // Leaving out the entity argument means no filter, in contrast to passing an empty one:
        // all four rows go for two ids.
        QTest::newRow("remove_items of any entity") << u"many any"_s << 4 << u""_s;
    }
    void removalHonoursTheEntity() {
        QFETCH(QString, call);
        QFETCH(int, removed);
        QFETCH(QString, left);
        ItemListModel model;
        model.set_items(rows_of(u"1 f:1 2 f:2"_s));
        ModelMirror mirror(model);
        // remove_item reports success as a bool and remove_items a number; both are brought to a
        // count so that one column serves all the calls.
        int count = 0;
        if (call == u"one favorite"_s)
            count = model.remove_item(1, EntityKind::Favorite) ? 1 : 0;
        else if (call == u"one any"_s)
            count = model.remove_item(2) ? 1 : 0;
        else if (call == u"one missing"_s)
            count = model.remove_item(9) ? 1 : 0;
        else if (call == u"many plain"_s)
            count = model.remove_items({1, 2}, ItemRowKey::Entity());
        else
            count = model.remove_items({1, 2});
        QCOMPARE(count, removed);
        QCOMPARE(model.items(), rows_of(left));
        // One notification per row, from the bottom up.
        QCOMPARE(mirror.log.size(), removed);
        QVERIFY(mirror.in_step());
        // Removing a row shifts those below it, so each remaining key must be found at its new
        // place.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.row_for_key(ItemListModel::item_key(model.items().at(row))), row);
    }

    void updateItemMergesIntoEveryRowOfTheId() {
        ItemListModel model;
        model.set_items(rows_of(u"1 f:1 2"_s));
        ModelMirror mirror(model);
        // The call names an id without an entity, so the history row and the favorite row with id
        // 1 are both updated, each with its own notification.
        QVERIFY(model.update_item(1, {{record::IS_PINNED, 1}}));
        QCOMPARE(mirror.take_log(), u"change 0-0; change 1-1"_s);
        QCOMPARE(model.items().at(0).value(record::IS_PINNED), QVariant(1));
        // The given fields are merged into the record: the text, which the call did not mention,
        // has to survive.
        QCOMPARE(model.items().at(1).value(record::CONTENT_TEXT), QVariant(u"row 1"_s));
        // Announced even when nothing changed; nothing for an absent id.
        QVERIFY(model.update_item(2, {}));
        QCOMPARE(mirror.take_log(), u"change 2-2"_s);
        QVERIFY(!model.update_item(7, {{record::IS_PINNED, 1}}));
        QCOMPARE(mirror.take_log(), QString());
        QVERIFY(mirror.in_step());
    }

    void selectionFlags() {
        ItemListModel model;
        ModelMirror mirror(model);
        model.set_select_state(true, {1});
        QCOMPARE(mirror.take_log(), QString());  // no rows: nothing to announce

        model.set_items(rows_of(u"1 2 f:2"_s));
        // Throws away the notifications of filling the model, so that the next check sees only
        // those of set_select_state.
        mirror.take_log();
        model.set_select_state(true, {2});
        // The selection covers rows 1 and 2, yet row 0 is announced too, because its SELECT_MODE
        // flag is switched on as well.
        QCOMPARE(mirror.take_log(), u"change 0-2"_s);
        QCOMPARE(mirror.last_roles, QList<int>{ItemListModel::ITEM_ROLE});
        // Selection goes by id alone, so the favorite with id 2 is selected together with the
        // plain row of that id.
        QCOMPARE(model.items().at(2).value(record::SELECTED), QVariant(true));
        QCOMPARE(model.items().at(0).value(record::SELECT_MODE), QVariant(true));
        // The same state a second time alters no flag, so nothing may be announced.
        model.set_select_state(true, {2});
        QCOMPARE(mirror.take_log(), QString());

        QVERIFY(model.set_item_selected(2, true));  // already: no notification
        QCOMPARE(mirror.take_log(), QString());
        QVERIFY(model.set_item_selected(2, false));  // the first row of the id only
        QCOMPARE(mirror.take_log(), u"change 1-1"_s);
        QCOMPARE(model.items().at(2).value(record::SELECTED), QVariant(true));
        // False means that no row has this id; the call above that found its row already selected
        // returned true.
        QVERIFY(!model.set_item_selected(8, true));
        QVERIFY(mirror.in_step());
    }

    // Rows compare by value; image bytes without reading megabytes where the answer is clear,
    // and never by the stored digest, which list rows need not carry or keep current.
    void imageBytesCompareByValue_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("changed");
        const QByteArray bytes(3 * 1024 * 1024, 'x');
        // The copy shares its buffer with bytes until the write below detaches it, so bytes itself
        // keeps its last 'x'.
        QByteArray other_last = bytes;
        other_last[other_last.size() - 1] = 'y';
        QTest::newRow("shared bytes") << bytes << bytes << false;
        // Building from pointer and length copies the data: the value is equal but the buffer is
        // another one, so comparing addresses alone would wrongly report a change.
        QTest::newRow("equal bytes read again") << bytes << QByteArray(bytes.constData(), bytes.size()) << false;
        QTest::newRow("other size") << bytes << bytes.left(bytes.size() - 1) << true;
        QTest::newRow("same size, last byte differs") << bytes << other_last << true;
        // One array is null and the other empty but not null. Both have size 0 and count as equal.
        QTest::newRow("both empty") << QByteArray() << QByteArray("") << false;
    }
    void imageBytesCompareByValue() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, changed);
        ItemListModel model;
        Record old_row = with_blob(before);
        // Both rows carry the same digest, so a model that trusted it would miss the two cases in
        // which the bytes really differ.
        old_row.insert(record::CONTENT_HASH, u"same digest"_s);
        // The second row never changes. With it in the list, a notification reaching beyond row 0
        // would show in the log.
        model.set_items({old_row, row_of(u"2"_s)});
        ModelMirror mirror(model);
        Record new_row = with_blob(after);
        new_row.insert(record::CONTENT_HASH, u"same digest"_s);
        model.set_items({new_row, row_of(u"2"_s)});
        QCOMPARE(mirror.take_log(), changed ? u"change 0-0"_s : QString());
        // When the bytes got shorter, the stored size must be the new 3,145,727 and not the old
        // 3,145,728, which proves the row was replaced and not merely announced.
        QCOMPARE(model.items().at(0).value(record::CONTENT_BLOB).toByteArray().size(),
                 changed ? after.size() : before.size());
    }

    void roles_data() {
        QTest::addColumn<Record>("row");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("text") << Record{{record::CONTENT_TYPE, u"link"_s}, {record::CONTENT_TEXT, u"https://a.b"_s}}
                              << u"https://a.b"_s << u"link https://a.b"_s;
        // A null text makes the display fall back to the type. The accessible text still joins
        // type, space and text, which leaves the trailing space.
        QTest::newRow("no text") << Record{{record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_TEXT, QVariant()}}
                                 << u"image"_s << u"image "_s;
        QTest::newRow("nothing") << Record{} << QString() << u" "_s;
        const QString start = u"x"_s.repeated(items::TITLE_PREFIX);
        // The text is 4,194,304 characters longer than the prefix. Both roles must stop after
        // TITLE_PREFIX characters and add an ellipsis, while the item role still returns the full
        // record.
        QTest::newRow("text of megabytes, only its start")
            << Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, QString(start + u"y"_s.repeated(4 << 20))}}
            << QString(start + u"\u2026"_s) << QString(u"text "_s + start + u"\u2026"_s);
    }
    void roles() {
        QFETCH(Record, row);
        QFETCH(QString, display);
        QFETCH(QString, accessible);
        ItemListModel model;
        model.set_items({row});
        const QModelIndex index = model.index(0);
        QCOMPARE(model.data(index, Qt::DisplayRole).toString(), display);
        QCOMPARE(model.data(index, Qt::AccessibleTextRole).toString(), accessible);
        QCOMPARE(model.data(index, ItemListModel::ITEM_ROLE).toMap(), row);
        // A role the model does not serve gives an invalid value, and so does an invalid index,
        // even for a role it does serve.
        QVERIFY(!model.data(index, Qt::DecorationRole).isValid());
        QVERIFY(!model.data(QModelIndex(), ItemListModel::ITEM_ROLE).isValid());
        // Rows have no children: a flat list has to answer 0 for a valid parent.
        QCOMPARE(model.rowCount(index), 0);
        // None of the records in the table has an id, and a missing id must read as -1.
        QCOMPARE(ItemListModel::item_key(row).id, qint64(-1));
        // The model holds one row, so these are the nearest indexes outside it on either side.
        QVERIFY(!model.item(1) && !model.item(-1));
    }
};

}  // namespace test_item_list_model

QUARLO_TEST_GUILESS_MAIN(test_item_list_model::TestItemListModel)
#include "test_item_list_model.moc"
