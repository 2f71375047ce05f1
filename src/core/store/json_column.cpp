/*
 * Converts stored values to a form JSON can hold, and back. json_safe walks maps and lists
 * recursively, wraps byte arrays under the key its caller names and turns types it does not know
 * into text. json_restore walks the same shapes and unwraps the byte objects, but recognizes only
 * those under STORE_BYTES; bytes wrapped under another key stay objects.
 */
#include "core/store/json_column.h"

#include "utils/json_bridge.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

namespace quarlo {
namespace {

const QString STORE_BYTES = QString::fromLatin1(json::STORE_BYTES_KEY);

template <class Map>
QVariantMap safe_map(const Map& map, const char* bytes_key) {
    QVariantMap out;
    // Hashes end up in a QVariantMap too, which sorts by key, so their output order is steady.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), json_safe(it.value(), bytes_key));
    return out;
}

}  // namespace

QVariant json_safe(const QVariant& value, const char* bytes_key) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return {};
        case QMetaType::QByteArray:
            return json::wrap_bytes(value.toByteArray(), bytes_key);
        case QMetaType::QVariantMap:
            return safe_map(value.toMap(), bytes_key);
        case QMetaType::QVariantHash:
            return safe_map(value.toHash(), bytes_key);
        case QMetaType::QVariantList:
        // A string list comes out as a plain list, and json_restore does not turn it back.
        case QMetaType::QStringList: {
            QVariantList out;
            for (const QVariant& member : value.toList())
                out.append(json_safe(member, bytes_key));
            return out;
        }
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value;
        default:
            // The id of OrderedMap is known only at run time, so it cannot be a case label.
            if (value.typeId() == qMetaTypeId<OrderedMap>())
                return safe_map(value.value<OrderedMap>().toMap(), bytes_key);
            return value.toString();
    }
}

QVariant json_restore(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        // An object with further keys beside this one is ordinary data and is restored member by
        // member.
        if (map.size() == 1 && map.contains(STORE_BYTES))
            return json::unwrap_bytes_lenient(map);
        QVariantMap out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), json_restore(it.value()));
        return out;
    }
    // Rebuilt as an OrderedMap, since a QVariantMap would sort the entries by key.
    if (value.typeId() == qMetaTypeId<OrderedMap>()) {
        const OrderedMap map = value.value<OrderedMap>();
        if (map.size() == 1 && map.contains(STORE_BYTES))
            return json::unwrap_bytes_lenient(value);
        OrderedMap out;
        for (const auto& [key, member] : map.entries())
            out.insert(key, json_restore(member));
        return QVariant::fromValue(out);
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& member : value.toList())
            out.append(json_restore(member));
        return out;
    }
    return value;
}

}  // namespace quarlo
