/*
 * Wraps text in invisible Unicode direction marks so that it keeps its order inside text of the
 * other direction. Every wrapper ends in isolated_run, which returns empty or already isolated
 * text unchanged. path_run edits the path before wrapping it, while ltr_keywords wraps just the
 * keywords.
 */
#include "utils/bidi_text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace quarlo {
namespace {

constexpr QChar LRI(0x2066);
constexpr QChar RLI(0x2067);
constexpr QChar PDI(0x2069);
constexpr QChar WORD_JOINER(0x2060);
constexpr QChar NO_BREAK_SPACE(0x00A0);

bool is_isolated_run(const QString& text) {
    return (text.startsWith(LRI) || text.startsWith(RLI)) && text.endsWith(PDI);
}

}  // namespace

QString ltr_run(const QString& text) {
    return isolated_run(text, Qt::LeftToRight);
}

QString isolated_run(const QString& text, Qt::LayoutDirection direction) {
    if (text.isEmpty() || is_isolated_run(text))
        return text;
    return (direction == Qt::RightToLeft ? RLI : LRI) + text + PDI;
}

QString path_run(const QString& path) {
    QString whole;
    whole.reserve(path.size() + 8);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, path);
    qsizetype from = 0;
    // The finder answers -1 once no boundary is left, and the path's own end is excluded, so no
    // joiner trails the name.
    while (breaks.toNextBoundary() > 0 && breaks.position() < path.size()) {
        if (!(breaks.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
            continue;
        whole += QStringView(path).mid(from, breaks.position() - from);
        whole += WORD_JOINER;
        from = breaks.position();
    }
    whole += QStringView(path).mid(from);
    // A line may end at any blank, joined or not.
    return ltr_run(whole.replace(u' ', NO_BREAK_SPACE));
}

QString ltr_keywords(const QString& text) {
    // A keyword already inside an isolate (after LRI) is left as it is.
    static const QRegularExpression KEYWORD(QStringLiteral("(?<![A-Za-z\\x{2066}])[A-Za-z]+:"));
    QString out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    for (auto it = KEYWORD.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        // In "app:notes" just "app:" is wrapped. On a second pass the mark bars a match at "a",
        // and the preceding letter bars one at "pp:".
        out += ltr_run(match.captured());
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace quarlo
