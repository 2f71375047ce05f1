#pragma once
// The optional parts of a new history item and how add_item treats duplicates of it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quarlo {

struct AddItemOptions {
    std::optional<QString> content_text;
    std::optional<QByteArray> content_blob;
    std::optional<QString> source_app;
    /// Bring an existing duplicate to the top; false refuses the item instead.
    bool promote_duplicate = true;
    /// Near-duplicate hash made with the caller's options; empty: the normaliser's defaults.
    QString normalized_hash_value;
    /// The text's UTF-8 and its content hash where the caller holds them already (a capture
    /// does): a long text is then not encoded and hashed again. Empty: made from the text.
    QByteArray content_text_utf8;
    QString content_hash_value;
    bool is_sensitive = false;
    /// Also treat a row with the same near-duplicate hash as a duplicate.
    bool use_normalized_duplicate = false;
    /// Leave the words of a text over LONG_TEXT_CHARS to a later index_long_text_words(): the
    /// row is committed that much sooner.
    bool defer_long_text_words = false;
};

}  // namespace quarlo
