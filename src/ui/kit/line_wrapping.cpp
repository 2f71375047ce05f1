/*
 * Lets QTextLayout find the breaks and copies each line's piece of the text, until the text or the
 * allowance runs out.
 */
#include "ui/kit/line_wrapping.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace quarlo {

QString wrap_lines(const QString& text, const QFont& font, int width, int max_lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With max_lines 2 the second line takes all the remaining text, not just what fits, so
        // that elidedText can see the overflow.
        if (lines.size() + 1 == max_lines) {
            const QString rest = text.mid(line.textStart()).trimmed();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(u'\n');
}

}  // namespace quarlo
