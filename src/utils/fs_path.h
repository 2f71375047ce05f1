#pragma once
// A QString path as std::filesystem sees it: the file system's own bytes, so names that are
// not valid in the locale survive.

#include <QFile>
#include <QString>

#include <filesystem>

namespace quarlo {

inline std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace quarlo
