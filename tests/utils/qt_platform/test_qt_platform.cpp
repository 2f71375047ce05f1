#include "utils/qt_platform.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_qt_platform {

using namespace quarlo;

class TestQtPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choosesX11WhenNothingElseDid_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QStringList>("expected");
        const QStringList xcb{QStringLiteral("-platform"), QStringLiteral("xcb")};
        // A Wayland session names both displays: Qt would take its Wayland plugin.
        QTest::newRow("Wayland session with Xwayland")
            << QStringList() << QByteArray() << QByteArray(":0") << xcb;
        QTest::newRow("our own arguments kept")
            << QStringList{QStringLiteral("--startup")} << QByteArray() << QByteArray(":1") << xcb;
        QTest::newRow("no X display")
            << QStringList() << QByteArray() << QByteArray() << QStringList();
        QTest::newRow("QT_QPA_PLATFORM chose")
            << QStringList() << QByteArray("offscreen") << QByteArray(":0") << QStringList();
        QTest::newRow("QT_QPA_PLATFORM chose Wayland")
            << QStringList() << QByteArray("wayland") << QByteArray(":0") << QStringList();
        QTest::newRow("-platform chose")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland")} << QByteArray()
            << QByteArray(":0") << QStringList();
        QTest::newRow("--platform chose")
            << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")}
            << QByteArray() << QByteArray(":0") << QStringList();
    }
    void choosesX11WhenNothingElseDid() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, display);
        QFETCH(QStringList, expected);
        QCOMPARE(x11_platform_arguments(arguments, qpaPlatform, display), expected);
    }
};

}  // namespace test_qt_platform

QUARLO_TEST_GUILESS_MAIN(test_qt_platform::TestQtPlatform)
#include "test_qt_platform.moc"
