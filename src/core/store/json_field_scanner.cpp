/*
 * Follows JSON bytes with a small state machine that only tells strings from what lies between
 * them, and adds up the decoded UTF-8 length of each string. The state lives in members, so a
 * string or an escape may be split between two calls of scan(). An opening quote picks the limit
 * from the key before it, and count() refuses the string as soon as its sum passes that limit.
 */
#include "core/store/json_field_scanner.h"

#include "core/store/import_field_limit.h"

namespace quarlo {
namespace {

// Longer strings are never one of the keys below.
constexpr qsizetype KEY_TEXT_MAX = 32;

bool is_bytes_key(const QByteArray& key) {
    return key == "bytes_base64" || key == "content_blob_base64";
}

unsigned hex_value(uchar c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// What one \uXXXX becomes in UTF-8; each half of a surrogate pair counts half of its four.
int utf8_length(unsigned code) {
    if (code < 0x80)
        return 1;
    if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))
        return 2;
    return 3;
}

}  // namespace

void JsonFieldScanner::count(int bytes) {
    length_ += bytes;
    if (length_ > limit_)
        refuse_oversized_import_field();
}

void JsonFieldScanner::scan(QByteArrayView bytes) {
    for (const char ch : bytes) {
        const uchar c = uchar(ch);
        if (!in_string_) {
            if (c == '"') {
                in_string_ = true;
                length_ = 0;
                // The colon must come right before the value, white space aside: in
                // {"bytes_base64": ["x"]} the '[' clears after_colon_, so x gets the text limit.
                limit_ = after_colon_ && is_bytes_key(key_) ? MAX_IMPORT_BASE64_CHARS
                                                            : MAX_IMPORT_TEXT_BYTES;
                after_colon_ = false;
                text_.clear();
                text_usable_ = true;
            } else if (c == ':') {
                after_colon_ = true;
                // A string with an escape or over 32 bytes leaves an empty key, so its value gets
                // the text limit.
                key_ = text_usable_ ? text_ : QByteArray();
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                after_colon_ = false;
            }
            continue;
        }
        if (hex_left_ > 0) {
            code_ = code_ * 16 + hex_value(c);
            if (--hex_left_ == 0)
                count(utf8_length(code_));
        } else if (escaped_) {
            escaped_ = false;
            if (c == 'u') {
                hex_left_ = 4;
                code_ = 0;
            } else {
                count(1);
            }
        } else if (c == '\\') {
            escaped_ = true;
            text_usable_ = false;
        } else if (c == '"') {
            in_string_ = false;
        } else {
            count(1);
            if (text_usable_ && text_.size() < KEY_TEXT_MAX)
                text_.append(ch);
            else
                text_usable_ = false;
        }
    }
}

}  // namespace quarlo
