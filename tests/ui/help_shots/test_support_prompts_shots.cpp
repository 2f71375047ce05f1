// The donation reminder card, the donation window and the Reset Everything question on a
// real X display in English, German and right-to-left Arabic: nothing may be cut off. With
// QUARLO_SHOT_DIR set, each is saved there as a PNG (scripts/support-shots).

#include "support/dialog_clipping.h"
#include "support/shot_languages.h"
#include "ui/help/donate_prompt.h"
#include "ui/help/donate_window.h"
#include "ui/help/reminder_dialog.h"
#include "ui/settings/reset_everything_dialog.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>
#include "support/test_suite.h"

namespace test_support_prompts_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Looks at a shown dialog: the clipped parts, and a PNG when a folder is named.
QStringList look_at(QDialog* dialog, const QString& name) {
    QTest::qWait(400);  // the window manager's frame and the first paint
    const QStringList faults = test::clipped_parts(dialog);
    if (const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR"); !dir.isEmpty()) {
        const QRect area = dialog->frameGeometry();
        const QPixmap shot = dialog->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (!shot.save(QDir(dir).filePath(name + u".png"_s)))
            return faults + QStringList{u"cannot save "_s + name};
    }
    return faults;
}

}  // namespace

class TestSupportPromptsShots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void reminderCard_data() { test::add_language_rows(); }
    void reminderCard() {
        QFETCH(QString, language);
        test::use_language(language);
        std::unique_ptr<ReminderDialog> card(create_donate_reminder(nullptr));
        QStringList faults;
        QTimer::singleShot(0, this, [&] {
            // A failed check returns at once: the card closes all the same, or exec would wait.
            const auto close = qScopeGuard([&] { card->reject(); });
            QVERIFY(QTest::qWaitForWindowExposed(card.get()));
            faults = look_at(card.get(), u"reminder-"_s + language);
            QVERIFY(card->width() >= 500 && card->width() <= 680);
        });
        QCOMPARE(card->exec_centered(), int(QDialog::Rejected));
        QVERIFY(!card->primary_clicked);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    void donateWindow_data() { test::add_language_rows(); }
    void donateWindow() {
        QFETCH(QString, language);
        test::use_language(language);
        DonateWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList faults = look_at(&window, u"donate-window-"_s + language);
        QVERIFY(window.width() >= 720 && window.width() <= 820);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    void resetEverythingQuestion_data() { test::add_language_rows(); }
    void resetEverythingQuestion() {
        QFETCH(QString, language);
        test::use_language(language);
        ResetEverythingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList faults = look_at(&dialog, u"reset-everything-"_s + language);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }
};

}  // namespace test_support_prompts_shots

QUARLO_TEST_MAIN(test_support_prompts_shots::TestSupportPromptsShots)
#include "test_support_prompts_shots.moc"
