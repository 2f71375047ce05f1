/*
 * Checks how colour codes are read, how a colour is written in six notations, and how codes are
 * found in running text. Most checks are tables: a slot ending in _data adds rows, and its partner
 * runs once per row, fetching the columns by name. Formatting checks start from a parsed code or a
 * colour built by hand, while extraction results are turned into eight-digit hex text so that
 * whole lists can be compared. The rows share no state, so each one can be run alone.
 */
#include <QtTest>

#include "utils/color_utils.h"
#include "support/test_suite.h"

namespace test_color_utils {

using namespace quarlo;
using namespace Qt::StringLiterals;

namespace {

// Lies outside the valid range of 0 to 1. Zero could not serve as the marker, because a fully
// transparent colour has a real alpha of 0.
constexpr double NO_ALPHA = -1.0;

// Keeps the order of the list and puts channels and alpha into one text. A colour without alpha
// ends in "ff", so here it looks the same as one with an alpha of 1.
QStringList hexa_forms(const QList<ParsedColor>& colors) {
    QStringList forms;
    for (const ParsedColor& c : colors)
        forms.append(format_hexa(c));
    return forms;
}

}  // namespace

class TestColorUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every notation, its rules, and codes that have a notation's shape but break a rule.
    void parsesOrRefuses_data() {
        // The column names and types must match the QFETCH lines of parsesOrRefuses exactly; a
        // mismatch stops the run.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<double>("alpha");  // NO_ALPHA: none

        const auto ok = [](const char* name, const char* code, int r, int g, int b, double a) {
            QTest::newRow(name) << QString::fromUtf8(code) << true << r << g << b << a;
        };
        // A row needs a value for each column, so the refused codes carry zeros that are not
        // compared.
        const auto bad = [](const char* name, const char* code) {
            QTest::newRow(name) << QString::fromUtf8(code) << false << 0 << 0 << 0 << NO_ALPHA;
        };
        // Each digit is doubled: a, b, c become aa, bb, cc, which is 170, 187, 204.
        ok("hex 3", "#abc", 170, 187, 204, NO_ALPHA);
        // The fourth digit is doubled as well: 8 becomes 88, or 136 of 255.
        ok("hex 4", "#F008", 255, 0, 0, 136 / 255.0);
        ok("hex 6 mixed case", "#1a2B3c", 26, 43, 60, NO_ALPHA);
        ok("hex 8", "#ff000080", 255, 0, 0, 128 / 255.0);
        ok("spaces around", "  #abc \n", 170, 187, 204, NO_ALPHA);
        ok("rgb", "rgb(1,2,3)", 1, 2, 3, NO_ALPHA);
        ok("rgb spaced upper case", "RGB( 255 , 0 ,10 )", 255, 0, 10, NO_ALPHA);
        ok("rgba percent", "rgba(255, 0, 0, 50%)", 255, 0, 0, 0.5);
        ok("rgba bare fraction", "rgba(255, 0, 0, .5)", 255, 0, 0, 0.5);
        ok("rgba one", "rgba(0, 0, 0, 1)", 0, 0, 0, 1.0);
        ok("rgba hundred percent", "rgba(0, 0, 0, 100%)", 0, 0, 0, 1.0);
        ok("rgba one point zero", "rgba(0, 0, 0, 1.0)", 0, 0, 0, 1.0);
        // A hue of -30 wraps to 330. Blue is then half of 255, 127.5, which rounds to the even
        // 128.
        ok("hsl negative hue", "hsl(-30, 100%, 50%)", 255, 0, 128, NO_ALPHA);
        // 30% of 255 is 76.5. Ties go to the even neighbour, so the result is 76 and not 77; the
        // next row has 127.5, which goes up to 128.
        ok("hsl grey tie to even", "hsl(0, 0%, 30%)", 76, 76, 76, NO_ALPHA);
        ok("hsl green tie to even", "hsl(120, 100%, 25%)", 0, 128, 0, NO_ALPHA);
        // 480 less a full turn of 360 is 120, pure green.
        ok("hsl hue past a turn", "hsl(480, 100%, 50%)", 0, 255, 0, NO_ALPHA);
        // Half a degree past blue adds 0.5 / 60 of 255 to red: 2.125, rounded to 2.
        ok("hsl decimals", "hsl(240.5, 100.0%, 50%)", 2, 0, 255, NO_ALPHA);
        ok("hsla", "HSLA(0, 100%, 50%, 0.25)", 255, 0, 0, 0.25);

        bad("empty", "");
        bad("blank", "   ");
        // Only 3, 4, 6 or 8 digits make a hex code.
        bad("hex 5", "#12345");
        bad("hex 7", "#1234567");
        bad("hex 2", "#12");
        bad("hex not hex", "#ggg");
        bad("hex without hash", "abc");
        bad("two codes", "#abc #def");
        bad("channel above 255", "rgb(256, 0, 0)");
        bad("channel 300", "rgb(300,0,0)");
        // Refused for its four digits, although the value 255 itself is in range.
        bad("four digit channel", "rgb(0255, 0, 0)");
        bad("negative channel", "rgb(-1, 0, 0)");
        // The name decides the number of parts: rgb and hsl take three, rgba and hsla take four.
        // An alpha is neither ignored nor filled in.
        bad("alpha in rgb", "rgb(1, 2, 3, 0.5)");
        bad("no alpha in rgba", "rgba(1, 2, 3)");
        bad("alpha above 1", "rgba(1, 2, 3, 1.5)");
        bad("alpha above 100%", "rgba(1, 2, 3, 150%)");
        bad("alpha 2", "rgba(1, 2, 3, 2)");
        // A point needs a digit after it, though not before it: ".5" is accepted above.
        bad("alpha trailing point", "rgba(1, 2, 3, 1.)");
        bad("space before percent", "hsl(0, 50 %, 50%)");
        bad("saturation above 100", "hsl(0, 101%, 50%)");
        bad("saturation 200", "hsl(10, 200%, 50%)");
        // The limit applies to the decimal value, so 100.5 is not rounded down to fit.
        bad("lightness above 100", "hsl(0, 50%, 100.5%)");
        bad("hue with unit", "hsl(10deg, 50%, 50%)");
        bad("missing percent", "hsl(0, 50, 50%)");
        bad("alpha in hsl", "hsl(0, 50%, 50%, 0.5)");
        bad("no alpha in hsla", "hsla(0, 50%, 50%)");
        bad("unclosed", "rgb(1, 2, 3");
        bad("trailing text", "rgb(1, 2, 3)x");
        bad("named colour", "red");
    }
    void parsesOrRefuses() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        const std::optional<ParsedColor> color = parse_color(code);
        QCOMPARE(color.has_value(), valid);
        // A refused code has no colour to compare, and reading the empty optional below would be
        // undefined.
        if (!valid)
            return;
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(double, alpha);
        // The source keeps the spelling as given, without the surrounding blanks; case and inner
        // spaces stay.
        QCOMPARE(color->source, code.trimmed());
        QCOMPARE(color->r, r);
        QCOMPARE(color->g, g);
        QCOMPARE(color->b, b);
        // Checked before the value, so that a missing alpha and an alpha of 0 remain different
        // results.
        QCOMPARE(color->has_alpha(), alpha != NO_ALPHA);
        if (color->has_alpha())
            QCOMPARE(*color->a, alpha);
    }

    void writesSixNotations_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("forms");  // hex, hexa, rgb, rgba, hsl, hsla
        // With 170, 187, 204 the lightness is (204 + 170) / 510 = 73%, the saturation 34 / 136 =
        // 25%, and the hue 240 - 30 = 210.
        QTest::newRow("short hex") << QStringLiteral("#abc")
                                   << QStringList{u"#aabbcc"_s,
                                                  u"#aabbccff"_s,
                                                  u"rgb(170, 187, 204)"_s,
                                                  u"rgba(170, 187, 204, 1)"_s,
                                                  u"hsl(210, 25%, 73%)"_s,
                                                  u"hsla(210, 25%, 73%, 1)"_s};
        // 80 in hex is 128, and 128 / 255 is written as 0.501961. Times 255 that gives 128 again,
        // so the byte survives a trip through the text.
        QTest::newRow("alpha byte round trip")
            << QStringLiteral("#FF000080")
            << QStringList{u"#ff0000"_s,           u"#ff000080"_s,
                           u"rgb(255, 0, 0)"_s,    u"rgba(255, 0, 0, 0.501961)"_s,
                           u"hsl(0, 100%, 50%)"_s, u"hsla(0, 100%, 50%, 0.501961)"_s};
        // Half of 255 is 127.5, which rounds to the even 128, hex 80. The text keeps the plain
        // 0.5.
        QTest::newRow("percent alpha")
            << QStringLiteral("rgba(255, 0, 0, 50%)")
            << QStringList{u"#ff0000"_s,           u"#ff000080"_s,
                           u"rgb(255, 0, 0)"_s,    u"rgba(255, 0, 0, 0.5)"_s,
                           u"hsl(0, 100%, 50%)"_s, u"hsla(0, 100%, 50%, 0.5)"_s};
        QTest::newRow("zero alpha")
            << QStringLiteral("rgba(0, 0, 0, 0)")
            << QStringList{u"#000000"_s,          u"#00000000"_s,      u"rgb(0, 0, 0)"_s,
                           u"rgba(0, 0, 0, 0)"_s, u"hsl(0, 0%, 0%)"_s, u"hsla(0, 0%, 0%, 0)"_s};
        // The hue is about 359.76 and would round to 360, which is written as 0 because a full
        // turn is the same hue.
        QTest::newRow("hue rounding up to a turn")
            << QStringLiteral("rgb(255, 0, 1)")
            << QStringList{u"#ff0001"_s,           u"#ff0001ff"_s,
                           u"rgb(255, 0, 1)"_s,    u"rgba(255, 0, 1, 1)"_s,
                           u"hsl(0, 100%, 50%)"_s, u"hsla(0, 100%, 50%, 1)"_s};
        // Lightness is 459 / 510 = 90%. For light colours the spread is divided by what remains up
        // to white: 51 / (510 - 459) = 100%. The hue of 209.4 rounds to 209.
        QTest::newRow("light colour saturation") << QStringLiteral("rgb(204, 230, 255)")
                                                 << QStringList{u"#cce6ff"_s,
                                                                u"#cce6ffff"_s,
                                                                u"rgb(204, 230, 255)"_s,
                                                                u"rgba(204, 230, 255, 1)"_s,
                                                                u"hsl(209, 100%, 90%)"_s,
                                                                u"hsla(209, 100%, 90%, 1)"_s};
    }
    void writesSixNotations() {
        QFETCH(QString, code);
        QFETCH(QStringList, forms);
        // value() throws on a code that does not parse, so a bad row cannot pass unnoticed.
        const ParsedColor color = parse_color(code).value();
        // The order of the calls must match the order of the texts in the `forms` column.
        QCOMPARE((QStringList{format_hex(color), format_hexa(color), format_rgb(color),
                              format_rgba(color), format_hsl(color), format_hsla(color)}),
                 forms);
    }

    void alphaTextKeepsSixDecimals_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QString>("rgba");
        QTest::addColumn<QString>("hexa");
        // The text keeps 0.123457, while the byte is 0.1234567 * 255 = 31.48, so 31 or hex 1f.
        QTest::newRow("rounded") << 0.1234567 << u"rgba(1, 2, 3, 0.123457)"_s << u"#0102031f"_s;
        // Six decimals leave nothing but zeros, and these shrink to a bare "0".
        QTest::newRow("vanishing") << 0.0000004 << u"rgba(1, 2, 3, 0)"_s << u"#01020300"_s;
        QTest::newRow("clamped high") << 3.0 << u"rgba(1, 2, 3, 1)"_s << u"#010203ff"_s;
        QTest::newRow("clamped low") << -0.5 << u"rgba(1, 2, 3, 0)"_s << u"#01020300"_s;
        // The sign of a negative zero must not reach the text as "-0".
        QTest::newRow("negative zero") << -0.0 << u"rgba(1, 2, 3, 0)"_s << u"#01020300"_s;
        // 0.3 * 255 is 76.5, a tie that goes to the even 76, hex 4c.
        QTest::newRow("byte tie to even") << 0.3 << u"rgba(1, 2, 3, 0.3)"_s << u"#0102034c"_s;
    }
    void alphaTextKeepsSixDecimals() {
        QFETCH(double, alpha);
        QFETCH(QString, rgba);
        QFETCH(QString, hexa);
        // Built directly, because parse_color refuses an alpha such as 3 or -0.5 and the clamping
        // could not be reached through it.
        const ParsedColor color{QStringLiteral("x"), 1, 2, 3, alpha};
        QCOMPARE(format_rgba(color), rgba);
        QCOMPARE(format_hexa(color), hexa);
    }

    void extractsDistinctColoursInTextOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("hexa");
        // The first two codes are both opaque white and give one entry. The code after "x" is
        // glued to a letter and is passed over.
        QTest::newRow("style sheet")
            << QStringLiteral(
                   "a { color: #fff; background: rgb(255, 255, 255); "
                   "border: 1px solid x#123456; outline-color: hsl(0, 0%, 0%); }")
            << 12 << QStringList{u"#ffffffff"_s, u"#000000ff"_s};
        // Three notations in one text: the result follows their position, whatever the notation.
        QTest::newRow("passes sorted by position")
            << QStringLiteral("hsl(120, 100%, 25%) then rgb(1,2,3) then #abc") << 12
            << QStringList{u"#008000ff"_s, u"#010203ff"_s, u"#aabbccff"_s};
        // "#f00f" has a full alpha, so it equals the two reds without alpha and all three become
        // one entry.
        QTest::newRow("first spelling wins")
            << QStringLiteral("rgb(255,0,0) #FF0000 #f00f") << 12 << QStringList{u"#ff0000ff"_s};
        QTest::newRow("alpha keeps colours apart")
            << QStringLiteral("#f00 #f008") << 12 << QStringList{u"#ff0000ff"_s, u"#ff000088"_s};
        // Letters, digits, an underscore or a second # next to a code rule it out, accented
        // letters included. A run of five or nine digits is not cut down to a valid length.
        QTest::newRow("glued codes are not colours")
            << QStringLiteral("#abcx #abc_ 1#abc ##abc #abcé é#abc #12345 #abcdefabc") << 12
            << QStringList{};
        QTest::newRow("functions glued to a word")
            << QStringLiteral("xrgb(1,2,3) _hsl(0, 0%, 0%) érgb(1,2,3) rgb(4,5,6)") << 12
            << QStringList{u"#040506ff"_s};
        // A malformed code is skipped without ending the search, and a bracket may touch a code.
        QTest::newRow("malformed skipped")
            << QStringLiteral("rgb(300,0,0) hsl(10, 200%, 50%) rgba(1,2,3,1.5) (#010203)") << 12
            << QStringList{u"#010203ff"_s};
        QTest::newRow("punctuation around")
            << QStringLiteral("color:#abc;") << 12 << QStringList{u"#aabbccff"_s};
        QTest::newRow("limit one")
            << QStringLiteral("#111 #222 #333") << 1 << QStringList{u"#111111ff"_s};
        QTest::newRow("limit below one acts as one")
            << QStringLiteral("#111 #222") << 0 << QStringList{u"#111111ff"_s};
        QTest::newRow("empty") << QString() << 12 << QStringList{};
    }
    void extractsDistinctColoursInTextOrder() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, hexa);
        QCOMPARE(hexa_forms(extract_colors(text, limit)), hexa);
    }

    // Calls extract_colors without a limit, so this pins the default of twelve.
    void extractsTheFirstTwelveOfTwenty() {
        QStringList codes;
        QStringList expected;
        for (int i = 0; i < 20; ++i) {
            // Pads the decimal number to six places, "#000001" to "#000020". Decimal digits are
            // valid hex digits too, and the codes all differ, so none is dropped as a duplicate.
            const QString code = QStringLiteral("#%1").arg(i + 1, 6, 10, QLatin1Char('0'));
            codes.append(code);
            if (i < 12)
                expected.append(code + QStringLiteral("ff"));
        }
        QCOMPARE(hexa_forms(extract_colors(codes.join(QStringLiteral(", ")))), expected);
    }
};

}  // namespace test_color_utils

QUARLO_TEST_GUILESS_MAIN(test_color_utils::TestColorUtils)
#include "test_color_utils.moc"
