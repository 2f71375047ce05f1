#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quarlo {

/// The supporters list from one download or cache read.
struct SupportersResult {
    /// A list is available (downloaded, or read from the cache).
    bool ok = false;
    /// Display names in document order: at most 500, each trimmed, non-empty, at most 120
    /// characters.
    QStringList supporters;
    QString note;
    /// The list's own update time, shown as it stands.
    QString updated_at;
    /// Why nothing is available, or, for a list from the cache, why the download failed.
    QString error;
    /// Read from the cache file (also set when that read failed).
    bool cached = false;
};

}  // namespace quarlo

Q_DECLARE_METATYPE(quarlo::SupportersResult)
