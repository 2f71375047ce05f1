/*
 * Feeds JSON text and QVariant trees through the bridge and checks what comes back: value kinds,
 * key order, the layouts written, refusals, and byte arrays carried as base64 in a one-member
 * object. Tables fill named columns that the test slot of the same name fetches again, so a column
 * name and its type must agree in both. Bad text and values without a JSON form must end in
 * JsonError, while the two byte readers report failure through their result instead.
 */
#include "utils/json_bridge.h"

#include <QtTest>

#include <limits>
#include "support/test_suite.h"

namespace test_json_bridge {

using namespace quarlo;

class TestJsonBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scalarsKeepTheirKind_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QByteArray("7") << int(QMetaType::LongLong) << QVariant(qint64(7));
        // This is -(2^53 + 1), which a double cannot hold: a parser that went through double would
        // give -9007199254740992.
        QTest::newRow("negative") << QByteArray("-9007199254740993") << int(QMetaType::LongLong)
                                  << QVariant(qint64(-9007199254740993LL));
        // 2^64 - 1 lies above the qint64 range, so the kind has to change to ULongLong rather than
        // wrap to -1 or turn into a double.
        QTest::newRow("huge unsigned") << QByteArray("18446744073709551615")
                                       << int(QMetaType::ULongLong)
                                       << QVariant(std::numeric_limits<quint64>::max());
        QTest::newRow("double") << QByteArray("2.0") << int(QMetaType::Double) << QVariant(2.0);
        QTest::newRow("bool") << QByteArray("false") << int(QMetaType::Bool) << QVariant(false);
        QTest::newRow("text") << QByteArray("\"\\u00e9\\ud83d\\ude00\"") << int(QMetaType::QString)
                              << QVariant(QStringLiteral("é😀"));
    }
    void scalarsKeepTheirKind() {
        QFETCH(QByteArray, text);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        const QVariant parsed = json::parse(text);
        // QVariant equality converts between numeric types, so an integer 2 would equal 2.0. The
        // type id needs a check of its own.
        QCOMPARE(parsed.typeId(), type);
        QCOMPARE(parsed, value);
    }

    void nullAndAbsentStayApart() {
        const QVariantMap map = json::parse("{\"a\": null}").toMap();
        QVERIFY(map.contains(QStringLiteral("a")));
        // A null member is stored as an invalid QVariant, which value() also gives for an absent
        // key. Code that must tell them apart has to ask contains().
        QVERIFY(!map.value(QStringLiteral("a")).isValid());
        QCOMPARE(json::dump(map), QByteArray("{\"a\":null}"));
    }

    void orderedObjectsKeepKeyOrderThroughARoundTrip() {
        const QByteArray text = "{\"z\":1,\"a\":{\"y\":[true,null],\"b\":\"x\"}}";
        const QVariant parsed = json::parse(text, json::ObjectAs::Ordered);
        // A plain QVariantMap sorts its keys and would give "a" before "z".
        QCOMPARE(parsed.value<OrderedMap>().keys(), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
        QCOMPARE(json::dump(parsed), text);
        // Sorting reaches nested objects too, so "b" moves before "y", but list items keep their
        // order.
        QCOMPARE(json::dump(parsed, json::Layout::CompactSorted),
                 QByteArray("{\"a\":{\"b\":\"x\",\"y\":[true,null]},\"z\":1}"));
    }

    void fileLayoutIsTwoSpaceRawUtf8WithFinalNewline() {
        OrderedMap map;
        map.insert(QStringLiteral("name"), QStringLiteral("Ünïcödé"));
        map.insert(QStringLiteral("list"), QVariantList{1, 2.5});
        map.insert(QStringLiteral("empty"), QVariantList{});
        QCOMPARE(json::dump(QVariant::fromValue(map), json::Layout::File),
                 QByteArray("{\n  \"name\": \"Ünïcödé\",\n  \"list\": [\n    1,\n    2.5\n  ],\n"
                            "  \"empty\": []\n}\n"));
    }

    void malformedTextIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        // Empty text is an error, not a null value.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2");
        QTest::newRow("trailing data") << QByteArray("{} {}");
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF{}");
        QTest::newRow("invalid utf-8") << QByteArray("\"\xFF\"");
        // The length is given because a QByteArray built from the bare literal would stop at the
        // NUL and hold the valid text [1].
        QTest::newRow("nul") << QByteArray("[1]\0", 4);
        // The brackets balance, so depth is the one reason to refuse this text. Together with the
        // 500 levels accepted in nestingWithinTheLimitParses, it places the limit between the two.
        QTest::newRow("too deep") << QByteArray(600, '[') + QByteArray(600, ']');
    }
    void malformedTextIsRefused() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonError, json::parse(text));
    }

    // The message tells where and what kind of error it is, never the text around it: it
    // reaches logs and dialogs, and the file may hold secrets.
    void parseErrorsNameThePlaceNotTheContent_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("place");
        // Columns count from 1: the brace, "pin", the colon and the blank take 1 to 8, so the bare
        // word starts at 9.
        QTest::newRow("bare word") << QByteArray("{\"pin\": hunter2}") << QStringLiteral("line 1, column 9");
        QTest::newRow("control character in a string")
            << QByteArray("[\"swordfish\n\"]") << QStringLiteral("line 2, column 0");
        // The second line has 19 characters, and the error is placed one past the last of them.
        QTest::newRow("cut off on a later line")
            << QByteArray("{\n  \"token\": \"hunter2") << QStringLiteral("line 2, column 20");
    }
    void parseErrorsNameThePlaceNotTheContent() {
        QFETCH(QByteArray, text);
        QFETCH(QString, place);
        try {
            json::parse(text);
            QFAIL("parsed");
        } catch (const JsonError& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(place), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("(byte ")), qPrintable(message));
            for (const char* secret : {"hunter", "swordfish", "token", "pin"})
                QVERIFY2(!message.contains(QLatin1String(secret)), qPrintable(message));
        }
    }

    void nestingWithinTheLimitParses() {
        const QByteArray text = QByteArray(500, '[') + QByteArray(500, ']');
        QCOMPARE(json::dump(json::parse(text)), text);
    }

    void unrepresentableValuesAreRefused_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("bytes") << QVariant(QByteArray("x"));
        // The faulty value sits inside a list, so the check has to reach nested values.
        QTest::newRow("in list") << QVariant(QVariantList{QVariant(QPoint(1, 2))});
    }
    void unrepresentableValuesAreRefused() {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(JsonError, json::dump(value));
        QVERIFY_THROWS_EXCEPTION(JsonError, json::dump(value, json::Layout::CompactSorted));
    }

    void storeBytesAreLenient_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("valid") << QVariant(json::wrap_bytes(QByteArray("\x00\xFFhi", 4), json::STORE_BYTES_KEY))
                               << QByteArray("\x00\xFFhi", 4);
        QTest::newRow("invalid base64")
            << QVariant(QVariantMap{{QStringLiteral("__bytes_base64__"), QStringLiteral("!!!")}})
            << QByteArray();
        // The value is sound base64 for "hi", so the empty result comes from the key, which is the
        // one used in files and not in the store.
        QTest::newRow("other key")
            << QVariant(QVariantMap{{QStringLiteral("bytes_base64"), QStringLiteral("aGk=")}})
            << QByteArray();
    }
    void storeBytesAreLenient() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(json::unwrap_bytes_lenient(value), bytes);
    }

    void fileBytesAreStrict() {
        const QVariant good = json::parse("{\"bytes_base64\": \"aGk=\"}", json::ObjectAs::Ordered);
        QVERIFY(json::is_wrapped_bytes(good, json::FILE_BYTES_KEY));
        QCOMPARE(json::unwrap_bytes_strict(good).value(), QByteArray("hi"));
        // The strict reader refuses a character outside the base64 alphabet, and also an object
        // with a second member, instead of decoding what it can.
        QVERIFY(!json::unwrap_bytes_strict(json::parse("{\"bytes_base64\": \"a$Gk\"}")));
        QVERIFY(!json::unwrap_bytes_strict(json::parse("{\"bytes_base64\": \"aGk=\", \"x\": 1}")));
        QVERIFY(!json::is_wrapped_bytes(json::parse("{\"bytes_base64\": 3}"), json::FILE_BYTES_KEY));
    }
};

}  // namespace test_json_bridge

QUARLO_TEST_GUILESS_MAIN(test_json_bridge::TestJsonBridge)
#include "test_json_bridge.moc"
