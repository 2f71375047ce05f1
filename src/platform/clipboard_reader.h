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
    /// The content in one format ("text/plain" gives UTF-8); nullopt when not offered or the
    /// owner did not answer in time.
    virtual std::optional<QByteArray> data(const QString& format) = 0;

    /// True when the owner marked the content as secret (a password manager's hint).
    bool is_secret();
};

inline constexpr char SECRET_HINT_FORMAT[] = "x-kde-passwordManagerHint";

}  // namespace quarlo
