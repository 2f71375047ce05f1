#pragma once
// Follows the strings of a JSON import file as its bytes arrive, before anything is parsed,
// and stops the read at the first one longer than an import could store.

#include <QByteArray>
#include <QByteArrayView>

namespace quarlo {

class JsonFieldScanner {
public:
    /// The next bytes of the file. Throws (refuse_oversized_import_field) once a string
    /// decodes to more than MAX_IMPORT_TEXT_BYTES, or, as the value of "bytes_base64" or
    /// "content_blob_base64", holds more than MAX_IMPORT_BASE64_CHARS. Malformed JSON is left
    /// to the parser.
    void scan(QByteArrayView bytes);

private:
    void count(int bytes);

    bool in_string_ = false;
    bool escaped_ = false;
    int hex_left_ = 0;
    unsigned code_ = 0;
    qint64 length_ = 0;
    qint64 limit_ = 0;
    // The short string just read, without escapes, and whether a ':' made it a key.
    QByteArray text_;
    bool text_usable_ = true;
    QByteArray key_;
    bool after_colon_ = false;
};

}  // namespace quarlo
