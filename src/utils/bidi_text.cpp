#include "utils/bidi_text.h"

namespace quarlo {
namespace {

constexpr QChar LRI(0x2066);
constexpr QChar PDI(0x2069);

}  // namespace

QString ltr_run(const QString& text) {
    if (text.isEmpty() || (text.startsWith(LRI) && text.endsWith(PDI)))
        return text;
    return LRI + text + PDI;
}

}  // namespace quarlo
