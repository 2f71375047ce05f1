/*
 * Checks how stored settings become typed values: a bare variant is turned into a bounded integer,
 * and flags, texts and lists are read through a ConfigManager that first wrote them to disk. Each
 * conversion has a fallback for a value that is absent or of the wrong kind.
 */
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/settings_value.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_settings_value {

using namespace quarlo;

class TestSettingsValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intIsConvertedAndClamped_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        // The arguments are fallback 1000, minimum 1 and maximum 100000. An unusable value gives
        // 1000, while a usable one outside the range moves to the nearest bound, as 0 does to 1.
        QTest::newRow("absent") << QVariant() << 1000;
        QTest::newRow("in range") << QVariant(250) << 250;
        QTest::newRow("below") << QVariant(0) << 1;
        QTest::newRow("above") << QVariant(qint64(5000000)) << 100000;
        QTest::newRow("double") << QVariant(12.9) << 12;
        QTest::newRow("text number") << QVariant(QStringLiteral(" 42 ")) << 42;
        QTest::newRow("text garbage") << QVariant(QStringLiteral("many")) << 1000;
        QTest::newRow("list") << QVariant(QVariantList{1}) << 1000;
    }
    void intIsConvertedAndClamped() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QCOMPARE(variant_to_int(value, 1000, 1, 100000), expected);
    }

    void readsGoThroughTheStore() {
        test::TestEnvironment env;
        ConfigManager store(env.path(QStringLiteral("config.json")), env.path(QStringLiteral("none.json")));
        QVERIFY(store.update({{QStringLiteral("flag"), false},
                              {QStringLiteral("text"), QString()},
                              {QStringLiteral("apps"), QVariantList{QStringLiteral("a.exe"), 3}}}));
        QCOMPARE(setting_bool(store, QStringLiteral("flag"), true), false);
        QCOMPARE(setting_bool(store, QStringLiteral("missing"), true), true);
        // A stored empty text counts as not set, so the fallback wins.
        QCOMPARE(setting_text(store, QStringLiteral("text"), QStringLiteral("alt+v")), QStringLiteral("alt+v"));
        // The number 3 is dropped from the list and not turned into text.
        QCOMPARE(setting_text_list(store, QStringLiteral("apps")), QStringList{QStringLiteral("a.exe")});
    }
};

}  // namespace test_settings_value

QUARLO_TEST_GUILESS_MAIN(test_settings_value::TestSettingsValue)
#include "test_settings_value.moc"
