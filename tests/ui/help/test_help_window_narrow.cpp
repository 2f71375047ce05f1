// On a small screen the help window fits it and takes the narrow table of contents.

#include "platform/fake/fake_clipboard.h"
#include "support/offscreen_screens.h"
#include "ui/help/help_topic_card.h"
#include "ui/help/help_window.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_help_window_narrow {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

class TestHelpWindowNarrow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitsA700By500Screen_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
    }
    void fitsA700By500Screen() {
        // The language is loaded before the window is built, and German gives the column other
        // titles to wrap.
        QFETCH(QString, language);
        i18n::init(paths::locale_dir(), language);
        FakeClipboard clipboard;
        HelpWindow help(clipboard);
        QCOMPARE(help.size(), QSize(668, 460));
        QCOMPARE(help.minimumSize(), QSize(520, 460));
        // The narrow column; on the larger screen of test_help_window.cpp it is 210 wide.
        QCOMPARE(help.navigation()->width(), 168);
        // Titles wrap onto two lines of the column's room, whole words kept, never cut at the edge.
        for (const HelpTopicCard* card : help.topic_cards()) {
            const QPushButton* button = help.contents_button(card->topic().name);
            // Turns the doubled && back into the single & that is drawn, so the widths measured
            // below are those on screen. text() returns a copy, so the button keeps its own.
            const QStringList lines = button->text().replace(u"&&"_s, u"&"_s).split(u'\n');
            QVERIFY2(lines.size() <= 2, qPrintable(lines.join(u'|')));
            for (const QString& line : lines)
                QVERIFY2(button->fontMetrics().horizontalAdvance(line) <= 104, qPrintable(line));
            // A title too long for two lines ends in an ellipsis. Otherwise, joining the lines
            // with a space must give back the exact title, so a break may only stand where a space
            // was.
            if (!lines.last().endsWith(QChar(0x2026)))
                QCOMPARE(lines.join(u' '), card->topic().title);
            QCOMPARE(button->toolTip(), card->topic().title);
        }
        // This title has to fit in full: an ellipsis, which the loop accepts, would fail here.
        if (language == u"en") {
            const QString basics = help.contents_button(u"basics"_s)->text().replace(u"&&"_s, u"&"_s);
            QCOMPARE(basics.split(u'\n').join(u' '), u"Getting Started & Privacy"_s);
        }
    }
};

int suite_main(int argc, char** argv) {
    // Set before QApplication starts, so this screen size needs a test program of its own.
    quarlo::test::OffscreenScreens screens({QRect(0, 0, 700, 500)});
    QApplication app(argc, argv);
    TestHelpWindowNarrow suite;
    return QTest::qExec(&suite, argc, argv);
}

}  // namespace test_help_window_narrow

QUARLO_TEST_RUN(test_help_window_narrow::suite_main)

#include "test_help_window_narrow.moc"
