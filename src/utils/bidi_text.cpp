#include "utils/bidi_text.h"

namespace quarlo {
namespace {

constexpr QChar LRI(0x2066);
constexpr QChar RLI(0x2067);
constexpr QChar PDI(0x2069);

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

}  // namespace quarlo
