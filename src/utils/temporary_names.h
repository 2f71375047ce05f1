#pragma once
// Names of the program's own temporary files and folders. Only entries with these names may
// be deleted from a temporary folder: it can hold other programs' files too.

#include <QString>

namespace quarlo {

/// PNG files written for opening, dragging or sharing an image ("quarlo_clipboard_open_…png",
/// "quarlo_clipboard_XXXXXXXX.png"). Letter case does not matter.
bool is_temporary_image_name(const QString& name);
/// Folders of shares, the image editor, file restores and the Clipboard Stack
/// ("quarlo_clipboard_share_…", "quarlo-stack-…"). Letter case does not matter.
bool is_temporary_folder_name(const QString& name);

}  // namespace quarlo
