#pragma once
// Maps texts that a user sees as one (line endings, blanks, compatibility characters, link
// tracking parameters, trailing slashes) to one canonical text, and hashes it for the
// near-duplicate test of the history.

#include <QString>

namespace quarlo {

struct NormalizeOptions {
    bool collapse_whitespace = true;
    bool normalize_unicode = true;
    bool strip_url_tracking = false;
    bool ignore_url_trailing_slash = false;
};

/// The canonical text; a null or empty input gives empty text. Never fails.
QString normalize_text_for_duplicate(const QString& text, const NormalizeOptions& options = {});
/// Lower-case hexadecimal SHA-256 of the canonical text's UTF-8 (lone surrogates as "?").
QString normalized_hash(const QString& text, const NormalizeOptions& options = {});
/// The same, given `text_hash`, the hash of the text's own UTF-8: a text the normaliser leaves
/// as it is is not encoded and hashed again.
QString normalized_hash(const QString& text, const NormalizeOptions& options,
                        const QString& text_hash);
/// Rewrites every http(s) link of the text; a link that cannot be split stays as it was.
QString normalize_urls(const QString& text, bool strip_tracking, bool ignore_trailing_slash);

}  // namespace quarlo
