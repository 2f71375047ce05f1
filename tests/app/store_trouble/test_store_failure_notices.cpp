// What the user is told of copies the store failed to write: every copy counted, a notice at
// most once a minute with the count since the last one, in the words for the latest cause.

#include "app/store_failure_notices.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QtTest>

#include "support/test_suite.h"

namespace test_store_failure_notices {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestStoreFailureNotices : public QObject {
    Q_OBJECT

    static QString told(const QString& key, int count) { return i18n::get(key, {{u"count"_s, count}}); }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void eachCauseHasItsWords_data() {
        QTest::addColumn<StoreFailureKind>("kind");
        QTest::addColumn<QString>("key");
        QTest::newRow("disk full") << StoreFailureKind::DiskFull << u"notifications.copies_lost_disk_full"_s;
        QTest::newRow("damage") << StoreFailureKind::Damaged << u"notifications.copies_lost_damaged"_s;
        QTest::newRow("anything else") << StoreFailureKind::Other << u"notifications.copies_lost_other"_s;
    }
    void eachCauseHasItsWords() {
        QFETCH(StoreFailureKind, kind);
        QFETCH(QString, key);
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        StoreFailureNotices notices(clock);
        QCOMPARE(notices.count(kind), std::optional(told(key, 1)));
        QVERIFY(!told(key, 1).contains(u"{count}"_s));
        QVERIFY(!notices.due_in());
    }

    // Copies lost within the minute after a notice wait for its end, and are then told in one
    // notice with their number and the latest cause; none is left out.
    void copiesLostWithinAMinuteAreToldTogetherAfterIt() {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        StoreFailureNotices notices(clock);
        QVERIFY(notices.count(StoreFailureKind::Other));
        clock.advance_secs(10);
        QVERIFY(!notices.count(StoreFailureKind::Other));
        clock.advance_secs(5);
        QVERIFY(!notices.count(StoreFailureKind::DiskFull));
        QCOMPARE(notices.due_in(), std::optional<qint64>(45000));
        QVERIFY(!notices.take_due());
        clock.advance_secs(45);
        QCOMPARE(notices.due_in(), std::optional<qint64>(0));
        QCOMPARE(notices.take_due(), std::optional(told(u"notifications.copies_lost_disk_full"_s, 2)));
        QVERIFY(!notices.take_due());
        QVERIFY(!notices.due_in());

        // The next copy lost within the minute after that notice waits again.
        clock.advance_secs(30);
        QVERIFY(!notices.count(StoreFailureKind::Damaged));
        clock.advance_secs(30);
        QCOMPARE(notices.take_due(), std::optional(told(u"notifications.copies_lost_damaged"_s, 1)));
        // A minute without a notice: the next is told at once.
        clock.advance_secs(61);
        QCOMPARE(notices.count(StoreFailureKind::Other), std::optional(told(u"notifications.copies_lost_other"_s, 1)));
    }
};

}  // namespace test_store_failure_notices

QUARLO_TEST_GUILESS_MAIN(test_store_failure_notices::TestStoreFailureNotices)
#include "test_store_failure_notices.moc"
