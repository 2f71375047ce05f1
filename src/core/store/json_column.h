#pragma once
// Values stored as JSON text in the database (the metadata and formats of saved Stack
// entries): bytes travel as {"__bytes_base64__": "<Base64>"}.

#include "utils/json_bridge.h"

#include <QVariant>

namespace quarlo {

/// A value JSON can hold: bytes wrapped as {`bytes_key`: Base64}, maps with text keys, lists
/// as lists; null, text, numbers and booleans unchanged; anything else as its text form.
QVariant json_safe(const QVariant& value, const char* bytes_key = json::STORE_BYTES_KEY);
/// The inverse: an object whose only key is the bytes key becomes bytes (empty bytes when its
/// value is not valid Base64); other objects and lists are restored member by member.
QVariant json_restore(const QVariant& value);

}  // namespace quarlo
