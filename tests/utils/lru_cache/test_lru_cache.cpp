#include <QtTest>

#include "utils/lru_cache.h"

using namespace quarlo;

class TestLruCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropsTheLeastRecentlyUsed() {
        LruCache<int, QString> cache(3);
        cache.insert(1, QStringLiteral("one"));
        cache.insert(2, QStringLiteral("two"));
        cache.insert(3, QStringLiteral("three"));
        QCOMPARE(*cache.find(1), QStringLiteral("one"));  // 2 is now the oldest
        cache.insert(4, QStringLiteral("four"));
        QCOMPARE(cache.size(), 3);
        QVERIFY(!cache.find(2));
        QVERIFY(cache.find(1) && cache.find(3) && cache.find(4));
    }

    void replacingAKeyKeepsOneEntryAndRefreshesIt() {
        LruCache<int, int> cache(2);
        cache.insert(1, 10);
        cache.insert(2, 20);
        cache.insert(1, 11);
        QCOMPARE(cache.size(), 2);
        cache.insert(3, 30);
        QVERIFY(!cache.find(2));
        QCOMPARE(*cache.find(1), 11);
    }
};

QTEST_GUILESS_MAIN(TestLruCache)
#include "test_lru_cache.moc"
