#include "utils/html_character_references.h"
#include "utils/rich_text.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_rich_text {

using namespace quarlo;

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

class TestRichText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recognisesRichText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");

        QTest::newRow("empty") << QString() << false;
        QTest::newRow("prose") << s(u"Plain words, 3 > 2 and 1 < 2.") << false;
        QTest::newRow("generic type") << s(u"std::vector<Widget> items;") << false;
        QTest::newRow("generic type, own closing later")
            << s(u"<Widget>\nmore\n</widget >") << true;
        QTest::newRow("closing before opening") << s(u"</item> and <item>") << false;
        QTest::newRow("tag name as a word") << s(u"a <b c") << true;
        QTest::newRow("spaced closing tag") << s(u"< /div>") << true;
        QTest::newRow("attributes") << s(u"<P class=x>") << true;
        QTest::newRow("longer word") << s(u"<bold> <pref") << false;
        QTest::newRow("non-ASCII after name") << s(u"<b\u00e9") << false;
        QTest::newRow("RTF") << s(u"  \n{\\RTF1\\ansi x}") << true;
        QTest::newRow("RTF without brace") << s(u"\\rtf1 x") << true;
        QTest::newRow("RTF not at start") << s(u"see {\\rtf1}") << false;
    }
    void recognisesRichText() {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        QCOMPARE(is_rich_text(text), rich);
    }

    void stripsFormatting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("paragraph with bold")
            << s(u"<p>Hello <b>world</b></p>") << s(u"Hello world");
        QTest::newRow("references") << s(u"Price: &pound;5 &mdash; cheap &amp; good &#8211; &#x41;")
                                    << s(u"Price: \u00a35 - cheap & good - A");
        QTest::newRow("escaped known tag removed") << s(u"x&lt;b&gt;y&lt;/b&gt;") << s(u"xy");
        QTest::newRow("escaped unknown tag kept")
            << s(u"use &lt;value&gt; here") << s(u"use <value> here");
        QTest::newRow("unknown tag kept, paired one removed")
            << s(u"<x-note id=1>a <T> b</X-NOTE>") << s(u"a <T> b");
        QTest::newRow("nested own tags all removed")
            << s(u"<card><title>t</title></card>") << s(u"t");
        QTest::newRow("line breaks and blocks")
            << s(u"one<br>two<BR />three<div class=a>four</div><li>five<h2>six</h2>")
            << s(u"one\ntwo\nthree\nfour\n\nfive\nsix");
        QTest::newRow("br with attributes is only removed") << s(u"a<br class=x>b") << s(u"ab");
        QTest::newRow("pre is not p") << s(u"<pre>code</pre>") << s(u"code");
        QTest::newRow("style and script text stays")
            << s(u"<style>p{}</style><script>go()</script>x") << s(u"p{}go()x");
        QTest::newRow("blank lines squeezed")
            << s(u"a\n\n\n\n\nb\r\n\r\n\r\nc") << s(u"a\n\nb\n\nc");
        QTest::newRow("blanks squeezed per line")
            << s(u"  a \t\t b  \n\t c\u00a0 ") << s(u"a b\nc");
        QTest::newRow("tag without end stays") << s(u"x <b y") << s(u"x <b y");
        QTest::newRow("inner angle bracket ends at first >")
            << s(u"<span title=\"a<b\">t</span>") << s(u"t");

        QTest::newRow("minimal RTF")
            << s(u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 This is \\b bold\\b0  "
                 u"text.\\par\n}")
            << s(u"Arial; This is bold text.");
        QTest::newRow("RTF hex escapes as Windows-1252")
            << s(u"{\\rtf1 caf\\'e9 \\'93q\\'94 \\'81gap}") << s(u"caf\u00e9 \u201cq\u201d gap");
        QTest::newRow("RTF Unicode escapes")
            << s(u"{\\rtf1 \\u8364?5 \\u-3937?x \\u-10179?\\u-8704? \\u1114112?z}")
            << s(u"\u20ac5 \uf09fx \U0001F600 z");
        QTest::newRow("RTF escaped braces and backslash")
            << s(u"{\\rtf1 C:\\\\Users\\\\ann \\{x\\}}") << s(u"C:\\Users\\ann {x}");
        QTest::newRow("RTF escape giving markup is text")
            << s(u"{\\rtf1 a\\'5cpar b\\'7b}") << s(u"a\\par b{");
        QTest::newRow("RTF negative parameter") << s(u"{\\rtf1\\fi-360 item}") << s(u"item");
        QTest::newRow("RTF-looking text that is not RTF") << s(u"x {\\b y}") << s(u"x {\\b y}");
    }
    void stripsFormatting() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(strip_formatting(text), expected);
    }

    void decodesCharacterReferences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("named") << s(u"&lt;&gt;&quot;&apos;&nbsp;&hellip;")
                               << s(u"<>\"'\u00a0\u2026");
        QTest::newRow("longest name") << s(u"&CounterClockwiseContourIntegral;") << s(u"\u2233");
        QTest::newRow("two characters") << s(u"&NotEqualTilde;") << s(u"\u2242\u0338");
        QTest::newRow("beyond the BMP") << s(u"&Afr;&#x1F600;") << s(u"\U0001D504\U0001F600");
        QTest::newRow("legacy without semicolon") << s(u"&copy 2024 &ampx") << s(u"\u00a9 2024 &x");
        QTest::newRow("longest legacy prefix") << s(u"&notin; &notit;") << s(u"\u2209 \u00acit;");
        QTest::newRow("modern name needs semicolon") << s(u"&hellip x") << s(u"&hellip x");
        QTest::newRow("unknown kept")
            << s(u"&bogus; & &; &#; &#x; &#xZ;") << s(u"&bogus; & &; &#; &#x; &#xZ;");
        QTest::newRow("numeric without semicolon") << s(u"&#65B&#x42g") << s(u"ABBg");
        QTest::newRow("C1 read as Windows-1252")
            << s(u"&#150;&#x80;&#x81;") << s(u"\u2013\u20ac\u0081");
        QTest::newRow("impossible values") << s(u"&#0;&#xD800;&#x110000;&#99999999999999999999;")
                                           << s(u"\ufffd\ufffd\ufffd\ufffd");
        QTest::newRow("case matters") << s(u"&AMP;&Amp;") << s(u"&&Amp;");
    }
    void decodesCharacterReferences() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(decode_html_character_references(text), expected);
    }

    void staysLinearOnHostileMarkup() {
        // Many "<" without any ">" and many openings without closings: quadratic scanning would
        // take minutes here.
        const QString angles = QString(200000, u'<');
        QVERIFY(!is_rich_text(angles));
        QCOMPARE(strip_formatting(angles), angles);
        const QString openings = QStringLiteral("<x>").repeated(100000);
        QVERIFY(!is_rich_text(openings));
        QCOMPARE(strip_formatting(openings).size(), openings.size());
    }
};

}  // namespace test_rich_text

QUARLO_TEST_GUILESS_MAIN(test_rich_text::TestRichText)
#include "test_rich_text.moc"
