// Right-to-left layout: text that reads left to right by nature keeps its order inside
// Arabic text as an isolated run, a path in a wrapped label moves to the next line whole, and
// labels start where the layout reads from.

#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>
#include <QtTest>

#include "ui/kit/direction_alignment.h"
#include "utils/bidi_text.h"
#include "support/test_suite.h"

namespace test_kit_direction {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// "Saved in ... successfully": the run stands inside an Arabic sentence.
const QString ARABIC_BEFORE = u"حُفظ في "_s;
// Right-to-left letters stand on both sides of the tested text, so neutral characters at its ends,
// such as a closing bracket, take the Arabic direction unless the text is isolated.
const QString ARABIC_AFTER = u" بنجاح"_s;

// Whether the characters of text[from, from + length) stand left to right on screen, in
// their logical order, when `text` is laid out as one right-to-left line.
bool reads_left_to_right(const QString& text, qsizetype from, qsizetype length) {
    // Asks the layout where each character's glyph was drawn and fails as soon as one stands left
    // of the one before it. In the plain "1920 x 1080" the x is drawn left of 1920, so its
    // position is smaller and the answer is false.
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is created, so it must be wide enough for the whole text; characters wrapped
    // off it would have no position.
    line.setLineWidth(4000);
    layout.endLayout();
    qreal previous = -1;
    for (qsizetype i = from; i < from + length; ++i) {
        if (text.at(i).isSpace())
            continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
        // A character without a glyph position cannot be placed in the order, so it counts as a
        // failure and is not skipped.
        if (runs.isEmpty() || runs.first().positions().isEmpty())
            return false;
        const qreal x = runs.first().positions().first().x();
        if (x < previous)
            return false;
        previous = x;
    }
    return true;
}

// The lines a word-wrapped label `width` pixels wide lays `text` out in.
QStringList wrapped_lines(const QString& text, int width, Qt::LayoutDirection direction) {
    // The lines come from a QTextLayout in the label's default font, with wrapping and direction
    // set on its option; the label is never shown.
    QLabel label;
    label.setLayoutDirection(direction);
    label.setWordWrap(true);
    QTextLayout layout(text, label.font());
    QTextOption option;
    // WordWrap never breaks inside a word: a word wider than the line sticks out of it. That lets
    // an unbreakable path stay whole even at the narrowest widths tried.
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine() returns an invalid line once the text is used up. The width must be set before
    // the line's text is read, because it decides how many characters the line takes.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The middle of the columns the label paints its text in, as a share of its width.
double ink_centre(QLabel* label) {
    const QImage image = label->grab().toImage();
    // The corner pixel stands for the background, so the text must not reach the top left corner.
    const QRgb background = image.pixel(0, 0);
    // The starting values are an empty range: the first inked column replaces both, and `last`
    // stays -1 when nothing is drawn.
    int first = image.width();
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = x;
                break;
            }
        }
    }
    // Ink in columns 340 to 398 of a 400 pixel image gives 369 / 400, about 0.92. A label without
    // ink gives -1, which fails both the left and the right check of the caller.
    return last < 0 ? -1 : (first + last) / 2.0 / image.width();
}

}  // namespace

class TestKitDirection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row needs characters that an Arabic sentence would reorder, such as digits, brackets,
    // slashes or blanks; the test refuses a row that reads correctly without isolation.
    void isolatedRunKeepsItsOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("source with a path and a version") << u"/usr/bin/python3 (3.11.7)"_s;
        QTest::newRow("path") << u"/home/ana/Documents/report (1).pdf"_s;
        QTest::newRow("resize example") << u"1920 x 1080"_s;
        QTest::newRow("size") << u"1.5 MB"_s;
        QTest::newRow("time") << u"2026-12-17 06:51"_s;
    }
    void isolatedRunKeepsItsOrder() {
        QFETCH(QString, text);
        const QString plain = ARABIC_BEFORE + text + ARABIC_AFTER;
        QVERIFY2(!reads_left_to_right(plain, ARABIC_BEFORE.size(), text.size()),
                 "the row shows no reordering to guard against");
        const QString isolated = ARABIC_BEFORE + ltr_run(text) + ARABIC_AFTER;
        // The run opens with one invisible isolate mark, so the text itself starts one character
        // later than in the plain sentence.
        QVERIFY(reads_left_to_right(isolated, ARABIC_BEFORE.size() + 1, text.size()));
        // Exactly two marks are added, one at each end: the 6 characters of "1.5 MB" become 8.
        QCOMPARE(isolated.size(), plain.size() + 2);
    }

    void isolatedRunIsMadeOnce() {
        // Empty text stays empty instead of becoming a pair of marks around nothing.
        QCOMPARE(ltr_run(QString()), QString());
        const QString once = ltr_run(u"v2.0.1"_s);
        QCOMPARE(once, u"\u2066v2.0.1\u2069"_s);
        // Text that is already a run comes back unchanged, so passing it through twice does not
        // nest the marks.
        QCOMPARE(ltr_run(once), once);
    }

    void searchKeywordsBecomeRunsOnce() {
        const QString hint = u"ابحث (app:، type:، today)"_s;
        const QString runs = ltr_keywords(hint);
        // The marks enclose the keyword with its colon, while the Arabic comma after it stays
        // outside; "today" has no colon and is left alone.
        QCOMPARE(runs, u"ابحث (\u2066app:\u2069، \u2066type:\u2069، today)"_s);
        QCOMPARE(ltr_keywords(runs), runs);
        QCOMPARE(ltr_keywords(u"no keywords here"_s), u"no keywords here"_s);
    }

    // A sentence wrapped at every width from narrow to wide: each line holds the whole path
    // or none of it, and it reads the same on the line that holds it.
    void pathStaysWholeInWrappedText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        const QString english = u"Other users of this computer can create and delete files in "_s;
        const QString arabic = u"يمكن للمستخدمين الآخرين على هذا الكمبيوتر إنشاء الملفات وحذفها في "_s;
        QTest::newRow("english, shared folder") << english << u"/srv/shared"_s << u". A folder"_s << Qt::LeftToRight;
        QTest::newRow("english, blanks and hyphens")
            << english << u"/home/ana/My Files/team-notes"_s << u". A folder"_s << Qt::LeftToRight;
        QTest::newRow("arabic, shared folder") << arabic << u"/srv/shared"_s << u". مجلد"_s << Qt::RightToLeft;
        QTest::newRow("arabic, blanks and hyphens")
            << arabic << u"/home/ana/My Files/team-notes"_s << u". مجلد"_s << Qt::RightToLeft;
    }
    void pathStaysWholeInWrappedText() {
        QFETCH(QString, before);
        QFETCH(QString, path);
        QFETCH(QString, after);
        QFETCH(Qt::LayoutDirection, direction);
        const QString run = path_run(path);
        // Without its word joiners (U+2060), and with its no-break spaces turned back into blanks,
        // a path run must equal the ordinary run: only the break behaviour may differ, not the
        // visible text.
        QCOMPARE(QString(run).remove(QChar(0x2060)).replace(QChar(0x00A0), u' '), ltr_run(path));
        QCOMPARE(path_run(run), run);
        const QString text = before + run + after;
        int broken_plain = 0;
        // Tries 92 widths, 60 to 697 pixels in steps of 7, so that the line end falls at many
        // different places in the path.
        for (int width = 60; width <= 700; width += 7) {
            QStringList lines = wrapped_lines(text, width, direction);
            // The search is for the complete run, marks and joiners included, so a line with only
            // part of the path does not count. The sentence holds the path once, hence exactly one
            // matching line.
            const qsizetype holding = std::count_if(lines.cbegin(), lines.cend(), [&](const QString& line) {
                return line.contains(run);
            });
            QVERIFY2(holding == 1, qPrintable(u"width %1: %2"_s.arg(width).arg(lines.join(u" | "_s))));
            // The same sentence with an ordinary run is the control: a width counts as broken when
            // no line holds that run whole.
            const QStringList plain = wrapped_lines(before + ltr_run(path) + after, width, direction);
            broken_plain += std::none_of(plain.cbegin(), plain.cend(), [&](const QString& line) {
                return line.contains(ltr_run(path));
            });
        }
        QVERIFY2(broken_plain > 0, "no width breaks the plain run: the row guards nothing");
    }

    void labelsAlignByTheLayout_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("expected");
        // Without AlignAbsolute, AlignLeft means the leading side, which is the right one in a
        // right-to-left layout. The expected values carry AlignAbsolute and therefore name the
        // physical side.
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int absolute_left = left | Qt::AlignAbsolute;
        const int absolute_right = Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute;
        QTest::newRow("latin caption, right to left") << Qt::RightToLeft << u"QUARLO"_s << left << absolute_right;
        QTest::newRow("arabic text, right to left") << Qt::RightToLeft << u"حول"_s << left << absolute_right;
        QTest::newRow("trailing, right to left")
            << Qt::RightToLeft << u"QUARLO"_s << int(Qt::AlignRight | Qt::AlignTop)
            << int(Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute);
        QTest::newRow("latin text, left to right") << Qt::LeftToRight << u"QUARLO"_s << left << absolute_left;
        QTest::newRow("centred stays") << Qt::RightToLeft << u"QUARLO"_s << int(Qt::AlignCenter) << int(Qt::AlignCenter);
        QTest::newRow("absolute stays") << Qt::RightToLeft << u"QUARLO"_s << absolute_left << absolute_left;
    }
    void labelsAlignByTheLayout() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(int, expected);
        // Installed before the label exists, so the label is created, aligned and shown with the
        // rule already in force.
        direction_alignment::install();
        QWidget parent;
        parent.setLayoutDirection(direction);
        auto* label = new QLabel(text, &parent);
        label->setAlignment(Qt::Alignment(alignment));
        label->setGeometry(0, 0, 400, 30);
        parent.resize(400, 30);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(int(label->alignment()), expected);
        const double centre = ink_centre(label);
        // The expected side is physical, so its bit says directly where the ink must be. The label
        // is 400 pixels wide and the texts are short, which puts their middle near an edge;
        // centred rows get no ink check.
        if (expected & Qt::AlignRight)
            QVERIFY2(centre > 0.7, qPrintable(QString::number(centre)));
        else if (expected & Qt::AlignLeft)
            QVERIFY2(centre >= 0 && centre < 0.3, qPrintable(QString::number(centre)));
        // A second install must not turn the alignment over again.
        direction_alignment::install();
        QCOMPARE(int(label->alignment()), expected);
    }
};

}  // namespace test_kit_direction

QUARLO_TEST_MAIN(test_kit_direction::TestKitDirection)
#include "test_kit_direction.moc"
