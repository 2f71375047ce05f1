/*
 * Finds colour codes in text, parses them to 8-bit channels with an optional opacity, and writes
 * them back in several notations. Regular expressions check just the shape of a code; the parse
 * functions then check ranges and answer nullopt for a bad value. extract_colors passes each new
 * spelling it finds through parse_color and uses format_hexa as the identity of a colour. HSL is
 * converted to RGB on parsing and worked out again on formatting, so whole-number rounding can
 * change its figures.
 */
#include "utils/color_utils.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace quarlo {

namespace {

// The alpha forms: 0 or 1 with an optional fraction, a bare fraction, a percentage.
QString alpha_pattern() {
    return QStringLiteral(R"((?:[01](?:\.\d+)?|0?\.\d+|\d{1,3}%))");
}

// Group 1 is the function name, groups 2 to 4 the channels and group 5 the alpha. hsl_pattern
// keeps the same numbering, which alpha_matches_name relies on.
QString rgb_pattern() {
    return QStringLiteral(R"((rgba?)\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*()") %
           alpha_pattern() % QStringLiteral(R"()\s*)?\))");
}

QString hsl_pattern() {
    return QStringLiteral(
               R"((hsla?)\(\s*(-?\d+(?:\.\d+)?)\s*,\s*(\d{1,3}(?:\.\d+)?)%\s*,\s*(\d{1,3}(?:\.\d+)?)%)"
               R"(\s*(?:,\s*()") %
           alpha_pattern() % QStringLiteral(R"()\s*)?\))");
}

// Function names start at a word boundary; the lookbehind covers every script.
QString word_start() {
    return QStringLiteral(R"((?<![\p{L}\p{N}_]))");
}

const QRegularExpression& hex_code() {
    static const QRegularExpression re(QStringLiteral(R"(\A#([0-9A-Fa-f]+)\z)"));
    return re;
}

const QRegularExpression& rgb_code() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(rgb_pattern()),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& hsl_code() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(hsl_pattern()),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Any code in a text. A hexadecimal code glued to a word on either side is part of something
// else (an anchor name, an identifier), never a colour. No notation holds the character
// another begins with, so their matches never overlap: one left-to-right scan finds exactly
// what a scan per notation would, already in text order, and may stop at the limit.
const QRegularExpression& code_in_text() {
    // Both function patterns bring their own groups, so the HSL groups are renumbered here. Use
    // just the whole match and parse it again.
    static const QRegularExpression re(
        QStringLiteral(R"((?<![\p{L}\p{N}_#])#[0-9A-Fa-f]+(?![\p{L}\p{N}_])|)") % word_start() %
            QStringLiteral("(?:") % rgb_pattern() % QStringLiteral("|") % hsl_pattern() %
            QStringLiteral(")"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Ties go to the even neighbour. Values that are ties on paper (0.3 x 255) land a hair off
// in binary, so a tie is recognised within a tiny tolerance.
int round_half_even(double x) {
    const double lower = std::floor(x);
    // 76.5 gives 76 and 127.5 gives 128; anything outside the tolerance goes to the nearest whole
    // number.
    if (std::abs(x - lower - 0.5) < 1e-9) {
        const auto whole = static_cast<long long>(lower);
        return static_cast<int>(whole % 2 == 0 ? whole : whole + 1);
    }
    return static_cast<int>(std::lround(x));
}

std::optional<double> parse_alpha(const QString& text) {
    if (text.endsWith(QLatin1Char('%'))) {
        const double percent = text.chopped(1).toDouble();
        // The pattern lets through up to three digits, so "150%" gets this far and is refused
        // here, as "1.5" is below.
        if (percent > 100.0)
            return std::nullopt;
        return percent / 100.0;
    }
    const double value = text.toDouble();
    if (value < 0.0 || value > 1.0)
        return std::nullopt;
    return value;
}

std::optional<ParsedColor> parse_hex(const QString& code) {
    const QRegularExpressionMatch m = hex_code().match(code);
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(1);
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        // Short forms repeat each digit: "#f80" becomes "ff8800", that is 255, 136, 0. A fourth
        // digit becomes the alpha pair.
        for (QChar c : digits)
            doubled.append(c).append(c);
        digits = doubled;
    }
    // The pattern takes a run of any length, so "#12345" is turned away here.
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    const auto pair = [&](int i) { return digits.mid(i * 2, 2).toInt(nullptr, 16); };
    ParsedColor color{code, pair(0), pair(1), pair(2), std::nullopt};
    if (digits.size() == 8)
        color.a = pair(3) / 255.0;
    return color;
}

// Accepts the optional alpha exactly when the function name asks for it (rgba, hsla).
bool alpha_matches_name(const QRegularExpressionMatch& m, std::optional<double>& alpha) {
    // "rgba" and "hsla" have four letters, "rgb" and "hsl" three. Thus "rgba(1, 2, 3)" and "rgb(1,
    // 2, 3, 0.5)" both fail.
    const bool wants_alpha = m.captured(1).size() == 4;
    const bool has_alpha = m.capturedLength(5) > 0;
    if (wants_alpha != has_alpha)
        return false;
    if (has_alpha) {
        alpha = parse_alpha(m.captured(5));
        return alpha.has_value();
    }
    return true;
}

std::optional<ParsedColor> parse_rgb(const QString& code) {
    const QRegularExpressionMatch m = rgb_code().match(code);
    if (!m.hasMatch())
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // At most three digits match, so the conversion cannot overflow; 256 to 999 is refused
        // rather than clamped.
        channels[i] = m.captured(i + 2).toInt();
        if (channels[i] > 255)
            return std::nullopt;
    }
    ParsedColor color{code, channels[0], channels[1], channels[2], std::nullopt};
    if (!alpha_matches_name(m, color.a))
        return std::nullopt;
    return color;
}

// One channel of the HSL conversion, between the low level m1 and the high level m2. `h` is in
// turns; callers shift it by at most a third, so one correction brings it back into 0 to 1.
double hue_to_rgb(double m1, double m2, double h) {
    if (h < 0.0)
        h += 1.0;
    if (h > 1.0)
        h -= 1.0;
    if (h * 6.0 < 1.0)
        return m1 + (m2 - m1) * h * 6.0;
    if (h * 2.0 < 1.0)
        return m2;
    if (h * 3.0 < 2.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    return m1;
}

std::optional<ParsedColor> parse_hsl(const QString& code) {
    const QRegularExpressionMatch m = hsl_code().match(code);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    double hue = m.captured(2).toDouble(&ok);
    // The pattern sets no limit on the digits of a hue, so a huge number can overflow a double.
    if (!ok || !std::isfinite(hue))
        return std::nullopt;
    // Hues wrap instead of failing: -30 becomes 330 and 480 becomes 120.
    hue = std::fmod(hue, 360.0);
    if (hue < 0.0)
        hue += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must count as 0.
    if (hue >= 360.0)
        hue = 0.0;
    const double saturation = m.captured(3).toDouble();
    const double lightness = m.captured(4).toDouble();
    if (saturation > 100.0 || lightness > 100.0)
        return std::nullopt;

    const double h = hue / 360.0;
    const double s = saturation / 100.0;
    const double l = lightness / 100.0;
    // For hsl(120, 100%, 25%) m2 is 0.5 and m1 is 0. Red and blue get 0, green gets 0.5 x 255 =
    // 127.5, rounded to 128.
    const double m2 = l <= 0.5 ? l * (s + 1.0) : l + s - l * s;
    const double m1 = l * 2.0 - m2;
    const auto channel = [](double fraction) { return round_half_even(fraction * 255.0); };
    ParsedColor color{code, channel(hue_to_rgb(m1, m2, h + 1.0 / 3.0)),
                      channel(hue_to_rgb(m1, m2, h)), channel(hue_to_rgb(m1, m2, h - 1.0 / 3.0)),
                      std::nullopt};
    if (!alpha_matches_name(m, color.a))
        return std::nullopt;
    return color;
}

double clamped_alpha(const ParsedColor& color) {
    // Adding 0.0 turns a negative zero into zero, so it is never written as "-0".
    return std::clamp(color.a.value_or(1.0), 0.0, 1.0) + 0.0;
}

// Six decimals without trailing zeros: 0.5 gives "0.5", and 1 goes from "1.000000" through "1." to
// "1". A colour without alpha is written as opaque.
QString alpha_text(const ParsedColor& color) {
    QString text = QString::number(clamped_alpha(color), 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

struct Hsl {
    int h;
    int s;
    int l;
};

// Rounds to whole degrees and percentages: rgb(255, 136, 0) gives 32, 100, 50.
Hsl to_hsl(const ParsedColor& color) {
    const double r = color.r / 255.0;
    const double g = color.g / 255.0;
    const double b = color.b / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double lightness = (max + min) / 2.0;
    double hue = 0.0;
    double saturation = 0.0;
    // Equal channels are a grey, which keeps hue and saturation 0; going on would divide by a zero
    // range.
    if (max != min) {
        const double range = max - min;
        saturation = lightness <= 0.5 ? range / (max + min) : range / (2.0 - max - min);
        const double rc = (max - r) / range;
        const double gc = (max - g) / range;
        const double bc = (max - b) / range;
        // The largest channel picks the sector of the wheel: red around 0, green around 2, blue
        // around 4, in sixths of a turn. Between red and blue the result is negative until a full
        // turn is added below.
        if (r == max)
            hue = bc - gc;
        else if (g == max)
            hue = 2.0 + rc - bc;
        else
            hue = 4.0 + gc - rc;
        hue = std::fmod(hue / 6.0, 1.0);
        if (hue < 0.0)
            hue += 1.0;
    }
    // Rounding can reach 360, as for rgb(255, 0, 1) with a hue near 359.8; the remainder makes it
    // 0.
    return {round_half_even(hue * 360.0) % 360, round_half_even(saturation * 100.0),
            round_half_even(lightness * 100.0)};
}

// The clamp keeps the result at two digits even for a ParsedColor filled in by hand with channels
// out of range.
QString hex_byte(int value) {
    return QStringLiteral("%1").arg(std::clamp(value, 0, 255), 2, 16, QLatin1Char('0'));
}

QString hsl_body(const ParsedColor& color) {
    const Hsl hsl = to_hsl(color);
    return QString::number(hsl.h) % QStringLiteral(", ") % QString::number(hsl.s) %
           QStringLiteral("%, ") % QString::number(hsl.l) % QLatin1Char('%');
}

QString rgb_body(const ParsedColor& color) {
    return QString::number(color.r) % QStringLiteral(", ") % QString::number(color.g) %
           QStringLiteral(", ") % QString::number(color.b);
}

}  // namespace

std::optional<ParsedColor> parse_color(const QString& value) {
    const QString code = value.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    if (code.startsWith(QLatin1Char('#')))
        return parse_hex(code);
    // A failed RGB parse falls through to HSL, whose pattern cannot match an RGB code, so the
    // answer is still nullopt.
    if (auto color = parse_rgb(code))
        return color;
    return parse_hsl(code);
}

QList<ParsedColor> extract_colors(const QString& text, int limit) {
    limit = std::max(1, limit);
    QList<ParsedColor> result;
    QStringList seen;
    QSet<QString> tried;  // style sheets repeat their codes; each spelling is parsed once
    auto it = code_in_text().globalMatch(text);
    while (result.size() < limit && it.hasNext()) {
        const QString code = it.next().captured(0);
        if (tried.contains(code))
            continue;
        // Recorded before parsing, so a spelling that proves invalid is not parsed again either.
        tried.insert(code);
        const std::optional<ParsedColor> color = parse_color(code);
        if (!color)
            continue;
        // #FFF, #ffffff and rgb(255, 255, 255) are one colour: the first spelling stays.
        const QString key = format_hexa(*color);
        if (seen.contains(key))
            continue;
        // Keys hold alpha as a byte, so rgba(0, 0, 0, 0.5) and #00000080 share one: 127.5 rounds
        // to 128, which is 80 in hexadecimal.
        seen.append(key);
        result.append(*color);
    }
    return result;
}

QString format_hex(const ParsedColor& color) {
    return QLatin1Char('#') % hex_byte(color.r) % hex_byte(color.g) % hex_byte(color.b);
}

QString format_hexa(const ParsedColor& color) {
    // This text is also the key extract_colors compares, so a change to its rounding changes which
    // colours count as duplicates.
    return format_hex(color) % hex_byte(round_half_even(clamped_alpha(color) * 255.0));
}

QString format_rgb(const ParsedColor& color) {
    return QStringLiteral("rgb(") % rgb_body(color) % QLatin1Char(')');
}

QString format_rgba(const ParsedColor& color) {
    return QStringLiteral("rgba(") % rgb_body(color) % QStringLiteral(", ") % alpha_text(color) %
           QLatin1Char(')');
}

QString format_hsl(const ParsedColor& color) {
    return QStringLiteral("hsl(") % hsl_body(color) % QLatin1Char(')');
}

QString format_hsla(const ParsedColor& color) {
    return QStringLiteral("hsla(") % hsl_body(color) % QStringLiteral(", ") % alpha_text(color) %
           QLatin1Char(')');
}

}  // namespace quarlo
