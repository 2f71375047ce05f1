#include "utils/bidi_text.h"

#include <QTextBoundaryFinder>

namespace quarlo {
namespace {

constexpr QChar LRI(0x2066);
constexpr QChar PDI(0x2069);
constexpr QChar WORD_JOINER(0x2060);
constexpr QChar NO_BREAK_SPACE(0x00A0);

}  // namespace

QString ltr_run(const QString& text) {
    if (text.isEmpty() || (text.startsWith(LRI) && text.endsWith(PDI)))
        return text;
    return LRI + text + PDI;
}

QString path_run(const QString& path) {
    QString whole;
    whole.reserve(path.size() + 8);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, path);
    qsizetype from = 0;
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

}  // namespace quarlo
