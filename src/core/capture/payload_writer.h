#pragma once
// Puts one stored item back on the clipboard with every representation it has, inside the
// self-copy guard so capture does not record it again.

#include "core/capture/restored_snapshots.h"
#include "core/store/record_keys.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QImage;
class QMimeData;

namespace quarlo {

class AppPaths;
class ClipboardAccess;
class SelfCopyGuard;

/// Sets `image` on `data` as image data, "image/png" and "image/bmp" (for programs that
/// ignore PNG).
void add_image_formats(QMimeData& data, const QImage& image);
/// The same with the image's PNG and BMP encoded already; an empty one is left out.
void add_image_formats(QMimeData& data, const QImage& image, const QByteArray& png,
                       const QByteArray& bmp);

/// Sets `paths` on `data` as local-file URLs (`text/uri-list`) and as a copy in
/// `x-special/gnome-copied-files`, the only form the GNOME family of file managers pastes.
void add_file_formats(QMimeData& data, const QStringList& paths);

class PayloadWriter {
public:
    PayloadWriter(ClipboardAccess& clipboard, SelfCopyGuard& guard, AppPaths& app_paths);

    /// Interface thread only. `formats` are the item's stored extra formats; a snapshot is
    /// restored into `temp_root`, or into a "quarlo-stack-" folder of restored() (the one of
    /// an earlier copy of it while intact). True when the clipboard now holds the item;
    /// never throws.
    bool apply_item_to_clipboard(const Record& item, const QList<Record>& formats = {},
                                 const QString& reason = QStringLiteral("stack"),
                                 const QString& temp_root = {});

    /// Puts the item's text, with its stored HTML, on the primary selection too, for a program
    /// whose only paste key reads that (xterm's Shift+Insert). Capture never reads the primary
    /// selection, so no guard is needed. Interface thread only; false when the item has no
    /// text or the platform no primary selection.
    bool apply_item_to_primary(const Record& item, const QList<Record>& formats = {});

    /// Writes prepared content inside the guard, which registers `payload` (the text
    /// written, or none) as its identity. Interface thread only; true when written.
    bool write(std::unique_ptr<QMimeData> data, const QString& reason,
               const std::optional<QByteArray>& payload);
    /// Writes new content (an edited text) outside the guard, so capture records it like any
    /// outside copy. Interface thread only; true when written.
    bool write_new_content(std::unique_ptr<QMimeData> data);

    /// The folders snapshots are restored into for the clipboard and for drops.
    RestoredSnapshots& restored() { return restored_; }

private:
    ClipboardAccess& clipboard_;
    SelfCopyGuard& guard_;
    RestoredSnapshots restored_;
};

}  // namespace quarlo
