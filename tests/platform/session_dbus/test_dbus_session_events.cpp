#include "platform/x11/dbus_session_events.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_suite.h"

namespace test_dbus_session_events {

using namespace quarlo;

// Runs against a private session bus of its own, so it needs no desktop.
class TestDBusSessionEvents : public QObject {
    Q_OBJECT

private:
    QProcess bus_;
    QString address_;

    void sendActiveChanged(QDBusConnection& sender, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         QStringLiteral("org.freedesktop.ScreenSaver"),
                                                         QStringLiteral("ActiveChanged"));
        signal << active;
        QVERIFY(sender.send(signal));
    }

private Q_SLOTS:
    void initTestCase() {
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        QVERIFY2(bus_.waitForStarted(), "dbus-daemon is missing");
        QVERIFY(bus_.waitForReadyRead(5000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quarlo-test-bus");
    }

    void cleanupTestCase() {
        bus_.kill();
        bus_.waitForFinished();
    }

    void screenSaverOwnerReportsLockAndUnlock() {
        // The name is owned before listening starts, so the sender is known from the first
        // signal on (a name that appears later is learnt from the bus a moment after).
        QDBusConnection saver = QDBusConnection::connectToBus(address_, QStringLiteral("saver"));
        QVERIFY(saver.interface()->registerService(QStringLiteral("org.freedesktop.ScreenSaver")).isValid());
        DBusSessionEvents events;
        QVERIFY(events.start());
        QSignalSpy locked(&events, &SessionEvents::locked);
        QSignalSpy unlocked(&events, &SessionEvents::unlocked);
        sendActiveChanged(saver, true);
        QVERIFY(locked.wait(3000));
        sendActiveChanged(saver, false);
        QVERIFY(unlocked.wait(3000));

        events.stop();
        sendActiveChanged(saver, true);
        QVERIFY(!locked.wait(300));
        QCOMPARE(locked.count(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
    }

    // Anyone on the bus can send the signal; only the screen saver's own lock counts.
    void impostorIsIgnored() {
        DBusSessionEvents events;
        QVERIFY(events.start());
        QSignalSpy locked(&events, &SessionEvents::locked);
        QDBusConnection impostor = QDBusConnection::connectToBus(address_, QStringLiteral("impostor"));
        sendActiveChanged(impostor, true);
        QVERIFY(!locked.wait(500));
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    }
};

}  // namespace test_dbus_session_events

QUARLO_TEST_GUILESS_MAIN(test_dbus_session_events::TestDBusSessionEvents)
#include "test_dbus_session_events.moc"
