/*
 * Exercises a map of limited size that discards the entry unused for longest, with an optional
 * second limit on total cost. The tests set the order of use through insert and find, add an entry
 * too many and look at which keys are left.
 */
#include <QtTest>

#include "utils/lru_cache.h"
#include "support/test_suite.h"

namespace test_lru_cache {

using namespace quarlo;

class TestLruCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropsTheLeastRecentlyUsed() {
        LruCache<int, QString> cache(3);
        cache.insert(1, QStringLiteral("one"));
        cache.insert(2, QStringLiteral("two"));
        cache.insert(3, QStringLiteral("three"));
        // The result of find tests false for a missing key, so it is dereferenced only where the
        // key must be present.
        QCOMPARE(*cache.find(1), QStringLiteral("one"));  // 2 is now the oldest
        // From oldest to newest the order is now 2, 3, 1, so the fourth entry pushes out 2.
        cache.insert(4, QStringLiteral("four"));
        QCOMPARE(cache.size(), 3);
        QVERIFY(!cache.find(2));
        QVERIFY(cache.find(1) && cache.find(3) && cache.find(4));
    }

    void replacingAKeyKeepsOneEntryAndRefreshesIt() {
        LruCache<int, int> cache(2);
        cache.insert(1, 10);
        cache.insert(2, 20);
        // Writing key 1 again makes it the newest without taking a second place, so 3 displaces 2.
        cache.insert(1, 11);
        QCOMPARE(cache.size(), 2);
        cache.insert(3, 30);
        QVERIFY(!cache.find(2));
        QCOMPARE(*cache.find(1), 11);
    }

    void removedEntriesFreeTheirPlaces() {
        LruCache<int, int> cache(3);
        cache.insert(1, 10);
        cache.insert(2, 20);
        cache.insert(3, 30);
        // The return value is the number of entries removed: 1 and 3 are odd, and 2 stays.
        QCOMPARE(cache.remove_if([](int key) { return key % 2 == 1; }), 2);
        QVERIFY(!cache.contains(1) && !cache.contains(3));
        cache.insert(4, 40);
        cache.insert(5, 50);
        // Three entries fit again; the next one drops the oldest survivor.
        QCOMPARE(cache.size(), 3);
        cache.insert(6, 60);
        QVERIFY(!cache.contains(2));
        QVERIFY(cache.contains(4) && cache.contains(5) && cache.contains(6));
    }

    // Values weighed by their length: the oldest go until a new one fits beside the rest,
    // replaced, removed and shrunk-away values give their weight back.
    void costLimitDropsTheOldestUntilTheValueFits() {
        LruCache<int, QByteArray> cache(10, 10, [](const QByteArray& v) { return qint64(v.size()); });
        cache.insert(1, QByteArray(4, 'a'));
        cache.insert(2, QByteArray(4, 'b'));
        cache.find(1);  // 2 is now the oldest
        // 4 + 4 + 3 is 11, over the limit of 10, so key 2 goes and 7 remains.
        cache.insert(3, QByteArray(3, 'c'));
        QVERIFY(!cache.contains(2));
        QCOMPARE(cache.total_cost(), 7);
        // The old weight comes off as the new one is added: 7 - 4 + 1 = 4.
        cache.insert(1, QByteArray(1, 'a'));
        QCOMPARE(cache.total_cost(), 4);
        QCOMPARE(cache.remove_if([](int key) { return key == 3; }), 1);
        QCOMPARE(cache.total_cost(), 1);
        // Heavier than the whole limit: kept alone.
        cache.insert(4, QByteArray(12, 'd'));
        QCOMPARE(cache.size(), 1);
        QCOMPARE(cache.total_cost(), 12);
        cache.insert(5, QByteArray(2, 'e'));
        cache.insert(6, QByteArray(2, 'f'));
        cache.insert(7, QByteArray(2, 'g'));
        // The three values weigh 6. Dropping 5 leaves 4, still above 3, and dropping 6 leaves 2.
        cache.shrink_to_cost(3);
        QCOMPARE(cache.size(), 1);
        QVERIFY(cache.contains(7));
        QCOMPARE(cache.total_cost(), 2);
        cache.clear();
        QCOMPARE(cache.total_cost(), 0);
    }
};

}  // namespace test_lru_cache

QUARLO_TEST_GUILESS_MAIN(test_lru_cache::TestLruCache)
#include "test_lru_cache.moc"
