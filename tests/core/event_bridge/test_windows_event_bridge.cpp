/*
 * Checks that the bridge passes on clipboard, session and theme changes between start() and stop()
 * and at no other time. Fakes stand in for the clipboard and the session, the palette of the
 * application for the theme, and signal spies count what comes out. The counts are read without
 * running an event loop in between, so a relay that arrives later would fail.
 */
#include "core/capture/windows_event_bridge.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_session_events.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_suite.h"

namespace test_windows_event_bridge {

using namespace quarlo;

class TestWindowsEventBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void relaysWhileStartedOnly() {
        FakeClipboard clipboard;
        FakeSessionEvents session;
        WindowsEventBridge bridge(clipboard, session);
        QSignalSpy changed(&bridge, &WindowsEventBridge::clipboard_changed);
        QSignalSpy locked(&bridge, &WindowsEventBridge::session_locked);
        QSignalSpy unlocked(&bridge, &WindowsEventBridge::session_unlocked);
        QSignalSpy theme(&bridge, &WindowsEventBridge::theme_changed);

        clipboard.set_content({{QStringLiteral("text/plain"), "before start"}});
        QCOMPARE(changed.count(), 0);
        QVERIFY(bridge.start());
        clipboard.set_content({{QStringLiteral("text/plain"), "x"}});
        Q_EMIT session.locked();
        Q_EMIT session.unlocked();
        QGuiApplication::setPalette(QPalette(Qt::darkCyan));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(locked.count(), 1);
        QCOMPARE(unlocked.count(), 1);
        // The number of notices for one palette change is left open here, so the count after
        // stop() is compared with a snapshot instead of a fixed number.
        QVERIFY(theme.count() >= 1);

        bridge.stop();
        const int themes = theme.count();
        clipboard.set_content({{QStringLiteral("text/plain"), "y"}});
        Q_EMIT session.locked();
        QGuiApplication::setPalette(QPalette(Qt::darkRed));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(locked.count(), 1);
        QCOMPARE(theme.count(), themes);
        // The bridge can be started again, and the change to "y" made while it was stopped is not
        // delivered late: the count goes from 1 to 2, not 3.
        QVERIFY(bridge.start());
        clipboard.set_content({{QStringLiteral("text/plain"), "z"}});
        QCOMPARE(changed.count(), 2);
    }

    // Missing session notices must not make start() fail.
    void withoutSessionNoticesCaptureStillWakes() {
        FakeClipboard clipboard;
        FakeSessionEvents session;
        session.available = false;
        WindowsEventBridge bridge(clipboard, session);
        QVERIFY(bridge.start());
    }
};

}  // namespace test_windows_event_bridge

QUARLO_TEST_MAIN(test_windows_event_bridge::TestWindowsEventBridge)
#include "test_windows_event_bridge.moc"
