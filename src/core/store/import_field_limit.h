#pragma once
// The longest value an import file may hold: no more than one item can store. Reading stops
// at a longer one, so a file of one huge value never fills memory on its way to being skipped.

#include "core/store/import_values.h"
#include "utils/constants.h"

namespace quarlo {

/// A text, counted in UTF-8 bytes as the store counts it.
inline constexpr qint64 MAX_IMPORT_TEXT_BYTES = MAX_ITEM_SIZE;
/// Base64 text of the largest payload an import decodes.
inline constexpr qint64 MAX_IMPORT_BASE64_CHARS = (MAX_IMPORT_BLOB_BYTES + 2) / 3 * 4;

/// Throws std::runtime_error with the translated "export.messages.field_too_large".
[[noreturn]] void refuse_oversized_import_field();

}  // namespace quarlo
