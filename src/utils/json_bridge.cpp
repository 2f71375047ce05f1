/*
 * Converts between JSON text, nlohmann documents and QVariant trees. Reading goes from parse
 * through parse_document, which screens the bytes before the parser sees them, to to_variant;
 * writing goes from dump through convert to dump_document. Errors of nlohmann's parser and
 * serialiser are caught here and thrown again as JsonError. OrderedMap carries key order through
 * both directions, and the byte helpers store raw bytes as Base64 text inside a one-key object.
 */
#include "utils/json_bridge.h"

#include "utils/json_bridge_nlohmann.h"
#include "utils/utf8_text.h"

#include <cmath>
#include <limits>

namespace quarlo {

QVariant OrderedMap::value(const QString& key, const QVariant& fallback) const {
    const qsizetype i = index_of(key);
    return i >= 0 ? entries_.at(i).second : fallback;
}

// A key that is already present keeps its position, so changing a value does not reorder a file.
// The search is what keeps keys unique.
void OrderedMap::insert(const QString& key, const QVariant& value) {
    const qsizetype i = index_of(key);
    if (i >= 0)
        entries_[i].second = value;
    else
        entries_.append({key, value});
}

bool OrderedMap::remove(const QString& key) {
    const qsizetype i = index_of(key);
    if (i < 0)
        return false;
    entries_.removeAt(i);
    return true;
}

QStringList OrderedMap::keys() const {
    QStringList out;
    out.reserve(entries_.size());
    for (const auto& [key, value] : entries_)
        out.append(key);
    return out;
}

// The result is sorted by key, so insertion order is lost and fromMap cannot bring it back.
QVariantMap OrderedMap::toMap() const {
    QVariantMap out;
    for (const auto& [key, value] : entries_)
        out.insert(key, value);
    return out;
}

OrderedMap OrderedMap::fromMap(const QVariantMap& map) {
    OrderedMap out;
    // Appends without searching for duplicates, since the keys of a QVariantMap are already
    // unique.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.entries_.append({it.key(), it.value()});
    return out;
}

// A linear scan that compares keys exactly, case included; -1 means absent.
qsizetype OrderedMap::index_of(const QString& key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).first == key)
            return i;
    }
    return -1;
}

namespace json {
namespace {

constexpr int MAX_DEPTH = 512;

std::string to_std(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The size is passed along so that a NUL inside the text does not cut it short.
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString from_std(const std::string& text) {
    return text_from_utf8(QByteArrayView(text.data(), qsizetype(text.size())));
}

// nlohmann's message quotes the text next to the error ("last read: '...'"), which may be a
// secret from the file: only where the error is and what kind it is are kept.
std::string parse_error_text(const nlohmann::json::parse_error& e) {
    std::string text = e.what();
    if (text.starts_with("[json.exception.")) {
        if (const size_t end = text.find("] "); end != std::string::npos)
            text.erase(0, end + 2);
    }
    // Cuts through to the end, so whatever follows the quoted text goes too. The byte position is
    // added back from the exception itself.
    if (const size_t quoted = text.find("; last read:"); quoted != std::string::npos)
        text.erase(quoted);
    return text + " (byte " + std::to_string(e.byte) + ")";
}

// nlohmann's parser keeps its own stack, but our conversion recurses: refuse absurd nesting
// before either runs.
void check_depth(const QByteArray& text) {
    // Counts only brackets outside strings, so {"a": "[[["} reaches depth 1. Mismatched brackets
    // are not judged here; the parser reports them.
    int depth = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and a bracket after
            // it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH)
                throw JsonError("JSON nested deeper than 512 levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Json is either the ordered Document or nlohmann::json, which sorts its keys; the same walk
// serves both. depth is 0 for the outermost value and grows by one per container, which bounds the
// recursion for values that never passed through check_depth.
template <typename Json>
Json convert(const QVariant& value, int depth) {
    if (depth > MAX_DEPTH)
        throw JsonError("value nested deeper than 512 levels");
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    // Signed types widen to 64 bits here and unsigned ones below, so the largest quint64 does not
    // turn negative.
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // nlohmann would write such a number as null, and the loss would go unnoticed.
        if (!std::isfinite(d))
            throw JsonError("JSON cannot hold a NaN or infinite number");
        return d;
    }
    case QMetaType::QString:
        return to_std(value.toString());
    case QMetaType::QStringList: {
        Json out = Json::array();
        for (const QString& s : value.toStringList())
            out.push_back(to_std(s));
        return out;
    }
    case QMetaType::QVariantList: {
        Json out = Json::array();
        for (const QVariant& v : value.toList())
            out.push_back(convert<Json>(v, depth + 1));
        return out;
    }
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[to_std(it.key())] = convert<Json>(it.value(), depth + 1);
        return out;
    }
    case QMetaType::QVariantHash: {
        Json out = Json::object();
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            out[to_std(it.key())] = convert<Json>(it.value(), depth + 1);
        return out;
    }
    default:
        break;
    }
    // The id of a registered type is only known at run time, so it cannot be a case label above.
    if (value.typeId() == qMetaTypeId<OrderedMap>()) {
        Json out = Json::object();
        const OrderedMap map = value.value<OrderedMap>();
        for (const auto& [key, v] : map.entries())
            out[to_std(key)] = convert<Json>(v, depth + 1);
        return out;
    }
    // A QByteArray ends up here as well, which is why bytes have to go through wrap_bytes first.
    throw JsonError(std::string("JSON cannot hold a value of type ") +
                    (value.typeName() ? value.typeName() : "unknown"));
}

// Recurses once per nesting level without a limit of its own; for parsed text, check_depth has
// already set one. The objects choice is passed down, so nested objects get the same form as the
// outermost one.
QVariant to_variant(const Document& doc, ObjectAs objects) {
    switch (doc.type()) {
    case Document::value_t::null:
    case Document::value_t::discarded:
        return {};
    case Document::value_t::boolean:
        return doc.get<bool>();
    case Document::value_t::number_integer:
        return qint64(doc.get<std::int64_t>());
    // nlohmann's parser gives non-negative integers as unsigned, so a plain 5 arrives here and
    // becomes qint64. 9223372036854775807 is the last value to do so; 9223372036854775808 stays
    // quint64.
    case Document::value_t::number_unsigned: {
        const auto u = doc.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return quint64(u);
    }
    case Document::value_t::number_float:
        return doc.get<double>();
    case Document::value_t::string:
        return from_std(doc.get_ref<const std::string&>());
    case Document::value_t::array: {
        QVariantList out;
        out.reserve(qsizetype(doc.size()));
        for (const auto& item : doc)
            out.append(to_variant(item, objects));
        return out;
    }
    case Document::value_t::object: {
        if (objects == ObjectAs::Ordered) {
            OrderedMap out;
            for (auto it = doc.begin(); it != doc.end(); ++it)
                out.insert(from_std(it.key()), to_variant(it.value(), objects));
            return QVariant::fromValue(out);
        }
        QVariantMap out;
        for (auto it = doc.begin(); it != doc.end(); ++it)
            out.insert(from_std(it.key()), to_variant(it.value(), objects));
        return out;
    }
    // JSON text never yields this type; only a document built in code can hold it.
    case Document::value_t::binary:
        break;
    }
    throw JsonError("unsupported JSON value");
}

QByteArray to_bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

Document to_document(const QVariant& value) {
    return convert<Document>(value, 0);
}

QVariant from_document(const Document& doc, ObjectAs objects) {
    return to_variant(doc, objects);
}

Document parse_document(const QByteArray& utf8) {
    // A byte-order mark is not JSON; nlohmann would skip it silently.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw JsonError("unexpected UTF-8 byte-order mark");
    // JSON never holds a raw NUL; nlohmann would stop reading at one.
    if (utf8.contains('\0'))
        throw JsonError("unexpected NUL byte");
    // Has to come before the parser, so text that is both too deep and malformed is reported as
    // too deep.
    check_depth(utf8);
    try {
        return Document::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::parse_error& e) {
        // This handler must stay ahead of the general one, which would also catch parse errors but
        // pass on the full message with the quoted text.
        throw JsonError(parse_error_text(e));
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(e.what());
    }
}

QByteArray dump_document(const Document& doc, Layout layout) {
    // dump throws when a string is not valid UTF-8, for example.
    try {
        switch (layout) {
        case Layout::File:
            return to_bytes(doc.dump(2)) + '\n';
        case Layout::Compact:
            return to_bytes(doc.dump());
        case Layout::CompactSorted:
            // Copying into nlohmann::json sorts the keys of nested objects too, because that type
            // keeps its objects in a sorted map.
            return to_bytes(nlohmann::json(doc).dump());
        }
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(e.what());
    }
    // Reached only when layout holds none of the enum's values.
    return {};
}

QVariant parse(const QByteArray& utf8, ObjectAs objects) {
    return to_variant(parse_document(utf8), objects);
}

QByteArray dump(const QVariant& value, Layout layout) {
    // Builds the sorted type directly instead of making an ordered document first and copying it.
    // A JsonError from convert is not an nlohmann exception and passes through the handler
    // unchanged.
    if (layout == Layout::CompactSorted) {
        try {
            return to_bytes(convert<nlohmann::json>(value, 0).dump());
        } catch (const nlohmann::json::exception& e) {
            throw JsonError(e.what());
        }
    }
    return dump_document(to_document(value), layout);
}

// Base64 is plain ASCII, so Latin-1 holds it without loss: the bytes "Hi" under the key "k" become
// {"k": "SGk="}.
QVariantMap wrap_bytes(const QByteArray& bytes, const char* key) {
    return {{QString::fromLatin1(key), QString::fromLatin1(bytes.toBase64())}};
}

bool is_wrapped_bytes(const QVariant& value, const char* key) {
    // Both object forms are accepted, since parse can produce either, depending on ObjectAs.
    QVariantMap map;
    if (value.typeId() == QMetaType::QVariantMap)
        map = value.toMap();
    else if (value.typeId() == qMetaTypeId<OrderedMap>())
        map = value.value<OrderedMap>().toMap();
    else
        return false;
    // The size is tested first because first() needs a non-empty map. The text itself is not
    // decoded here, so a match does not yet mean valid Base64.
    return map.size() == 1 && map.contains(QString::fromLatin1(key)) &&
           map.first().typeId() == QMetaType::QString;
}

namespace {

// Expects a value that passed is_wrapped_bytes with the same key; a missing key would read as
// empty text instead of an error.
std::optional<QByteArray> decode_base64(const QVariant& value, const char* key) {
    const QVariantMap map = value.typeId() == qMetaTypeId<OrderedMap>()
                                ? value.value<OrderedMap>().toMap()
                                : value.toMap();
    const QByteArray text = map.value(QString::fromLatin1(key)).toString().toLatin1();
    // Without the abort option, Qt skips invalid characters and returns whatever is left, and
    // damaged text would pass as data.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

}  // namespace

// A value of another shape and undecodable text both give an empty array, so the caller cannot
// tell them from wrapped bytes of length zero. unwrap_bytes_strict keeps these cases apart with
// nullopt, and each of the two accepts only its own key.
QByteArray unwrap_bytes_lenient(const QVariant& value) {
    if (!is_wrapped_bytes(value, STORE_BYTES_KEY))
        return {};
    return decode_base64(value, STORE_BYTES_KEY).value_or(QByteArray());
}

std::optional<QByteArray> unwrap_bytes_strict(const QVariant& value) {
    if (!is_wrapped_bytes(value, FILE_BYTES_KEY))
        return std::nullopt;
    return decode_base64(value, FILE_BYTES_KEY);
}

}  // namespace json
}  // namespace quarlo
