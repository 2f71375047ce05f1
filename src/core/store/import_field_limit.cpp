/*
 * Turns an overlong import value into a translated error giving the text limit in whole mebibytes,
 * rounded down.
 */
#include "core/store/import_field_limit.h"

#include "utils/translator.h"
#include "utils/user_error.h"

namespace quarlo {

void refuse_oversized_import_field() {
    throw UserError(i18n::get(QStringLiteral("export.messages.field_too_large"),
                              {{QStringLiteral("limit"), MAX_IMPORT_TEXT_BYTES / 1048576}}));
}

}  // namespace quarlo
