#pragma once
// Item views write items the program already holds back to the clipboard through these, so
// that each write goes through the entry's one clipboard inside the self-copy guard and
// capture does not record the item again; new content (an edited text) is written outside
// the guard and captured like any outside copy.

#include <QString>

#include <memory>

class QMimeData;
class QPixmap;

namespace quarlo {

class PayloadWriter;

class ItemClipboard {
public:
    explicit ItemClipboard(PayloadWriter& writer);

    /// Interface thread only; `reason` goes to the guard's debug log. True when written.
    bool set_app_clipboard_text(const QString& value, const QString& reason);
    /// The bundle's text is its identity when it holds text and no URLs.
    bool set_app_clipboard_mime(std::unique_ptr<QMimeData> mime, const QString& reason);
    /// The image as image data, "image/png" and "image/bmp"; the sequence number is its only
    /// identity.
    bool set_app_clipboard_pixmap(const QPixmap& pixmap, const QString& reason);
    /// Plain text that the program has not stored yet, outside the guard. True when written.
    bool set_new_clipboard_text(const QString& value);

    PayloadWriter& writer() { return writer_; }

private:
    PayloadWriter& writer_;
};

}  // namespace quarlo
