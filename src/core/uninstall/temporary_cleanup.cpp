/*
 * Goes through the direct entries of one folder and deletes those whose name and kind both match,
 * without searching inside any other subfolder.
 */
#include "core/uninstall/temporary_cleanup.h"

#include "core/uninstall/cleanup_error.h"
#include "core/uninstall/cleanup_filesystem.h"
#include "utils/temporary_names.h"

#include <QFileInfo>

namespace quarlo {

void remove_program_temporaries(const QString& folder) {
    using namespace cleanup_fs;
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    const std::optional<QStringList> names = list_names(folder);
    if (!names)
        throw CleanupError(QStringLiteral("Could not inspect the temporary directory: ") + folder);
    for (const QString& name : *names) {
        const QString path = child(folder, name);
        // A link passes for either kind, so both name patterns can claim it. A real folder named
        // like an image stays, as does a real file named like a temporary folder.
        const EntryKind kind = entry_kind(path);
        const bool file_like = kind == EntryKind::File || kind == EntryKind::Link;
        const bool folder_like = kind == EntryKind::Folder || kind == EntryKind::Link;
        if (file_like && is_temporary_image_name(name))
            delete_file(path);
        else if (folder_like && is_temporary_folder_name(name))
            delete_tree(path);
    }
}

}  // namespace quarlo
