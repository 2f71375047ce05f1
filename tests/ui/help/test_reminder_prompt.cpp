// When a due donation reminder is shown and when it is marked: the gate holds it back while
// a dialog or the panel is on screen, calls queued before the mark show nothing, a card put
// off for the panel or ended by the quit stays pending, and shutdown rejects an open card.

#include "core/support/reminder_coordinator.h"
#include "support/test_environment.h"
#include "ui/help/donate_prompt.h"
#include "ui/help/reminder_dialog.h"
#include "ui/help/reminder_prompt.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include "support/test_suite.h"

namespace test_reminder_prompt {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the capture thread does with each stored copy: count it, and queue the reminder to
// the interface thread when one is due.
class CopyCounter : public QObject {
    Q_OBJECT

public:
    explicit CopyCounter(ReminderCoordinator& coordinator) : coordinator_(coordinator) {}
    void copies(int count) {
        for (int copy = 0; copy < count; ++copy) {
            if (coordinator_.record_external_copy() == u"donate"_s)
                Q_EMIT donate_reminder();
        }
    }

Q_SIGNALS:
    void donate_reminder();

private:
    ReminderCoordinator& coordinator_;
};

// Whether a card is on screen. Behind another program it is not modal.
bool card_open() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return qobject_cast<const ReminderDialog*>(window) && window->isVisible();
    });
}

}  // namespace

class TestReminderPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        i18n::init(paths::locale_dir(), u"en"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        clock_ = std::make_unique<ManualClock>(QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
        coordinator_ = std::make_unique<ReminderCoordinator>(*settings_, *clock_, false);
        for (int copy = 0; copy < 20; ++copy)
            coordinator_->record_external_copy();
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"donate"_s);
        panel_ = std::make_unique<QWidget>();
    }
    void cleanup() {
        panel_.reset();
        coordinator_.reset();
        settings_.reset();
        env_.reset();
    }

    void shownReminderIsMarked() {
        int shown = 0;
        QWidget* over = nullptr;
        ReminderPrompt prompt(panel_.get(), *coordinator_, [] { return false; }, [&](QWidget* parent) {
            over = parent;
            ++shown;
            return false;
        });
        prompt.show_donate_reminder();
        QCOMPARE(shown, 1);
        QCOMPARE(over, panel_.get());
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), QString());
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 1);
    }

    // Another dialog on screen (the settings window, say): nothing is shown and the slot
    // stays pending for the next copy.
    void visibleDialogHoldsTheReminderBack() {
        QDialog settings_window;
        settings_window.show();
        int shown = 0;
        ReminderPrompt prompt(panel_.get(), *coordinator_, [] { return false; }, [&](QWidget*) {
            ++shown;
            return false;
        });
        QVERIFY(prompt.reminder_display_blocked());
        prompt.show_donate_reminder();
        QCOMPARE(shown, 0);
        settings_window.hide();
        QCOMPARE(coordinator_->record_external_copy(), std::optional<QString>(u"donate"_s));
        QVERIFY(!prompt.reminder_display_blocked());
    }

    // Copies go on while the card is up, each queuing the reminder again; they run after
    // "Maybe later" marked it. None of them shows it again, also when the count has passed
    // the next slot meanwhile: that one waits for the cool-down.
    void callsQueuedBeforeTheMarkShowNothing() {
        CopyCounter counter(*coordinator_);
        int shown = 0;
        ReminderPrompt prompt(panel_.get(), *coordinator_, [] { return false; }, [&](QWidget*) {
            if (++shown == 1)
                counter.copies(50);
            return false;
        });
        connect(&counter, &CopyCounter::donate_reminder, &prompt, &ReminderPrompt::show_donate_reminder,
                Qt::QueuedConnection);
        counter.copies(1);
        QTRY_COMPARE(shown, 1);
        const QString marked_at = settings_->get(keys::REMINDER_LAST_PROMPT_AT).toString();
        QVERIFY(!marked_at.isEmpty());
        counter.copies(240);
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_COPY_COUNT).toInt(), 311);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(shown, 1);
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 2);
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"donate"_s);
        QCOMPARE(settings_->get(keys::REMINDER_LAST_PROMPT_AT).toString(), marked_at);

        clock_->advance_secs(24 * 3600);
        counter.copies(1);
        QTRY_COMPARE(shown, 2);
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 3);
    }

    // The panel up: the reminder waits. The panel called up over an open card: the card
    // goes unmarked and the panel is free; a copy after the panel went shows it again.
    void panelPutsTheReminderOff() {
        ReminderPrompt prompt(panel_.get(), *coordinator_, [] { return false; });
        panel_->show();
        QVERIFY(prompt.reminder_display_blocked());
        prompt.show_donate_reminder();
        QVERIFY(!card_open());
        panel_->hide();

        QTimer::singleShot(0, this, [&] {
            // A failed check returns at once: the card ends all the same, or its exec() would wait.
            const auto end = qScopeGuard([] { ReminderPrompt::reject_open_reminders(); });
            QTRY_VERIFY(card_open());
            panel_->show();
            QTRY_VERIFY(!card_open());
        });
        prompt.show_donate_reminder();
        QVERIFY(!prompt.is_open());
        QVERIFY(!card_open());
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"donate"_s);
        QCOMPARE(settings_->get(keys::REMINDER_CYCLE_SLOT_INDEX).toInt(), 0);

        panel_->hide();
        QCOMPARE(coordinator_->record_external_copy(), std::optional<QString>(u"donate"_s));
        QTimer::singleShot(0, this, [&] {
            // Ends the card on every path, a failed check included.
            const auto end = qScopeGuard([] { ReminderPrompt::reject_open_reminders(); });
            QTRY_VERIFY(card_open());
        });
        prompt.show_donate_reminder();
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), QString());
    }

    // Exit or SIGTERM end the card's own event loop before shutdown begins: not marked.
    void cardEndedByTheQuitStaysPending() {
        bool quitting = false;
        ReminderPrompt prompt(panel_.get(), *coordinator_, [&] { return quitting; }, [&](QWidget*) {
            quitting = true;
            return false;
        });
        prompt.show_donate_reminder();
        QCOMPARE(settings_->get(keys::REMINDER_PENDING_SLOT).toString(), u"donate"_s);
    }

    void shutdownRejectsAnOpenCard() {
        int result = -1;
        bool primary = true;
        QTimer::singleShot(0, this, [&] {
            // Ends the card on every path, a failed check included.
            const auto end = qScopeGuard([] { ReminderPrompt::reject_open_reminders(); });
            QTRY_VERIFY(card_open());
        });
        std::unique_ptr<ReminderDialog> card(create_donate_reminder(nullptr));
        result = card->exec_centered();
        primary = card->primary_clicked;
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!primary);
    }

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<ReminderCoordinator> coordinator_;
    std::unique_ptr<QWidget> panel_;
};

}  // namespace test_reminder_prompt

QUARLO_TEST_MAIN(test_reminder_prompt::TestReminderPrompt)
#include "test_reminder_prompt.moc"
