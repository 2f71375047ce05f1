#pragma once
// Colour codes as written in style sheets and web pages: found in texts, parsed into one value,
// and written back in six notations.

#include <QList>
#include <QString>
#include <optional>

namespace quarlo {

struct ParsedColor {
    QString source;  ///< the code as parsed, without surrounding white space
    int r = 0;
    int g = 0;
    int b = 0;
    std::optional<double> a;  ///< opacity 0 .. 1; empty when the code carried none

    bool has_alpha() const { return a.has_value(); }
    bool operator==(const ParsedColor&) const = default;
};

/// One whole code (#rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), hsl(), hsla()); nullopt
/// when the trimmed text is not exactly one valid code.
std::optional<ParsedColor> parse_color(const QString& value);
/// The distinct colours found anywhere in `text`, in text order, at most `limit` (at least 1).
QList<ParsedColor> extract_colors(const QString& text, int limit = 12);

QString format_hex(const ParsedColor& color);   ///< #rrggbb, lower case
QString format_hexa(const ParsedColor& color);  ///< #rrggbbaa, lower case; ff without alpha
QString format_rgb(const ParsedColor& color);   ///< rgb(r, g, b)
QString format_rgba(const ParsedColor& color);  ///< rgba(r, g, b, a)
QString format_hsl(const ParsedColor& color);   ///< hsl(h, s%, l%)
QString format_hsla(const ParsedColor& color);  ///< hsla(h, s%, l%, a)

}  // namespace quarlo
