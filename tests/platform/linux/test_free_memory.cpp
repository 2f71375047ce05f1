// Giving pages back to the system: the program's file pages leave its resident set and come
// back, unchanged, at their next use; the heap's free pages go back too.

#include "platform/free_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtTest>

#include <cstring>
#include <stdexcept>
#include "support/test_suite.h"

namespace test_free_memory {

using namespace quarlo;

namespace {

// Resident kilobytes of this process's mappings of files, by permissions ("r-xp", "r--p", ...).
QMap<QByteArray, qint64> resident_file_kib() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    QMap<QByteArray, qint64> resident;
    QByteArray perms;
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[0].contains('-') && fields[5].startsWith('/'))
            perms = fields[1];
        else if (fields.size() >= 5 && fields[0].contains('-'))
            perms.clear();
        else if (fields.value(0) == "Rss:" && !perms.isEmpty())
            resident[perms] += fields.value(1).toLongLong();
    }
    return resident;
}

// Pointer tables that the loader writes at the start and makes read-only after.
struct Shape {
    virtual ~Shape() = default;
    virtual int corners() const = 0;
};
struct Triangle : Shape {
    int corners() const override { return 3; }
};
struct Square : Shape {
    int corners() const override { return 4; }
};
const char* const NAMES[] = {"none", "one", "two", "three", "four"};

}  // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Code, read-only data, relocated tables and the unwinder's tables all work after the
    // release as before it; a page of them that came back other than the file holds would
    // crash or answer wrong here.
    void filePagesLeaveAndComeBackUnchanged() {
        const QByteArray text = QByteArrayLiteral("read-only data of the test itself");
        const QByteArray digest_before = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
        const qint64 code_before = resident_file_kib().value("r-xp");
        QVERIFY(code_before > 0);

        release_file_pages();

        QVERIFY2(resident_file_kib().value("r-xp") < code_before / 2,
                 "the code pages stayed resident");
        QCOMPARE(QCryptographicHash::hash(text, QCryptographicHash::Sha256), digest_before);
        const Triangle triangle;
        const Square square;
        const QList<const Shape*> shapes{&triangle, &square};
        QCOMPARE(shapes[0]->corners() + shapes[1]->corners(), 7);
        QCOMPARE(QByteArray(NAMES[shapes[1]->corners()]), QByteArray("four"));
        bool caught = false;
        try {
            throw std::runtime_error("through the unwinder's tables");
        } catch (const std::runtime_error& e) {
            caught = std::strcmp(e.what(), "through the unwinder's tables") == 0;
        }
        QVERIFY(caught);
        QCOMPARE(QString::number(42.5, 'f', 1), QStringLiteral("42.5"));
    }

    // Twice in a row, and with the heap trimmed between: nothing is released that a second
    // pass would find broken.
    void releasesRepeat() {
        for (int round = 0; round < 2; ++round) {
            QByteArray scratch(4 * 1024 * 1024, 'x');
            scratch.clear();
            return_free_memory();
            release_file_pages();
            QCOMPARE(QString::fromLatin1(NAMES[3]).toUpper(), QStringLiteral("THREE"));
        }
    }
};

}  // namespace test_free_memory

QUARLO_TEST_GUILESS_MAIN(test_free_memory::TestFreeMemory)
#include "test_free_memory.moc"
