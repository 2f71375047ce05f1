/*
 * Checks the update dialog and the prompt that puts it up and acts on the answer. Every check
 * result is built by hand. The dialog tests look up labels and buttons by object name. The prompt
 * tests mostly replace the dialog with a lambda, which records the parent it was given and returns
 * a fixed choice without a modal loop; two tests run the real dialog and let a DialogHand press
 * the button. What the prompt does with the choice is read back from the skip callback and from
 * FakeDesktopOpener.
 */
#include "core/updates/update_checker.h"
#include "platform/fake/fake_desktop_opener.h"
#include "support/dialog_hand.h"
#include "support/test_environment.h"
#include "ui/help/update_dialog.h"
#include "ui/help/update_prompt.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_update_dialog {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The address is derived from the channel through update_destination, so the two cannot disagree.
// With the defaults the result offers 2.0.2 to a 2.0.1 install on the "exe" channel.
UpdateCheckResult newer(const QString& latest = u"2.0.2"_s, const QString& channel = u"exe"_s) {
    UpdateCheckResult result;
    result.ok = true;
    result.current_version = u"2.0.1"_s;
    result.latest_version = latest;
    result.update_available = true;
    result.channel = channel;
    result.update_url = update_destination(channel);
    return result;
}

// Gives null when no button has that object name. Callers use the result unchecked, so the name
// must match the dialog's.
QPushButton* button_named(QDialog* dialog, const QString& name) {
    return dialog->findChild<QPushButton*>(name);
}

// A missing label gives an empty string, so a comparison with the expected text fails with a
// readable message instead of dereferencing null.
QString label_text(QDialog* dialog, const QString& name) {
    const auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and data row, so the German set by
    // textsFollowTheLanguage does not carry over into the next test.
    void init() { i18n::init(paths::locale_dir(), u"en"_s); }

    void showsTheOfferAsPlainText() {
        // The version holds markup on purpose: it must reach the user as typed characters, not as
        // bold text or an image.
        UpdateDialog dialog(newer(u"<b>9</b><img src=x>"_s));
        QCOMPARE(dialog.windowTitle(), u"Update Available"_s);
        QCOMPARE(label_text(&dialog, u"quarloUpdateHeading"_s), u"Update Available"_s);
        // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the digits and
        // dots of a version in order inside right-to-left text.
        QCOMPARE(label_text(&dialog, u"quarloUpdateBody"_s),
                 u"A newer version of Quarlo Clipboard is available.\n\nCurrent Version: \u20662.0.1\u2069\n"
                 u"Latest Version: \u2066<b>9</b><img src=x>\u2069"_s);
        // text() returns the string as it was set whatever the format, so the comparison above
        // cannot tell whether the markup would be rendered. The format needs its own check.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label_text(&dialog, u"quarloUpdateDestination"_s), u"The update will open through Website."_s);
        // Nothing has been pressed yet, so this is the starting value: a dialog left without a
        // decision counts as "later".
        QCOMPARE(dialog.choice, u"later"_s);
        QVERIFY(dialog.width() >= 420 && dialog.width() <= 620);
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 3);
        for (const QPushButton* button : buttons) {
            QCOMPARE(button->height(), 34);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(button_named(&dialog, u"quarloUpdateSkip"_s)->text(), u"Skip This Version"_s);
        QCOMPARE(button_named(&dialog, u"quarloUpdateLater"_s)->text(), u"Remind Me Later"_s);
        QCOMPARE(button_named(&dialog, u"quarloUpdateNow"_s)->text(), u"Update"_s);
    }

    void aStoreInstallOpensThroughTheStore() {
        UpdateDialog dialog(newer(u"2.0.2"_s, u"store"_s));
        QCOMPARE(label_text(&dialog, u"quarloUpdateDestination"_s), u"The update will open through Microsoft Store."_s);
    }

    void textsFollowTheLanguage() {
        // Replaces the English from init, and comes before the dialog is built so that its texts
        // are made in German.
        i18n::init(paths::locale_dir(), u"de"_s);
        UpdateDialog dialog(newer());
        QCOMPARE(dialog.windowTitle(), u"Update verfügbar"_s);
        QCOMPARE(button_named(&dialog, u"quarloUpdateSkip"_s)->text(), u"Diese Version überspringen"_s);
        QVERIFY(label_text(&dialog, u"quarloUpdateBody"_s).endsWith(u"Neueste Version: \u20662.0.2\u2069"_s));
    }

    // A way is either the object name of a button or one of the words "escape" and "close"; the
    // test takes whatever is not one of those two words as an object name.
    void eachWayOutGivesItsChoice_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("choice");
        QTest::newRow("update") << u"quarloUpdateNow"_s << u"update"_s;
        QTest::newRow("skip") << u"quarloUpdateSkip"_s << u"skip"_s;
        QTest::newRow("remind me later") << u"quarloUpdateLater"_s << u"later"_s;
        QTest::newRow("escape") << u"escape"_s << u"later"_s;
        QTest::newRow("close button") << u"close"_s << u"later"_s;
    }
    void eachWayOutGivesItsChoice() {
        QFETCH(QString, way);
        QFETCH(QString, choice);
        // Set up before prompt_update, because that call returns only once the dialog has been
        // answered.
        test::DialogHand hand([way](QDialog* dialog) {
            if (way == u"escape"_s)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (way == u"close"_s)
                dialog->close();
            else
                button_named(dialog, way)->click();
        });
        QWidget panel;
        QCOMPARE(prompt_update(&panel, newer()), choice);
        // Three of the five rows expect "later", which is also the dialog's starting value, so the
        // choice alone would not show that the hand met a dialog.
        QVERIFY(hand.seen());
    }

    // Only "update" opens an address and only "skip" reports a version. The expected address is
    // the website because newer() defaults to the "exe" channel.
    void thePromptCarriesOutTheChoice_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("update") << u"update"_s << QStringList{} << QList<QUrl>{QUrl(website_url())};
        QTest::newRow("skip") << u"skip"_s << QStringList{u"2.0.2"_s} << QList<QUrl>{};
        QTest::newRow("later") << u"later"_s << QStringList{} << QList<QUrl>{};
    }
    void thePromptCarriesOutTheChoice() {
        QFETCH(QString, choice);
        QFETCH(QStringList, skipped);
        QFETCH(QList<QUrl>, opened);
        // Not handed to the prompt, yet it records what the prompt opens, so it has to exist
        // before the notice arrives.
        FakeDesktopOpener desktop;
        QStringList skips;
        QWidget panel;
        QList<QWidget*> parents;
        UpdatePrompt prompt(&panel, [&](const QString& version) { skips.append(version); },
                            [&](QWidget* parent, const UpdateCheckResult&) {
                                parents.append(parent);
                                return choice;
                            });
        prompt.on_update_available(newer(), true);
        QCOMPARE(skips, skipped);
        QCOMPARE(desktop.opened, opened);
        QCOMPARE(parents, QList<QWidget*>{&panel});
    }

    // The parent is picked anew at each notice: the settings window is known from the start but is
    // used only while it is visible, so the three notices give panel, settings, panel.
    void theDialogGoesOverAShownSettingsWindow() {
        QWidget panel;
        QWidget settings;
        QList<QWidget*> parents;
        UpdatePrompt prompt(&panel, [](const QString&) {}, [&](QWidget* parent, const UpdateCheckResult&) {
            parents.append(parent);
            return u"later"_s;
        });
        prompt.set_settings_window(&settings);
        prompt.on_update_available(newer(), false);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        prompt.on_update_available(newer(), false);
        settings.hide();
        prompt.on_update_available(newer(), false);
        QCOMPARE(parents, (QList<QWidget*>{&panel, &settings, &panel}));
    }

    void aSecondNoticeWhileOpenIsDropped() {
        FakeDesktopOpener desktop;
        QWidget panel;
        int dialogs = 0;
        // The lambda is written before the prompt exists and reaches it through this pointer,
        // which must be set before the first notice.
        UpdatePrompt* self = nullptr;
        UpdatePrompt prompt(&panel, [](const QString&) {}, [&](QWidget*, const UpdateCheckResult&) {
            ++dialogs;
            // The second notice arrives while this dialog is open.
            self->on_update_available(newer(u"2.0.3"_s), false);
            return u"update"_s;
        });
        self = &prompt;
        prompt.on_update_available(newer(), false);
        // The inner notice returned without calling the lambda; otherwise the count would be
        // higher.
        QCOMPARE(dialogs, 1);
        QCOMPARE(desktop.opened.size(), 1);
        // The prompt is free again after the dialog ends, so the next notice is taken and the
        // count goes from 1 to 2.
        QVERIFY(!prompt.is_open());
        prompt.on_update_available(newer(), false);
        QCOMPARE(dialogs, 2);
    }

    void theRealDialogOverAHiddenPanel() {
        FakeDesktopOpener desktop;
        QStringList skips;
        QWidget panel;
        // Without a third argument the prompt uses the real dialog, here over a panel that is
        // never shown.
        UpdatePrompt prompt(&panel, [&](const QString& version) { skips.append(version); });
        test::DialogHand hand([](QDialog* dialog) { button_named(dialog, u"quarloUpdateSkip"_s)->click(); });
        prompt.on_update_available(newer(u"2.1.0"_s), false);
        QVERIFY(hand.seen());
        QCOMPARE(skips, QStringList{u"2.1.0"_s});
        QVERIFY(desktop.opened.isEmpty());
    }

    void afterCloseNoticesAreDropped() {
        QWidget panel;
        int dialogs = 0;
        UpdatePrompt prompt(&panel, [](const QString&) {}, [&](QWidget*, const UpdateCheckResult&) {
            ++dialogs;
            return u"later"_s;
        });
        prompt.close();
        prompt.on_update_available(newer(), false);
        QCOMPARE(dialogs, 0);
    }
};

}  // namespace test_update_dialog

QUARLO_TEST_MAIN(test_update_dialog::TestUpdateDialog)
#include "test_update_dialog.moc"
