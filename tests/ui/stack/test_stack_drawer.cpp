// The Stack drawer's Stack page over a real Clipboard Stack and store: which controls are
// enabled and what the badge says, the rows' markers over hidden entries, reorder drops and
// the drops it refuses, one rebuild per event-loop turn and none during a burst of hotkey
// pastes, the locked message, the Delete shortcut, the visibility setting, and entry text
// shown as it is.

#include "../../core/store/store_fixture.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "dialog_script.h"
#include "support/stack_parts.h"
#include "ui/kit/qt_i18n.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_preview_cache.h"
#include "ui/stack/stack_row.h"
#include "ui/stack/stack_texts.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_drawer {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// init() registers this window and makes it the active one; the burst test sends its pastes there.
constexpr WindowId TARGET = 0x400001;

// Sets no record::ID, so the entry is made of nothing but its type and text.
Record text_entry(const QString& text) {
    return {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, text}};
}

}  // namespace

// Each test drives a real stack and reads the result from the drawer's child widgets, found by
// object name. Changes to the stack take effect at once, but the rows are rebuilt on a later
// event-loop turn, so tests call settle() between a change and a look at the rows. init() and
// cleanup() give each test its own store, stack and drawer, while the interface language is shared
// by the whole run and must be put back to English by a test that changes it.
class TestStackDrawer : public QObject {
    Q_OBJECT

private:
    // Declared in the order of dependence: the stack uses the store and the parts, and the drawer
    // uses the stack and the store's settings. Keep this order, since members are destroyed from
    // last to first.
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<test::StackParts> parts_;
    std::unique_ptr<ClipboardStack> stack_;
    std::unique_ptr<StackDrawer> drawer_;

    // qFatal ends the run when the name is wrong, so callers may use the result without a null
    // check.
    template <class T>
    T* child(const QString& name) const {
        T* found = drawer_->findChild<T*>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    // Reads the stack itself, not the rows, so it includes entries that the drawer hides.
    QStringList texts() const {
        QStringList out;
        for (const Record& e : stack_->entries())
            out.append(e.value(record::CONTENT_TEXT).toString());
        return out;
    }
    // A failed QVERIFY leaves this helper, not the calling test. The remaining texts are then not
    // added, and the test is marked as failed.
    void add_texts(const QStringList& list) {
        for (const QString& text : list)
            QVERIFY(stack_->add(text_entry(text), stack::ENTITY_MANUAL));
    }
    // Looks the rows up afresh at each call, because a rebuild can change which rows exist. Do not
    // keep the pointers across settle().
    QList<StackRow*> rows() const { return drawer_->findChildren<StackRow*>(u"stackRow"_s); }
    // A missing label counts as an empty message here, unlike in child(), where it ends the run.
    QString list_message() const {
        const auto* label = drawer_->findChild<QLabel*>(u"stackListMessage"_s);
        return label ? label->text() : QString();
    }
    // Settles queued rebuilds.
    void settle() {
        // The first pass runs what is already queued; the second picks up events that were posted
        // during it.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
    // The fixed size matters to the drop tests: four text rows of 64 pixels leave free space below
    // them for a drop under the last row.
    void show_drawer() {
        drawer_->resize(StackDrawer::WIDTH, 760);
        drawer_->show();
        QVERIFY(QTest::qWaitForWindowExposed(drawer_.get()));
        settle();
    }
    // Enters and drops `mime` (taken over) at `at`, in the drawer's coordinates.
    bool drop(QMimeData* mime, QPoint at) {
        // Drop events do not own their data, so this frees it once both events have been handled.
        // The caller must not use the pointer afterwards.
        const std::unique_ptr<QMimeData> owned(mime);
        // A real drag enters a widget before it drops, so the drawer gets both events in that
        // order.
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drawer_.get(), &enter);
        QDropEvent event(QPointF(at), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drawer_.get(), &event);
        settle();
        return event.isAccepted();
    }
    // Counts from the middle of a shown row: a dy of -8 lands in the upper half and 8 in the lower
    // half. With the last row, 200 lands below the list's rows, as half a text row is 32 pixels.
    QPoint row_point(int shown_row, int dy) const {
        const StackRow* row = rows().at(shown_row);
        return row->mapTo(drawer_.get(), QPoint(20, row->height() / 2 + dy));
    }
    // The payload is the dragged entry's position in the stack, written in decimal. Ownership
    // passes to drop().
    static QMimeData* position_mime(const QByteArray& payload) {
        auto* mime = new QMimeData();
        mime->setData(QLatin1String(stack_view::POSITION_MIME), payload);
        return mime;
    }

private Q_SLOTS:
    // The expected texts are English unless a test switches the language itself.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        store_ = std::make_unique<test::StoreFixture>();
        store_->db().init_db();
        parts_ = std::make_unique<test::StackParts>(store_->env.path(u"paths"_s));
        // The stack's window service must know the target and see it as active before pastes are
        // sent to it.
        parts_->windows.add_window(TARGET, {u"editor"_s, 100});
        parts_->windows.set_active(TARGET);
        stack_ = std::make_unique<ClipboardStack>(&store_->db(), parts_->services());
        drawer_ = std::make_unique<StackDrawer>(*stack_, store_->settings);
    }
    // Tears down in the reverse order of init(), so that the drawer goes before the stack it
    // refers to, and the stack before its database.
    void cleanup() {
        drawer_.reset();
        stack_.reset();
        parts_.reset();
        store_.reset();
    }

    void startsHiddenOnTheStackPage() {
        QVERIFY(drawer_->isHidden());
        QCOMPARE(drawer_->objectName(), u"stackDrawer"_s);
        QCOMPARE(drawer_->width(), 390);
        QVERIFY(!drawer_->showing_profiles());
        QCOMPARE(list_message(), u"The Stack is empty.\nAdd items from the history, favorites or "
                                 "collections, or load a profile."_s);
        // The first click comes while the drawer is still hidden. It must do no harm: the drawer
        // can be shown and closed afterwards.
        child<QPushButton>(u"stackClose"_s)->click();
        drawer_->show();
        child<QPushButton>(u"stackClose"_s)->click();
        QVERIFY(drawer_->isHidden());
    }

    // Letters of `script`: a add an entry, n Next, k skip, l lock, h hide completed, o hotkey
    // off. `enabled` lists Next, Skip, Previous, Restart, Clear, Undo, Save, Lock as 1 or 0.
    void enablingAndBadge_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("message");
        // The key names sit in a left-to-right isolate, so they keep their order inside a
        // right-to-left sentence too.
        const QString next = u"Paste next: \u2066Ctrl + Alt + SPACE\u2069"_s;
        QTest::newRow("empty") << u""_s << u"00000000"_s << u"Stack empty"_s << u"The Stack is empty."_s;
        // With the hotkey off, the badge says so first, even when the stack is empty or done.
        QTest::newRow("empty, hotkey off") << u"o"_s << u"00000000"_s << u"Paste hotkey off"_s
                                           << u"The Stack is empty."_s;
        // Nothing has been handed out yet, so Previous and Restart are off; there is no skip to
        // take back, so Undo is off too.
        QTest::newRow("fresh") << u"aaa"_s << u"11001011"_s << next << QString();
        QTest::newRow("one handed out") << u"aaan"_s << u"11111011"_s << next << QString();
        QTest::newRow("skipped, undo") << u"aaak"_s << u"11111111"_s << next << QString();
        // Differs from the row for one handed out in a single digit: the lock turns Clear off,
        // while moving through the stack stays possible.
        QTest::newRow("locked") << u"aaanl"_s << u"11110011"_s << next << QString();
        // With nothing left, Next and Skip go off, but Previous and Restart can still bring
        // entries back.
        QTest::newRow("every entry pasted") << u"aann"_s << u"00111011"_s << u"Stack done"_s << QString();
        QTest::newRow("every entry pasted, hotkey off")
            << u"aanno"_s << u"00111011"_s << u"Paste hotkey off"_s << QString();
        QTest::newRow("all done and hidden")
            << u"aannh"_s << u"00111011"_s << u"Stack done"_s
            << u"Every item is done. Completed items are hidden."_s;
        QTest::newRow("hotkey off") << u"ao"_s << u"11001011"_s << u"Paste hotkey off"_s << QString();
    }
    // Plays the script letter by letter, then compares the eight buttons as one string, so a
    // failure shows the whole pattern at once.
    void enablingAndBadge() {
        QFETCH(QString, script);
        QFETCH(QString, enabled);
        QFETCH(QString, badge);
        QFETCH(QString, message);
        for (const QChar step : script) {
            switch (step.toLatin1()) {
                // The number is the count of entries left before the add, so "aaa" gives entry 0,
                // entry 1 and entry 2.
                case 'a': add_texts({u"entry %1"_s.arg(stack_->remaining())}); break;
                case 'n': QVERIFY(stack_->prepare_next().ok); break;
                case 'k': QVERIFY(stack_->skip_current()); break;
                case 'l': stack_->set_locked(true); break;
                case 'h': child<QPushButton>(u"stackCompletedVisibility"_s)->click(); break;
                // Passes a valid key combination but switches it off, so the badge must follow the
                // flag and not the keys.
                case 'o': drawer_->set_hotkey(u"ctrl-alt-v"_s, false); break;
            }
        }
        settle();
        QString actual;
        for (const char* name : {"stackNext", "stackSkip", "stackPrevious", "stackRestart",
                                 "stackClear", "stackUndo", "stackSaveProfile", "stackLock"})
            actual += child<QPushButton>(QLatin1String(name))->isEnabled() ? u'1' : u'0';
        QCOMPARE(actual, enabled);
        QCOMPARE(child<QLabel>(u"stackHotkeyBadge"_s)->text(), badge);
        // Only a badge that pastes is drawn as active.
        QCOMPARE(child<QLabel>(u"stackHotkeyBadge"_s)->property("active").toBool(), badge.startsWith(u"Paste next"_s));
        // The table holds just the start of the message, since the text for an empty stack goes on
        // with a second line. An empty expectation matches whatever is shown.
        QVERIFY(list_message().startsWith(message));
        const bool locked = script.contains(u'l');
        // The lock button's checked state and its tooltip must both follow the stack's lock, and
        // the tooltip names what a click would do next.
        QCOMPARE(child<QPushButton>(u"stackLock"_s)->isChecked(), locked);
        QCOMPARE(child<QPushButton>(u"stackLock"_s)->toolTip(),
                 locked ? u"Unlock the Stack"_s : u"Lock the Stack"_s);
        for (StackRow* row : rows())
            QCOMPARE(row->remove_enabled(), !locked);
    }

    void hotkeyFollowsSetHotkey() {
        add_texts({u"one"_s});
        drawer_->set_hotkey(u"ctrl-alt-v"_s, true);
        QCOMPARE(child<QLabel>(u"stackHotkeyBadge"_s)->text(), u"Paste next: \u2066Ctrl + Alt + V\u2069"_s);
        // An empty combination falls back to Ctrl + Alt + SPACE, and the badge stays on because
        // the flag is still true.
        drawer_->set_hotkey(QString(), true);
        QCOMPARE(child<QLabel>(u"stackHotkeyBadge"_s)->text(), u"Paste next: \u2066Ctrl + Alt + SPACE\u2069"_s);
    }

    // The total picks the noun's form; the other counts are worded to fit any number.
    void statusAgreesWithTheTotal_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("status");
        QTest::newRow("en 1") << u"en"_s << 1 << u"1 item · 0 done · 0 skipped · 1 left"_s;
        QTest::newRow("en 2") << u"en"_s << 2 << u"2 items · 0 done · 0 skipped · 2 left"_s;
        // Arabic has its own noun forms for one, for two and for a few. One and two are said by
        // the noun itself, without a digit, while three has the digit before the plural.
        QTest::newRow("ar 1") << u"ar"_s << 1 << u"عنصر واحد · المكتملة: 0 · المتخطاة: 0 · المتبقية: 1"_s;
        QTest::newRow("ar 2") << u"ar"_s << 2 << u"عنصران · المكتملة: 0 · المتخطاة: 0 · المتبقية: 2"_s;
        QTest::newRow("ar 3") << u"ar"_s << 3 << u"3 عناصر · المكتملة: 0 · المتخطاة: 0 · المتبقية: 3"_s;
    }
    void statusAgreesWithTheTotal() {
        QFETCH(QString, language);
        QFETCH(int, entries);
        QFETCH(QString, status);
        i18n::init(paths::locale_dir(), language);
        // A failed QCOMPARE returns early, so the guard and not a last statement brings English
        // back for the tests that follow.
        const auto restore = qScopeGuard([] { i18n::init(paths::locale_dir(), u"en"_s); });
        for (int i = 0; i < entries; ++i)
            add_texts({u"entry %1"_s.arg(i)});
        settle();
        QCOMPARE(child<QLabel>(u"stackStatus"_s)->text(), status);
    }

    void statusAndProfileLines() {
        add_texts({u"a"_s, u"b"_s, u"c"_s});
        // Of the three entries, a is handed out and counts as done, b is then the current one and
        // is skipped, and c is left: 1 done, 1 skipped, 1 left.
        stack_->prepare_next();
        stack_->skip_current();
        stack_->set_active_profile(4, u"<b>Weekly</b>"_s);
        settle();
        QCOMPARE(child<QLabel>(u"stackStatus"_s)->text(), u"3 items · 1 done · 1 skipped · 1 left"_s);
        auto* profile = child<QLabel>(u"stackProfileLine"_s);
        // Asks isHidden() because the drawer itself was not shown: isVisible() would be false for
        // a child of a hidden parent.
        QVERIFY(!profile->isHidden());
        // The tags in the profile's name have to appear as typed, which the plain text format
        // ensures.
        QCOMPARE(profile->text(), u"Profile: <b>Weekly</b>"_s);
        QCOMPARE(profile->textFormat(), Qt::PlainText);
    }

    void markersCountOverHiddenEntries() {
        add_texts({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s});
        for (int i = 0; i < 3; ++i)
            stack_->prepare_next();
        stack_->set_show_completed(false);
        settle();
        // Positions count from 0 and markers from 1, so the entries at 3 and 4 carry the markers 4
        // and 5. Numbering the shown rows would have given 1 and 2.
        QCOMPARE(drawer_->shown_positions(), (QList<qsizetype>{3, 4}));
        QStringList markers;
        for (StackRow* row : rows())
            markers.append(row->marker());
        QCOMPARE(markers, (QStringList{u"4"_s, u"5"_s}));
        stack_->set_show_completed(true);
        settle();
        QStringList all;
        for (StackRow* row : rows())
            all.append(row->marker());
        // Once shown again, the three entries handed out have check marks in place of their
        // numbers.
        QCOMPARE(all, (QStringList{u"\u2713"_s, u"\u2713"_s, u"\u2713"_s, u"4"_s, u"5"_s}));
    }

    void dropsReorder_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("shown_row");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QStringList>("order");
        // The drop position is the place the entry ends up in: the upper half of the third row
        // means index 2, so a ends at index 2, after c. It is not an insertion point before c.
        QTest::newRow("first onto the upper half of the third") << 0 << 2 << -8
                                                                << QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s};
        QTest::newRow("third onto the upper half of the first") << 2 << 0 << -8
                                                                << QStringList{u"c"_s, u"a"_s, u"b"_s, u"d"_s};
        // The lower half adds one: row 1 becomes index 2, which gives the same order as the first
        // case.
        QTest::newRow("lower half goes below") << 0 << 1 << 8
                                               << QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s};
        // Index 3 is the last place in a stack of four, so a drop under the rows stays within
        // range.
        QTest::newRow("below every row: the last row's place") << 0 << 3 << 200
                                                              << QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s};
    }
    void dropsReorder() {
        QFETCH(int, source);
        QFETCH(int, shown_row);
        QFETCH(int, dy);
        QFETCH(QStringList, order);
        add_texts({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
        show_drawer();
        QVERIFY(drop(position_mime(QByteArray::number(source)), row_point(shown_row, dy)));
        QCOMPARE(texts(), order);
    }

    // With the first two handed out and hidden, a drop below the last shown row takes that
    // row's place, not a place among the hidden entries.
    void dropBelowHiddenEntriesTakesTheLastShownPlace() {
        add_texts({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
        stack_->prepare_next();
        stack_->prepare_next();
        stack_->set_show_completed(false);
        show_drawer();
        QCOMPARE(drawer_->shown_positions(), (QList<qsizetype>{2, 3}));
        // The payload 2 is the stack position of c, although c is the first row shown. The last
        // shown row stands at position 3, so c moves there and d moves up to 2.
        QVERIFY(drop(position_mime("2"), row_point(1, 200)));
        QCOMPARE(texts(), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"c"_s}));
    }

    void refusedDrops_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("locked");
        // The payload would be a valid position, so it is the format alone that causes the
        // refusal.
        QTest::newRow("plain text") << u"text/plain"_s << QByteArray("0") << false;
        QTest::newRow("an item from the panel")
            << u"application/x-quarlo-clipboard-stack-item"_s << QByteArray("history:3") << false;
        QTest::newRow("payload not digits") << QString::fromLatin1(stack_view::POSITION_MIME)
                                            << QByteArray("0x1") << false;
        // Three entries are added, so the valid positions are 0 to 2.
        QTest::newRow("position outside") << QString::fromLatin1(stack_view::POSITION_MIME)
                                          << QByteArray("9") << false;
        QTest::newRow("locked") << QString::fromLatin1(stack_view::POSITION_MIME) << QByteArray("0")
                                << true;
    }
    void refusedDrops() {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(bool, locked);
        add_texts({u"a"_s, u"b"_s, u"c"_s});
        stack_->set_locked(locked);
        show_drawer();
        // Starts listening after the lock is set, just before the drag.
        QSignalSpy rejected(stack_.get(), &ClipboardStack::command_rejected);
        auto* mime = new QMimeData();
        mime->setData(format, payload);
        // drop() reports the result of the drop alone, so the enter event is sent here by hand
        // first, with the same data.
        QDragEnterEvent enter(row_point(2, -8), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Starts from a refused event, so an accepted one afterwards can only be the drawer's
        // doing.
        enter.ignore();
        QCoreApplication::sendEvent(drawer_.get(), &enter);
        const bool entered = enter.isAccepted();
        // The enter event is judged by format and lock, not by payload. A bad position therefore
        // gets in and is refused at the drop.
        QCOMPARE(entered, format == QLatin1String(stack_view::POSITION_MIME) && !locked);
        QVERIFY(!drop(mime, row_point(2, -8)));
        QCOMPARE(texts(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // A refused drop is not a refused command: no locked message.
        QCOMPARE(rejected.count(), 0);
    }

    void rebuildsKeepTheScrollPosition() {
        QStringList list;
        for (int i = 0; i < 30; ++i)
            list.append(u"row %1"_s.arg(i));
        add_texts(list);
        show_drawer();
        QScrollBar* bar = child<QScrollArea>(u"stackList"_s)->verticalScrollBar();
        // A scroll bar clamps its value to the maximum, so the list must be long enough for 600 to
        // be a real position.
        QVERIFY(bar->maximum() > 600);
        bar->setValue(600);
        // Takes away the last row, far below the view. The 29 rows left are 1856 pixels high in a
        // drawer of 760, so 600 is still in range and has no reason to change.
        QVERIFY(stack_->remove(29));
        settle();
        QCOMPARE(rows().size(), 29);
        QCOMPARE(bar->value(), 600);
    }

    void changesOfOneTurnRebuildOnce() {
        // Lets rebuilds queued earlier finish, so that they do not count towards this test.
        settle();
        const int before = drawer_->rebuild_count();
        for (int i = 0; i < 300; ++i)
            stack_->add(text_entry(u"row %1"_s.arg(i)), stack::ENTITY_MANUAL);
        // The 300 adds ran without the event loop, so no rebuild may have happened yet.
        QCOMPARE(drawer_->rebuild_count(), before);
        settle();
        QCOMPARE(drawer_->rebuild_count(), before + 1);
        QCOMPARE(rows().size(), 300);
    }

    // Twenty hotkey pastes in a row: the rows wait until no paste is pending and no press
    // waits, while the status line and badge follow every change.
    void hotkeyBurstRebuildsAtTheFirstIdleTick() {
        QStringList list;
        for (int i = 0; i < 20; ++i)
            list.append(u"paste %1"_s.arg(i));
        add_texts(list);
        show_drawer();
        const int before = drawer_->rebuild_count();
        QStringList statuses;
        QStringList badges;
        // Records the labels at the moment of each change. This connection is made after the
        // drawer was built, and the labels must already hold the new state when the signal gets
        // here.
        connect(stack_.get(), &ClipboardStack::changed, this, [&] {
            statuses.append(child<QLabel>(u"stackStatus"_s)->text());
            badges.append(child<QLabel>(u"stackHotkeyBadge"_s)->text());
        });
        // The requests are made back to back without the event loop, as presses that come faster
        // than pastes can finish.
        for (int i = 0; i < 20; ++i)
            stack_->request_direct_paste(TARGET);
        // Delivers what is posted to the stack right away, so that the wait below does not find it
        // idle before the pastes have begun.
        QCoreApplication::sendPostedEvents(stack_.get());
        QTRY_VERIFY_WITH_TIMEOUT(!stack_->direct_paste_busy(), 20000);
        QCOMPARE(stack_->completed_count(), 20);
        // Read as soon as the stack is idle: the rows have not been rebuilt during the burst,
        // although 20 entries are done.
        QCOMPARE(drawer_->rebuild_count(), before);
        QTRY_COMPARE_WITH_TIMEOUT(drawer_->rebuild_count(), before + 1, 1000);
        // Waits two retry intervals to show that no second rebuild follows the first.
        QTest::qWait(2 * StackDrawer::BUSY_RETRY_MS);
        QCOMPARE(drawer_->rebuild_count(), before + 1);
        // One change for each paste, so the recorded texts run from 1 done to 20 done without a
        // gap or a repeat.
        QCOMPARE(statuses.size(), 20);
        QCOMPARE(statuses.first(), u"20 items · 1 done · 0 skipped · 19 left"_s);
        QCOMPARE(statuses.last(), u"20 items · 20 done · 0 skipped · 0 left"_s);
        QCOMPARE(badges.first(), u"Paste next: \u2066Ctrl + Alt + SPACE\u2069"_s);
        QCOMPARE(badges.last(), u"Stack done"_s);
        for (StackRow* row : rows())
            QCOMPARE(row->marker(), u"\u2713"_s);
    }

    void lockedMessageOpensOnTheNextTurnOnceAtATime() {
        add_texts({u"a"_s, u"b"_s});
        stack_->set_locked(true);
        // The script's timer fires only while an event loop runs, so it cannot answer a dialog
        // before the checks below.
        test::DialogScript script({test::DialogScript::accept(), test::DialogScript::accept()});
        // Three refusals in the same turn must lead to a single message.
        QVERIFY(!stack_->remove(0));
        QVERIFY(!stack_->add(text_entry(u"c"_s), stack::ENTITY_MANUAL));
        QVERIFY(!stack_->clear());
        // Not inside the refused operation.
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(script.seen().size(), 1);
        QCOMPARE(script.seen().first().title, u"Stack locked"_s);
        QVERIFY(script.seen().first().texts.contains(
            u"The Stack is locked. Unlock it to add, remove, reorder or load items."_s));
        // The script looks for dialogs every 5 ms, so 50 ms is time enough to notice a second one.
        QTest::qWait(50);
        QCOMPARE(script.seen().size(), 1);
        // The Clear button tests the lock itself and shows the same message.
        stack_->set_locked(false);
        settle();
        stack_->set_locked(true);
        // The lock disables Clear, and click() does nothing on a disabled button. Enabling it by
        // hand lets the click reach the handler's own test of the lock.
        child<QPushButton>(u"stackClear"_s)->setEnabled(true);
        child<QPushButton>(u"stackClear"_s)->click();
        QTRY_COMPARE(script.seen().size(), 2);
        QCOMPARE(script.seen().last().title, u"Stack locked"_s);
        QCOMPARE(texts(), (QStringList{u"a"_s, u"b"_s}));
    }

    void clearAsksFirst() {
        add_texts({u"a"_s, u"b"_s});
        settle();
        {
            // click() returns after the question has been answered, because the dialog runs its
            // own event loop, in which the script's timer fires. The count can therefore be
            // checked at once.
            test::DialogScript script({test::DialogScript::reject()});
            child<QPushButton>(u"stackClear"_s)->click();
            QCOMPARE(script.seen().size(), 1);
            QCOMPARE(script.seen().first().title, u"Clear the Stack"_s);
        }
        QCOMPARE(texts().size(), 2);
        // The script presses the confirm button by its object name and rejects the dialog if there
        // is none, so a renamed button shows up as a stack that was not cleared.
        test::DialogScript script({test::DialogScript::press(u"quarloConfirmButton"_s)});
        child<QPushButton>(u"stackClear"_s)->click();
        QVERIFY(texts().isEmpty());
    }

    void deleteShortcutRemovesTheRememberedPosition() {
        add_texts({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
        show_drawer();
        // Key shortcuts work in the active window, so the drawer is made active before keys are
        // sent.
        QApplication::setActiveWindow(drawer_.get());
        // Press and release at the same point make a click and not a drag; this is what makes the
        // drawer remember position 1.
        QTest::mousePress(rows().at(1), Qt::LeftButton, {}, QPoint(40, 20));
        QTest::mouseRelease(rows().at(1), Qt::LeftButton, {}, QPoint(40, 20));
        // The row's own button removes the first row; the remembered position stays 1.
        QTest::mouseClick(rows().at(0), Qt::LeftButton, {}, rows().at(0)->remove_rect().center());
        settle();
        QCOMPARE(texts(), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
        drawer_->setFocus();
        // The list is now b, c, d, so the remembered position 1 means c and no longer the row that
        // was clicked.
        QTest::keyClick(drawer_.get(), Qt::Key_Delete);
        settle();
        QCOMPARE(texts(), (QStringList{u"b"_s, u"d"_s}));
        // Forgotten after a removal: a second Delete does nothing.
        QTest::keyClick(drawer_.get(), Qt::Key_Delete);
        settle();
        QCOMPARE(texts(), (QStringList{u"b"_s, u"d"_s}));
    }

    void keyboardCommands() {
        add_texts({u"a"_s, u"b"_s, u"c"_s});
        show_drawer();
        QApplication::setActiveWindow(drawer_.get());
        drawer_->setFocus();
        // Alt+Right skips the current entry, and Ctrl+Z below takes that skip back, so the count
        // goes from 1 to 0.
        QTest::keyClick(drawer_.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(stack_->skipped_count(), 1);
        QTest::keyClick(drawer_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stack_->skipped_count(), 0);
        stack_->prepare_next();
        // Alt+Left steps back from index 1, where handing out the first entry had left the stack.
        QTest::keyClick(drawer_.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(stack_->index(), 0);
        stack_->prepare_next();
        stack_->prepare_next();
        // Two of three entries have been handed out by now, so Ctrl+R must bring the remaining
        // count from 1 back to 3.
        QTest::keyClick(drawer_.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(stack_->remaining(), 3);
    }

    void visibilityIsWrittenAndReadAtTheNextStart() {
        add_texts({u"a"_s});
        stack_->prepare_next();
        // The checked button means that completed entries are hidden, the opposite of the stored
        // setting, which becomes false.
        child<QPushButton>(u"stackCompletedVisibility"_s)->click();
        QCOMPARE(store_->settings.get(keys::STACK_SHOW_COMPLETED).toBool(), false);
        QVERIFY(child<QPushButton>(u"stackCompletedVisibility"_s)->isChecked());
        QCOMPARE(child<QPushButton>(u"stackCompletedVisibility"_s)->toolTip(),
                 u"Show completed items"_s);
        // The old drawer goes first, then the stack is set to the other value by hand. If the new
        // drawer finds false, it can only have come from the settings.
        drawer_.reset();
        stack_->set_show_completed(true);
        drawer_ = std::make_unique<StackDrawer>(*stack_, store_->settings);
        QVERIFY(!stack_->show_completed());
        // The single entry is done and therefore hidden, so no position is shown.
        QCOMPARE(drawer_->shown_positions(), QList<qsizetype>());
    }

    void imageRowsGetTheirThumbnailOnce() {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Record picture{{record::ID, 5}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, png}};
        stack_->add(picture, stack::ENTITY_MANUAL);
        // These bytes cannot be decoded as an image, which tests the failing path beside the
        // working one.
        stack_->add(Record{{record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, QByteArray("no image")}},
                    stack::ENTITY_MANUAL);
        settle();
        // Waits for two results: the failed decode is kept in the cache as well, which is what
        // prevents another attempt.
        QTRY_COMPARE(drawer_->preview_cache().size(), 2);
        QCOMPARE(rows().at(0)->preview_rect().size(), QSize(76, 56));
        // The picture is 300 pixels wide and is scaled down to a thumbnail 64 wide, inside a
        // preview area of 76 by 56.
        QCOMPARE(rows().at(0)->preview().width(), 64);
        QCOMPARE(rows().at(0)->height(), 76);
        // The bytes that are no image keep the icon, and are not decoded again.
        QCOMPARE(rows().at(1)->preview().size(), QSize(26, 26));
        stack_->add(text_entry(u"t"_s), stack::ENTITY_MANUAL);
        settle();
        // Adding a text entry rebuilds the rows, yet no decode is pending: the thumbnails come
        // from the cache.
        QCOMPARE(drawer_->preview_cache().pending(), 0);
        QCOMPARE(rows().at(0)->preview().width(), 64);
        // Text rows are lower than image rows, 64 against 76 pixels, and have a smaller preview
        // area.
        QCOMPARE(rows().at(2)->height(), 64);
        QCOMPARE(rows().at(2)->preview_rect().size(), QSize(44, 44));
    }

    // Text from the clipboard is shown as it is: never rich text, never translated, even
    // when a locale's literal table has the same text.
    void entryTextIsShownAsItIs() {
        // Works on a copy of the locale files, so the extra literal does not touch the real ones.
        QTemporaryDir locales;
        QFile::copy(paths::locale_dir() + u"/en.json"_s, locales.filePath(u"en.json"_s));
        QVariantMap german = json::parse(test::readFile(paths::locale_dir() + u"/de.json"_s)).toMap();
        QVariantMap literals = german.value(u"literals"_s).toMap();
        literals.insert(u"Cancel"_s, u"Abbrechen"_s);
        // QVariantMap is a value type, so the literals changed above are a copy and have to be put
        // back into the outer map.
        german.insert(u"literals"_s, literals);
        test::writeFile(locales.filePath(u"de.json"_s), json::dump(german, json::Layout::File));
        i18n::init(locales.path(), u"de"_s);
        qt_i18n::install();
        // Makes sure the literal is in force. Without this, an untranslated "Cancel" in the row
        // below would prove nothing.
        QCOMPARE(i18n::literal(u"Cancel"_s), u"Abbrechen"_s);

        add_texts({u"<b>x</b>"_s, u"Cancel"_s});
        settle();
        QStringList titles;
        QStringList tips;
        for (StackRow* row : rows()) {
            titles.append(row->title());
            tips.append(row->toolTip());
        }
        // The tooltip must equal the title, so an entry's text is left alone in both.
        QCOMPARE(tips, titles);
        QCOMPARE(titles, (QStringList{u"<b>x</b>"_s, u"Cancel"_s}));
        // The language is shared by the tests, so English is loaded again, from the real folder,
        // before the temporary one is deleted.
        i18n::init(paths::locale_dir(), u"en"_s);
    }
};

}  // namespace test_stack_drawer

// QtTest finds the private slots through the class's meta-object, so a new test needs no
// registration here.
QUARLO_TEST_MAIN(test_stack_drawer::TestStackDrawer)
#include "test_stack_drawer.moc"
