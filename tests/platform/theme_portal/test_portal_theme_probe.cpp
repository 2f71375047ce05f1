// The desktop portal probe against a private message bus and a portal of our own.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "platform/x11/portal_theme_probe.h"
#include "support/test_suite.h"

namespace test_portal_theme_probe {

using namespace quarlo;

namespace {

// The fake portal registers itself under these names and sends its signal with them. They have to
// match what the probe asks for, or its reads would find nobody.
const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");

// The class info sets the D-Bus interface name under which the slots are exported; QDBusContext
// lets a slot answer its current call with an error. The object lives on the portal's thread,
// while the counter it increments belongs to FakePortal and is read from the test thread.
class FakeSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    FakeSettings(QVariantMap values, int stall_ms, std::atomic<int>& reads)
        : values_(std::move(values)), stall_ms_(stall_ms), reads_(reads) {}

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        // Counted before the stall, so a read that the caller gives up on is included.
        ++reads_;
        // Blocks the portal's whole thread, so no other call is answered in the meantime.
        if (stall_ms_ > 0)
            QThread::msleep(stall_ms_);
        if (group != APPEARANCE || !values_.contains(key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            // Qt ignores the returned value once an error reply has been sent.
            return {};
        }
        // As the real portal answers: the value inside one more variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values_.value(key))));
    }

private:
    QVariantMap values_;
    int stall_ms_;
    std::atomic<int>& reads_;
};

// Serves the settings interface on a connection and thread of its own, so the probe's
// blocking reads on the test thread are answered.
class FakePortal : public QThread {
public:
    // Returns only after the thread has taken the service name, so a probe created on the next
    // line finds the portal.
    FakePortal(QString address, QVariantMap values, int stall_ms = 0)
        : address_(std::move(address)), values_(std::move(values)), stall_ms_(stall_ms) {
        start();
        ready_.acquire();
    }
    // Ending the event loop lets `run()` withdraw the service and the object. The connection is
    // dropped by name only after the thread has finished using it.
    ~FakePortal() override {
        quit();
        wait();
        QDBusConnection::disconnectFromBus(name());
    }

    /// Sends the portal's change signal from the portal's own connection.
    void announce(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(PATH, SETTINGS, QStringLiteral("SettingChanged"));
        // The extra QDBusVariant makes the third argument a variant on the wire, whatever type it
        // holds, giving the signature `ssv`.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        // Looks up the existing connection by name and opens no new one, so the signal carries the
        // same sender as the portal's replies.
        QDBusConnection(name()).send(signal);
    }

    int reads() const { return reads_; }

protected:
    // The order matters: the object is in place before the service name is taken, and the name
    // before the constructor is released. The settings object is created here so that its calls
    // run on this thread's event loop, and it is unregistered before it goes out of scope.
    void run() override {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name());
        FakeSettings settings(values_, stall_ms_, reads_);
        bus.registerObject(PATH, &settings, QDBusConnection::ExportAllSlots);
        bus.registerService(SERVICE);
        ready_.release();
        exec();
        bus.unregisterService(SERVICE);
        bus.unregisterObject(PATH);
    }

private:
    QString name() const { return QStringLiteral("fake-portal"); }

    QString address_;
    QVariantMap values_;
    int stall_ms_;
    // Atomic because the portal's thread increments it while the test thread reads it.
    std::atomic<int> reads_{0};
    // Starts without a permit, so the constructor waits until `run()` gives one.
    QSemaphore ready_;
};

}  // namespace

// One private bus serves all tests; each test that needs a portal starts its own and takes it down
// at the end, leaving the service name free for the next.
class TestPortalThemeProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // `--nofork` keeps the daemon as the direct child, so that stopping `bus_` stops the bus
        // itself. Its address arrives as a line on standard output, and trimming removes the line
        // break.
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
        QVERIFY(bus_.waitForStarted());
        QVERIFY(bus_.waitForReadyRead(5000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }

    void cleanupTestCase() {
        // The case when the daemon is not installed and the tests were skipped.
        if (bus_.state() == QProcess::NotRunning)
            return;
        bus_.terminate();
        if (!bus_.waitForFinished(5000))
            bus_.kill();
    }

    // The probe must cope with a connection that was never established and fall back to its
    // defaults.
    void noBusMeansDarkWithoutHighContrast() {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/quarlo-bus"), QStringLiteral("no-bus"));
        QVERIFY(!none.isConnected());
        const PortalThemeProbe probe(none);
        QVERIFY(!probe.prefers_light());
        QVERIFY(!probe.high_contrast());
    }

    // Here the bus works but nobody owns the portal's name.
    void noPortalMeansDarkWithoutHighContrast() {
        const PortalThemeProbe probe(connection());
        QVERIFY(!probe.prefers_light());
        QVERIFY(!probe.high_contrast());
    }

    // A color scheme of 2 means light; 1 (dark), 0 (no preference), a missing key and a value of
    // the wrong type all end as dark. High contrast needs a contrast value of 1.
    void readsThePortalsAppearance_data() {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("contrast");
        const QString scheme = QStringLiteral("color-scheme");
        const QString contrast = QStringLiteral("contrast");
        QTest::newRow("light, high contrast")
            << QVariantMap{{scheme, 2u}, {contrast, 1u}} << true << true;
        QTest::newRow("dark, normal contrast")
            << QVariantMap{{scheme, 1u}, {contrast, 0u}} << false << false;
        QTest::newRow("no preference counts as dark")
            << QVariantMap{{scheme, 0u}} << false << false;
        // The contrast read gets an error reply, which must not disturb the scheme already read.
        QTest::newRow("older portal without contrast")
            << QVariantMap{{scheme, 2u}} << true << false;
        QTest::newRow("not a number")
            << QVariantMap{{scheme, QStringLiteral("light")}} << false << false;
        QTest::newRow("no appearance keys") << QVariantMap{} << false << false;
    }
    void readsThePortalsAppearance() {
        QFETCH(QVariantMap, values);
        QFETCH(bool, light);
        QFETCH(bool, contrast);
        FakePortal portal(address_, values);
        const PortalThemeProbe probe(connection());
        QCOMPARE(probe.prefers_light(), light);
        QCOMPARE(probe.high_contrast(), contrast);
        // One read for each of the two keys, also when a key is missing: an error reply does not
        // stop the second read, and the getters do not ask again.
        QCOMPARE(portal.reads(), 2);
    }

    // Takes the scheme from 1 to 2 to 0, so the answer goes from dark to light and back. The
    // waiting checks run the event loop, which delivers the signals to the probe.
    void followsTheChangeSignal() {
        FakePortal portal(address_, {{QStringLiteral("color-scheme"), 1u}});
        const PortalThemeProbe probe(connection());
        QVERIFY(!probe.prefers_light());
        portal.announce(APPEARANCE, QStringLiteral("color-scheme"), 2u);
        QTRY_VERIFY(probe.prefers_light());
        // Another group's key of the same name is not ours; signals arrive in order, so once
        // the contrast change is seen the foreign one has been handled too.
        portal.announce(QStringLiteral("org.example.other"), QStringLiteral("color-scheme"), 1u);
        portal.announce(APPEARANCE, QStringLiteral("contrast"), 1u);
        QTRY_VERIFY(probe.high_contrast());
        // Had the foreign value 1 been accepted, this would now be dark.
        QVERIFY(probe.prefers_light());
        portal.announce(APPEARANCE, QStringLiteral("color-scheme"), 0u);
        QTRY_VERIFY(!probe.prefers_light());
    }

    // The portal holds back its answer, light, for 1500 ms. A dark result shows that the probe
    // stopped waiting before that, and the single read that it did not go on to ask for the
    // contrast and stall a second time.
    void aStalledPortalIsAskedOnlyOnce() {
        FakePortal portal(address_, {{QStringLiteral("color-scheme"), 2u}}, 1500);
        const PortalThemeProbe probe(connection());
        QVERIFY(!probe.prefers_light());
        QCOMPARE(portal.reads(), 1);
    }

private:
    // `connectToBus` hands back an existing connection when the name is already in use, so the
    // counter makes each name new: `probe-1`, `probe-2` and so on.
    QDBusConnection connection() {
        const QString name = QStringLiteral("probe-%1").arg(++connections_);
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        // QVERIFY leaves its function by a plain `return`, which a function with a result does not
        // allow, hence the lambda. A failure is recorded, but the connection is still returned.
        [&] { QVERIFY(bus.isConnected()); }();
        return bus;
    }

    QProcess bus_;
    QString address_;
    int connections_ = 0;
};

}  // namespace test_portal_theme_probe

QUARLO_TEST_GUILESS_MAIN(test_portal_theme_probe::TestPortalThemeProbe)
#include "test_portal_theme_probe.moc"
