#pragma once
// File items to the clipboard or into a drag as real files: the item's snapshot is restored
// into a folder of the payload writer's restored snapshots (the folder of an earlier restore
// of it while intact), which stays for the receiving program to read and is deleted when
// more than FILE_DROP_DIR_LIMIT exist or at shutdown. Also the copy of an image item's
// bytes. Interface thread only.

#include "core/capture/restored_snapshots.h"
#include "core/store/record_keys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace quarlo {

class ItemClipboard;

class FileItemTransfer {
public:
    static constexpr int FILE_DROP_DIR_LIMIT = RestoredSnapshots::FOLDER_LIMIT;
    static inline const QString DROP_DIR_PREFIX = QStringLiteral("quarlo_clipboard_files_");

    explicit FileItemTransfer(ItemClipboard& clipboard);
    FileItemTransfer(const FileItemTransfer&) = delete;
    FileItemTransfer& operator=(const FileItemTransfer&) = delete;

    /// The files to offer: the snapshot restored into a drop folder, else the stored paths
    /// when every one still exists, else none.
    QStringList file_paths_for_clipboard_item(const Record& item);
    /// True when files went on the clipboard, false when only the path text did.
    bool copy_file_item_to_clipboard(const Record& item,
                                     const QString& reason = QStringLiteral("history-card-file-copy"));
    /// Sets the file URLs and their text on a drag's bundle; false, leaving it alone, when the
    /// item has no files to offer.
    bool apply_file_item_to_mime(QMimeData& mime, const Record& item);
    /// Throws std::runtime_error when the bytes do not decode.
    void copy_image_to_clipboard(const QByteArray& blob,
                                 const QString& reason = QStringLiteral("history-card-image-copy"));

    /// Deletes every folder of restored snapshots, newest first; errors are ignored.
    void cleanup_file_drop_dirs();
    /// The folders of restored snapshots, oldest use first.
    QStringList file_drop_dirs() const;

private:
    RestoredSnapshots::Restored file_paths(const Record& item);

    ItemClipboard& clipboard_;
};

}  // namespace quarlo
