#include "core/store/import_field_limit.h"

#include "utils/translator.h"

#include <stdexcept>

namespace quarlo {

void refuse_oversized_import_field() {
    throw std::runtime_error(i18n::get(QStringLiteral("export.messages.field_too_large"),
                                       {{QStringLiteral("limit"), MAX_IMPORT_TEXT_BYTES / 1048576}})
                                 .toStdString());
}

}  // namespace quarlo
