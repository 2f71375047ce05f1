#pragma once
// The texts that describe stored items in every view: relative times, shortened links, file
// names and counts of file items (also when the paths survive only inside the snapshot),
// byte sizes, the programs items came from, search highlighting, favorite titles and
// category names. They read an item and never change it.

#include "core/store/record_keys.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quarlo::items {

/// The built-in favorite categories, in the order the menus offer them.
inline const QStringList DEFAULT_FAVORITE_CATEGORIES = {
    QStringLiteral("Work"), QStringLiteral("Personal"), QStringLiteral("Passwords"),
    QStringLiteral("General")};

struct FileFolderCounts {
    int files = 0;
    int folders = 0;

    friend bool operator==(const FileFolderCounts&, const FileFolderCounts&) = default;
};

/// What a drag image says of an item: its name and its kind, translated.
struct DragLabel {
    QString name;
    QString kind;
};

/// A stored time: ISO text ending in Z, with an offset, or without a zone (read as UTC), its
/// date and time parted by "T" or a blank. Invalid for a value that is no time.
QDateTime stored_time(const QString& iso);
/// The age of a stored time ("time.just_now", "time.minutes_ago", ...); a time without a
/// zone is UTC; empty for a value that is no time.
QString fmt_time(const QString& iso, const Clock& clock = system_clock());
/// Characters at the start of a text in which the menus and the detail drawer look for links
/// and colour codes: a scan of megabytes takes half a second.
inline constexpr qsizetype SCANNED_TEXT_LIMIT = 20000;
/// The part of the item's text that is looked through for links and colour codes.
QString scanned_text(const Record& item);
/// The text, or its first `n` characters followed by "…".
QString shorten(const QString& url, int n = 55);
/// The last path component of every non-blank line (the trimmed line when it has none).
QStringList file_names_from_text(const QString& text);
/// The one-line description of a file item.
QString file_display_text(const Record& item);
/// Existing files and folders among the paths, or the snapshot's roots when paths are gone.
FileFolderCounts file_folder_counts(const Record& item);
/// The snapshot's top-level files and folders; (0, 0) for an unreadable archive.
FileFolderCounts snapshot_file_folder_counts(const QByteArray& blob);
DragLabel drag_file_name_and_kind(const Record& item);
DragLabel drag_text_name_and_kind(const Record& item);
/// The cards' summary line of a file item ("2 files - 1.5 KB - Snapshot").
QString file_summary(const Record& item);
/// "1023 B", "1.5 KB", … up to GB, in the language's units.
QString format_bytes(qint64 value);
/// Whether a stored source names a program: not empty, and not the capture's "Unknown".
bool is_known_source(const QString& source);
/// The source as the views show it: the program's name, else "common.unknown".
QString source_app_label(const QString& source);
/// The text as HTML with every case-insensitive match of the trimmed query highlighted.
QString highlight_preview(const QString& text, const QString& query);
QString favorite_display_title(const Record& item);
/// The text put beside a file item's URLs: its file names, else its stored text, else the
/// restored paths.
QString file_clipboard_text(const Record& item, const QStringList& materialized_paths = {});
/// Why an item could not be written back to the clipboard: gone from the store, a file item
/// with neither its files nor a snapshot, or else a general line.
QString copy_failure_text(const Record& item, bool still_stored);
/// A translated label without the pictograms some languages put in front.
QString plain_action_label(const QString& value);
/// The shown name of a favorite category.
QString category_label(const QString& category);

}  // namespace quarlo::items
