// The help window: its topics folding in and out, the search, the links to settings pages,
// the contact rows and the gliding wheel scroll.

#include "core/capture/self_copy_guard.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_desktop_opener.h"
#include "support/offscreen_screens.h"
#include "support/test_environment.h"
#include "ui/help/clickable_label.h"
#include "ui/help/help_scroll_area.h"
#include "ui/help/help_topic_card.h"
#include "ui/help/help_window.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include "support/test_suite.h"

namespace test_help_window {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// isHidden() asks whether the card itself was hidden, so this also works in tests that never show
// the window, where isVisible() would be false for each card.
QStringList visible_topics(const HelpWindow& window) {
    QStringList names;
    for (const HelpTopicCard* card : window.topic_cards()) {
        if (!card->isHidden())
            names << card->topic().name;
    }
    return names;
}

// Looks at hidden cards too, which lets the search test see that a filtered-out topic keeps its
// state.
QStringList expanded_topics(const HelpWindow& window) {
    QStringList names;
    for (const HelpTopicCard* card : window.topic_cards()) {
        if (card->expanded())
            names << card->topic().name;
    }
    return names;
}

// Sends one wheel event to the middle of the widget. The angle is in eighths of a degree, so 120
// is one notch of a common wheel, and negative values scroll down. sendEvent delivers it before
// returning, so an immediate scroll can be checked on the next line.
void turn_wheel(QWidget* target, QPoint pixels, QPoint angle) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

// Each test builds its own window through window(), while the fake clipboard and the list of
// opened pages belong to the suite and outlive those windows.
class TestHelpWindow : public QObject {
    Q_OBJECT

private:
    test::TestEnvironment env_;
    // Shared by the tests and not reset between them, so its write count is compared with a value
    // read just before the action.
    FakeClipboard clipboard_;
    QStringList opened_pages_;

    // With false the callback stays empty, which is how a HelpWindow is told that there are no
    // settings to open.
    std::unique_ptr<HelpWindow> window(bool with_settings = true) {
        HelpWindow::OpenSettings open;
        if (with_settings)
            open = [this](const QString& page) { opened_pages_ << page; };
        return std::make_unique<HelpWindow>(clipboard_, open);
    }

private Q_SLOTS:
    // Runs before each test and each data row. It brings back English after contactCaptions has
    // loaded another language, and empties the page list, which the settings test compares as a
    // whole.
    void init() {
        i18n::init(paths::locale_dir(), u"en"_s);
        opened_pages_.clear();
    }

    void startsCollapsedWithEveryPart() {
        auto help = window();
        QCOMPARE(help->windowTitle(), u"Help & Support"_s);
        QCOMPARE(help->property("geometryKey").toString(), u"HelpWindow"_s);
        QCOMPARE(help->topic_cards().size(), 7);
        QCOMPARE(expanded_topics(*help), QStringList{});
        // A 1024 x 600 screen: the width fits, the height gives up 48 px to the panel.
        QCOMPARE(help->size(), QSize(900, 552));
        QCOMPARE(help->navigation()->width(), 210);
        for (const HelpTopicCard* card : help->topic_cards()) {
            // The button's own text may be wrapped or shortened to fit the column, so the full
            // title is looked for in its tooltip.
            const QPushButton* contents = help->contents_button(card->topic().name);
            QVERIFY(contents);
            QCOMPARE(contents->toolTip(), card->topic().title);
            QCOMPARE(card->toggle_button()->accessibleName(), card->topic().title);
            // Plain text keeps Qt from reading anything in a help text as markup.
            QCOMPARE(card->body_label()->textFormat(), Qt::PlainText);
        }
        // Qt takes a single & in a button text as the mark of a shortcut key, so the title's one &
        // has to be doubled to be shown.
        QCOMPARE(help->topic_card(u"data"_s)->toggle_button()->text(), u"Backup, Export && Reset"_s);
        QCOMPARE(help->contact_label(u"email"_s)->text(), QString::fromLatin1(CONTACT_EMAIL));
        // The label leaves out the first eight characters of the address, whereas a click opens it
        // in full, as websiteAndXGoToTheDesktop checks.
        QCOMPARE(help->contact_label(u"website"_s)->text(), QString::fromLatin1(PRODUCT_PAGE_URL).mid(8));
        QCOMPARE(help->contact_label(u"x"_s)->text(), QString::fromLatin1(SOCIAL_X_HANDLE));
        QStringList texts;
        // The headings are looked up by their text among all labels of the window, so their place
        // in the layout may change freely.
        for (const QLabel* label : help->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(u"Quarlo Clipboard Help"_s));
        QVERIFY(texts.contains(i18n::get(u"help.subtitle"_s, {{u"product"_s, u"Quarlo Clipboard Manager"_s}})));
        QVERIFY(texts.contains(u"Get in Touch"_s));
        QVERIFY(texts.contains(u"Free Forever"_s));
    }

    void toggleFoldsATopic() {
        auto help = window();
        HelpTopicCard* card = help->topic_card(u"media"_s);
        card->toggle_button()->click();
        QVERIFY(card->expanded());
        // The button's checked state has to follow the card's.
        QVERIFY(card->toggle_button()->isChecked());
        card->toggle_button()->click();
        QVERIFY(!card->expanded());
    }

    void searchExpandsWhatItShowsAndClearingKeepsIt() {
        auto help = window();
        // Opened by hand and not matched by the search below, so it shows that filtering neither
        // folds a topic nor forgets its state.
        help->topic_card(u"media"_s)->set_expanded(true);
        help->scroll_area()->verticalScrollBar()->setValue(200);
        // No title holds this query, so the bodies decide. The two topics found are unfolded by
        // the search itself, which makes the matching text readable at once.
        help->search_box()->setText(u"ctrl+z"_s);
        QCOMPARE(visible_topics(*help), (QStringList{u"find_use"_s, u"tray_support"_s}));
        // Results are read from the top, wherever the view stood before the search.
        QCOMPARE(help->scroll_area()->verticalScrollBar()->value(), 0);
        // Hidden topics keep their state.
        QCOMPARE(expanded_topics(*help), (QStringList{u"find_use"_s, u"media"_s, u"tray_support"_s}));
        // No match hides each card but folds none, so clearing the box afterwards brings back the
        // same three expanded topics.
        help->search_box()->setText(u"zzqx"_s);
        QCOMPARE(visible_topics(*help), QStringList{});
        help->search_box()->clear();
        QCOMPARE(visible_topics(*help).size(), 7);
        QCOMPARE(expanded_topics(*help), (QStringList{u"find_use"_s, u"media"_s, u"tray_support"_s}));
    }

    void settingsButtonHidesHelpAndOpensItsPage_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("page");
        QTest::newRow("basics") << u"basics"_s << u"window"_s;
        QTest::newRow("find_use") << u"find_use"_s << u"history"_s;
        QTest::newRow("media") << u"media"_s << u"file_clipboard"_s;
        // An empty page stands for a topic that gets no settings button at all.
        QTest::newRow("favorites has none") << u"favorites"_s << QString();
        QTest::newRow("security") << u"security"_s << u"privacy"_s;
        QTest::newRow("data") << u"data"_s << u"backup"_s;
        QTest::newRow("tray_support") << u"tray_support"_s << u"stack"_s;
    }

    void settingsButtonHidesHelpAndOpensItsPage() {
        QFETCH(QString, topic);
        QFETCH(QString, page);
        auto help = window();
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.get()));
        HelpTopicCard* card = help->topic_card(topic);
        if (page.isEmpty()) {
            // The button is null here, so the test has to end before the click below.
            QVERIFY(!card->settings_button());
            return;
        }
        card->set_expanded(true);
        QCOMPARE(card->settings_button()->text(), i18n::get(u"help.open_settings"_s));
        card->settings_button()->click();
        QVERIFY(help->isHidden());
        // Comparing the whole list also proves that one click calls the callback exactly once.
        QCOMPARE(opened_pages_, QStringList{page});
    }

    void withoutACallbackNoTopicLinksToSettings() {
        auto help = window(false);
        for (const HelpTopicCard* card : help->topic_cards())
            QVERIFY(!card->settings_button());
    }

    void contentsButtonExpandsAndScrollsToItsTopic() {
        // The window is shown in this test because the positions checked below need a real layout.
        auto help = window();
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.get()));
        HelpTopicCard* card = help->topic_card(u"find_use"_s);
        help->contents_button(u"find_use"_s)->click();
        QVERIFY(card->expanded());
        QWidget* viewport = help->scroll_area()->viewport();
        // The scroll may come only after the click has returned, once the unfolded card has its
        // new height, so the event loop has to run until the bar moves.
        QTRY_VERIFY(help->scroll_area()->verticalScrollBar()->value() > 0);
        // Taller than the view: its title stands 12 px below the view's top edge.
        QVERIFY(card->height() > viewport->height());
        QCOMPARE(card->mapTo(viewport, QPoint()).y(), 12);
        // A short card is scrolled fully into view.
        card->set_expanded(false);
        help->contents_button(u"favorites"_s)->click();
        HelpTopicCard* favorites = help->topic_card(u"favorites"_s);
        QTRY_VERIFY(favorites->expanded());
        // The card counts as expanded before the view has necessarily moved, so the scroll gets a
        // moment to finish.
        QTest::qWait(50);
        // The card's rectangle in viewport coordinates; contains() then demands that both its top
        // and its bottom edge are in view.
        const QRect shown(favorites->mapTo(viewport, QPoint()), favorites->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(u"%1 %2"_s.arg(shown.top()).arg(shown.bottom())));
    }

    void emailIsCopiedAsNewContent() {
        auto help = window();
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.get()));
        ClickableLabel* email = help->contact_label(u"email"_s);
        QCOMPARE(email->toolTip(), u"Click to copy"_s);
        // Only the difference counts, since other tests may have written to the same clipboard.
        const int writes = clipboard_.writes();
        QTest::mouseClick(email, Qt::LeftButton);
        QCOMPARE(clipboard_.writes(), writes + 1);
        const QByteArray address = QByteArray(CONTACT_EMAIL);
        QCOMPARE(clipboard_.content().value(u"text/plain"_s), address);
        // Not a guarded write: capture takes it like a copy the user made.
        QVERIFY(!self_copy_guard().should_suppress_clipboard(clipboard_.sequence_number(),
                                                              SelfCopyGuard::payload_identity(address), address));
        QCOMPARE(email->toolTip(), i18n::get(u"notifications.copied"_s));
        // Still "copied" 300 ms before the time is up; the next check then allows up to 1000 ms
        // for the tooltip to change back, which leaves room for a slow machine.
        QTest::qWait(HelpWindow::COPIED_TOOLTIP_MS - 300);
        QCOMPARE(email->toolTip(), i18n::get(u"notifications.copied"_s));
        QTRY_COMPARE_WITH_TIMEOUT(email->toolTip(), u"Click to copy"_s, 1000);
        // A right press copies nothing.
        QTest::mouseClick(email, Qt::RightButton);
        QCOMPARE(clipboard_.writes(), writes + 1);
    }

    // Each contact row's caption names its row, whatever the update dialog's sentence needs of
    // the word, and keeps its text through the window's last pass over the literal table.
    void contactCaptions_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("en") << u"en"_s << QStringList{u"Email"_s, u"Website"_s, u"X"_s};
        QTest::newRow("de") << u"de"_s << QStringList{u"E-Mail"_s, u"Webseite"_s, u"X"_s};
        QTest::newRow("fr") << u"fr"_s << QStringList{u"E-mail"_s, u"Site web"_s, u"X"_s};
        QTest::newRow("es") << u"es"_s << QStringList{u"Correo"_s, u"Sitio web"_s, u"X"_s};
        QTest::newRow("pl") << u"pl"_s << QStringList{u"E-mail"_s, u"Strona internetowa"_s, u"X"_s};
    }
    void contactCaptions() {
        QFETCH(QString, language);
        QFETCH(QStringList, captions);
        // Replaces the English loaded by init() and has to come before the window is built, since
        // the window takes its texts from the current language.
        i18n::init(paths::locale_dir(), language);
        auto help = window();
        QStringList shown;
        for (const QString& row : {u"email"_s, u"website"_s, u"x"_s}) {
            ClickableLabel* value = help->contact_label(row);
            // The captions are reached from the value label: its parent's layout holds the rows,
            // and a row is a nested layout with the caption at 0 and the value at 1.
            QLayout* card = value->parentWidget()->layout();
            for (int i = 0; i < card->count(); ++i) {
                // Null for an item that is a widget or a spacer, hence the test before its count
                // is read. A row that is not found leaves `shown` short, and the comparison fails.
                QLayout* line = card->itemAt(i)->layout();
                if (line && line->count() == 2 && line->itemAt(1)->widget() == value)
                    shown << qobject_cast<QLabel*>(line->itemAt(0)->widget())->text();
            }
        }
        QCOMPARE(shown, captions);
    }

    void websiteAndXGoToTheDesktop() {
        // Handed to nobody: while it exists it collects the addresses that would go to the
        // desktop, so it has to be there before the clicks.
        FakeDesktopOpener desktop;
        auto help = window();
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.get()));
        QCOMPARE(help->contact_label(u"website"_s)->toolTip(), u"Click to open in browser"_s);
        QTest::mouseClick(help->contact_label(u"website"_s), Qt::LeftButton);
        QTest::mouseClick(help->contact_label(u"x"_s), Qt::LeftButton);
        QCOMPARE(desktop.opened, (QList<QUrl>{QUrl(QString::fromLatin1(PRODUCT_PAGE_URL)),
                                              QUrl(QString::fromLatin1(SOCIAL_X_URL))}));
    }

    void wheelNotchesAddUpAndPixelsScrollAtOnce() {
        auto help = window();
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help.get()));
        // Unfolding each topic makes the range long enough that the positions checked below, up to
        // 515, are not cut off by its end.
        for (HelpTopicCard* card : help->topic_cards())
            card->set_expanded(true);
        QScrollBar* bar = help->scroll_area()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000);
        QCOMPARE(bar->singleStep(), HelpScrollArea::SINGLE_STEP);
        QCOMPARE(bar->pageStep(), HelpScrollArea::PAGE_STEP);
        QWidget* viewport = help->scroll_area()->viewport();
        bar->setValue(100);
        // A notch is worth 130 px, so three lead from 100 to 490. They come 20 ms apart, while the
        // first glide is still running, and each must add to the goal; starting again from the
        // current position would end short of 490.
        for (int notch = 0; notch < 3; ++notch) {
            turn_wheel(viewport, {}, {0, -120});
            QTest::qWait(20);
        }
        // Not there yet, so the view glides instead of jumping.
        QVERIFY(bar->value() < 490);
        QTRY_COMPARE(bar->value(), 490);
        // The last frames of the glide change nothing visible but are still its own.
        QTest::qWait(HelpScrollArea::GLIDE_MS);
        // The event carries both kinds of distance and the pixels win: 490 + 25 = 515 at once. The
        // later check shows that the notch's 130 px are not added afterwards.
        turn_wheel(viewport, {0, -25}, {0, -120});
        QCOMPARE(bar->value(), 515);
        QTest::qWait(HelpScrollArea::GLIDE_MS + 50);
        QCOMPARE(bar->value(), 515);
        // Upward notches, and the end of the range holds a glide.
        turn_wheel(viewport, {}, {0, 120});
        // One notch back from 515: 515 - 130 = 385.
        QTRY_COMPARE(bar->value(), 385);
        // Lets the glide run out, or its last frames could overwrite the position set next.
        QTest::qWait(HelpScrollArea::GLIDE_MS);
        bar->setValue(bar->maximum() - 50);
        // Asks for 130 px with only 50 left, so the glide has to stop at the maximum.
        turn_wheel(viewport, {}, {0, -120});
        QTRY_COMPARE(bar->value(), bar->maximum());
    }
};

// The screen has to be set up before QApplication, which reads the screens as it starts. The
// window sizes expected in startsCollapsedWithEveryPart depend on this 1024 x 600 screen.
int suite_main(int argc, char** argv) {
    quarlo::test::OffscreenScreens screens({QRect(0, 0, 1024, 600)});
    QApplication app(argc, argv);
    TestHelpWindow suite;
    return QTest::qExec(&suite, argc, argv);
}

}  // namespace test_help_window

QUARLO_TEST_RUN(test_help_window::suite_main)
#include "test_help_window.moc"
