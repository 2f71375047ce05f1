#pragma once
// One read of the clipboard's current content, format by format.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarlo {

class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;
    /// The MIME types the content is offered in. Text offered under any name is also
    /// listed as "text/plain"; empty when the clipboard holds nothing.
    virtual QStringList formats() = 0;
    /// The content in one format ("text/plain" gives UTF-8); nullopt when not offered, the
    /// owner did not answer in time or the read was cancelled. At most `max_bytes` + 1 bytes
    /// are read: a longer content is cut there, so a result longer than `max_bytes` means
    /// the content is larger than that.
    virtual std::optional<QByteArray> data(const QString& format, qsizetype max_bytes) = 0;
    /// Ends a read in progress on another thread at once; later reads of this reader give
    /// nothing. Callable from any thread while the reader exists.
    virtual void cancel() {}

    /// True when the owner marked the content as secret (a password manager's hint).
    bool is_secret();
};

inline constexpr char SECRET_HINT_FORMAT[] = "x-kde-passwordManagerHint";

}  // namespace quarlo
