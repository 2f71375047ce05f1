#pragma once
// JSON text <-> QVariant, keeping what Qt's own JSON classes lose: key order of objects read
// from files (OrderedMap), null versus absent, and integer versus floating-point numbers.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace quarlo {

/// A JSON object whose key order matters (files the user or another program may read).
/// QVariantMap sorts its keys; values of this type are written in insertion order.
class OrderedMap {
public:
    OrderedMap() = default;
    bool contains(const QString& key) const { return index_of(key) >= 0; }
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    /// Replaces the value in place, or appends the key at the end.
    void insert(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    QStringList keys() const;
    const QList<QPair<QString, QVariant>>& entries() const { return entries_; }
    QVariantMap toMap() const;
    static OrderedMap fromMap(const QVariantMap& map);
    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    qsizetype index_of(const QString& key) const;
    QList<QPair<QString, QVariant>> entries_;
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

enum class ObjectAs { Map, Ordered };

enum class Layout {
    File,           ///< 2-space indent, ": ", raw UTF-8, final LF: settings, exports, profiles
    Compact,        ///< no blanks at all
    CompactSorted,  ///< no blanks, object keys sorted: stable text for stored JSON columns
};

/// Parses JSON text. Objects become QVariantMap or OrderedMap, arrays QVariantList, null an
/// invalid QVariant, integers qint64 (or quint64 past its range), other numbers double.
/// Throws JsonError for malformed text, a byte-order mark, or nesting deeper than 512.
QVariant parse(const QByteArray& utf8, ObjectAs objects = ObjectAs::Map);

/// Serialises a value. Throws JsonError for what JSON cannot hold: NaN or infinite numbers,
/// raw bytes (wrap them first) and types without a JSON form.
QByteArray dump(const QVariant& value, Layout layout = Layout::Compact);

/// Bytes inside stored Stack entries: {"__bytes_base64__": "..."}; invalid Base64 reads as empty.
inline constexpr char STORE_BYTES_KEY[] = "__bytes_base64__";
/// Bytes inside profile files and exports: {"bytes_base64": "..."}; invalid Base64 is an error.
inline constexpr char FILE_BYTES_KEY[] = "bytes_base64";

QVariantMap wrap_bytes(const QByteArray& bytes, const char* key);
/// True when the value is an object whose only key is `key` with a text value.
bool is_wrapped_bytes(const QVariant& value, const char* key);
QByteArray unwrap_bytes_lenient(const QVariant& value);
std::optional<QByteArray> unwrap_bytes_strict(const QVariant& value);

}  // namespace json
}  // namespace quarlo

Q_DECLARE_METATYPE(quarlo::OrderedMap)
