#pragma once
// The nlohmann side of the JSON bridge, for the few files that edit JSON documents in place.
// Costly to compile: include it only where ordered_json itself is needed.

#include "utils/json_bridge.h"

#include <nlohmann/json.hpp>

namespace quarlo::json {

using Document = nlohmann::ordered_json;

Document to_document(const QVariant& value);
QVariant from_document(const Document& doc, ObjectAs objects = ObjectAs::Map);
Document parse_document(const QByteArray& utf8);
QByteArray dump_document(const Document& doc, Layout layout);

}  // namespace quarlo::json
