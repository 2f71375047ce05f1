#pragma once

#include <QString>

namespace quarlo {

/// One item to share, as the caller built it. Null texts stand for "none".
struct WindowsSharePayload {
    /// "file", "link", "text" or "image".
    QString kind;
    QString title;
    QString text;
    QString web_link;
    QString file_path;
};

}  // namespace quarlo
