// The Locked Notes window on a real X display with the real clipboard and capture running
// as in the program: a copied note is readable by other programs, marked secret and never
// recorded; the clipboard is cleared after the delay unless the user copied something else;
// the notes lock after the idle time; a session lock closes the window.

#include "core/notes/vault_fixture.h"

#include "core/capture/clipboard_monitor.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/capture/windows_event_bridge.h"
#include "core/notes/note_clipboard.h"
#include "platform/clipboard_access.h"
#include "platform/fake/fake_session_events.h"
#include "platform/foreground_window.h"
#include "ui/notes/vault_window.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include "support/test_suite.h"

namespace test_vault_window_x11 {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct XclipResult {
    int exit_code = -1;
    QByteArray output;
};

// xclip as another program, while our event loop keeps serving the clipboard we own.
XclipResult xclip(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess p;
    p.start(u"xclip"_s, QStringList{u"-selection"_s, u"clipboard"_s} + arguments);
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {p.exitCode(), p.readAllStandardOutput()};
}

QByteArray clipboardText() {
    const XclipResult r = xclip({u"-o"_s});
    return r.exit_code == 0 ? r.output : QByteArray();
}

}  // namespace

class TestVaultWindowX11 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ClipboardAccess> clipboard_;
    std::unique_ptr<ForegroundWindow> foreground_;
    std::unique_ptr<SourceAppDetector> detector_;
    std::unique_ptr<VaultFixture> f_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::unique_ptr<FakeSessionEvents> session_;
    std::unique_ptr<WindowsEventBridge> bridge_;
    std::unique_ptr<NoteClipboard> notes_;
    QPointer<VaultWindow> window_;
    std::atomic<int> captured_{0};

    VaultWindow* openUnlocked(const QString& note) {
        f_->vault().setup_pin(u"1234"_s);
        f_->vault().add_item(note, u"label"_s);
        window_ = new VaultWindow(f_->vault(), *notes_, f_->settings);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_))
            return nullptr;
        return window_;
    }
    void copyNote() {
        const QList<QFrame*> cards = window_->findChildren<QFrame*>(u"quarloVaultCard"_s);
        QVERIFY(!cards.isEmpty());
        QSignalSpy changed(clipboard_.get(), &ClipboardAccess::changed);
        cards.first()->findChild<QPushButton*>(u"quarloVaultCopy"_s)->click();
        QVERIFY(!changed.isEmpty() || changed.wait(3000));
    }
    // A copy from another program that capture records: everything before it was seen.
    void copyMarkerAndWaitForIt(const QByteArray& marker) {
        const int before = captured_;
        QCOMPARE(xclip({u"-i"_s}, marker).exit_code, 0);
        QTRY_COMPARE_WITH_TIMEOUT(int(captured_), before + 1, 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        i18n::init(paths::locale_dir(), u"en"_s);
        clipboard_ = create_clipboard_access();
        foreground_ = create_foreground_window();
        detector_ = std::make_unique<SourceAppDetector>(*foreground_);
    }

    void init() {
        f_ = std::make_unique<VaultFixture>();
        guard_ = std::make_unique<SelfCopyGuard>();
        captured_ = 0;
        monitor_ = std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Services{f_->db(), *clipboard_, *guard_, *detector_, f_->settings, system_clock()},
            [this](const Record&) { ++captured_; });
        monitor_->start();
        session_ = std::make_unique<FakeSessionEvents>();
        bridge_ = std::make_unique<WindowsEventBridge>(*clipboard_, *session_);
        connect(bridge_.get(), &WindowsEventBridge::clipboard_changed, this,
                [this] { monitor_->notify_clipboard_changed(); });
        // What the entry point does on a session lock.
        connect(bridge_.get(), &WindowsEventBridge::session_locked, this, [this] { f_->vault().lock(); });
        monitor_->set_native_events_active(bridge_->start());
        notes_ = std::make_unique<NoteClipboard>(*clipboard_, *guard_);
    }

    void cleanup() {
        delete window_.data();
        notes_.reset();
        bridge_.reset();
        session_.reset();
        monitor_.reset();
        guard_.reset();
        f_.reset();
    }

    void copiedNoteIsReadableMarkedSecretAndNotRecorded() {
        QVERIFY(openUnlocked(u"correct horse ✓"_s));
        copyMarkerAndWaitForIt("before the copy");
        QCOMPARE(f_->itemCount(), 1);
        copyNote();
        QCOMPARE(QString::fromUtf8(clipboardText()), u"correct horse ✓"_s);
        const XclipResult targets = xclip({u"-o"_s, u"-t"_s, u"TARGETS"_s});
        QVERIFY2(targets.output.contains("x-kde-passwordManagerHint"), targets.output.constData());
        QCOMPARE(xclip({u"-o"_s, u"-t"_s, u"x-kde-passwordManagerHint"_s}).output, QByteArray("secret"));
        copyMarkerAndWaitForIt("after the copy");
        QCOMPARE(f_->itemCount(), 2);
        const QList<QVariantMap> texts = f_->rows("SELECT content_text FROM clipboard_items");
        for (const QVariantMap& row : texts)
            QVERIFY(!row.value(u"content_text"_s).toString().contains(u"horse"_s));
    }

    void clearingAfterTheDelay_data() {
        QTest::addColumn<bool>("user_copies");
        QTest::newRow("the note is cleared") << false;
        QTest::newRow("a text copied meanwhile stays") << true;
    }
    void clearingAfterTheDelay() {
        QFETCH(bool, user_copies);
        QVERIFY(f_->settings.update({{u"vault_clear_clipboard_enabled"_s, true},
                                     {u"vault_clear_clipboard_seconds"_s, 15}}));
        QVERIFY(openUnlocked(u"one-time code 8812"_s));
        QElapsedTimer since;
        copyNote();
        since.start();
        QCOMPARE(clipboardText(), QByteArray("one-time code 8812"));
        if (user_copies) {
            QTest::qWait(3000);
            QCOMPARE(xclip({u"-i"_s}, "the user's own copy").exit_code, 0);
        }
        window_->close();  // the clear does not depend on the window
        QTest::qWait(int(13500 - since.elapsed()));
        QCOMPARE(clipboardText(), user_copies ? QByteArray("the user's own copy") : QByteArray("one-time code 8812"));
        QTRY_COMPARE_WITH_TIMEOUT(notes_->pending_clears(), 0, 4000);
        QTest::qWait(300);
        QCOMPARE(clipboardText(), user_copies ? QByteArray("the user's own copy") : QByteArray());
        QVERIFY(since.elapsed() >= 15000);
    }

    void notesLockAfterTwoIdleSeconds() {
        QVERIFY(f_->settings.set(u"vault_auto_lock_seconds"_s, 2));
        QElapsedTimer idle;
        idle.start();  // the countdown starts as the notes view is built
        QVERIFY(openUnlocked(u"idle"_s));
        QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<QLineEdit*>(u"quarloVaultUnlockField"_s), 4000);
        QVERIFY2(idle.elapsed() >= 2000, qPrintable(QString::number(idle.elapsed())));
        QVERIFY(!f_->vault().is_unlocked());
        QVERIFY(window_->isVisible());
    }

    void sessionLockClosesTheWindow() {
        QVERIFY(openUnlocked(u"session"_s));
        Q_EMIT session_->locked();
        QTRY_VERIFY(!window_);
        QVERIFY(!f_->vault().is_unlocked());
    }
};

}  // namespace test_vault_window_x11

QUARLO_TEST_MAIN(test_vault_window_x11::TestVaultWindowX11)
#include "test_vault_window_x11.moc"
