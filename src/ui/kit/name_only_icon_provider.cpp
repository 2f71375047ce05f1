/*
 * Decides by the entry's kind first, and for regular files by the name's extension.
 */
#include "ui/kit/name_only_icon_provider.h"

#include <QFileInfo>
#include <QIcon>

namespace quarlo {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (!info.isFile())
        return icon(File);
    // Passing the bare name with MatchExtension keeps the content out of the match; an unknown
    // extension gets the default type.
    const QMimeType type = mime_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), icon(File));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Qt's own answer reads only regular files.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType type = mime_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // The comment is the readable description; the MIME name stands in without one.
    return type.comment().isEmpty() ? type.name() : type.comment();
}

}  // namespace quarlo
