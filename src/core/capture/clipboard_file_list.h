#pragma once
// File selections as file managers put them on the clipboard: `text/uri-list` (one URI a
// line), and `x-special/gnome-copied-files` ("copy" or "cut", a newline, the URIs), which
// the GNOME family of file managers pastes from.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace quarlo {

class ClipboardReader;

inline constexpr char URI_LIST_FORMAT[] = "text/uri-list";
inline constexpr char GNOME_COPIED_FILES_FORMAT[] = "x-special/gnome-copied-files";

/// The local paths of a `text/uri-list`, comments and other URLs left out. NULs and the
/// blanks around each line are dropped, as no path holds a NUL.
QStringList paths_from_uri_list(const QByteArray& list);
/// The local paths of an `x-special/gnome-copied-files` value, copied or cut; empty when it
/// does not begin with either word.
QStringList paths_from_gnome_copied_files(const QByteArray& value);
/// The `x-special/gnome-copied-files` value that offers `urls` as a copy.
QByteArray gnome_copied_files(const QList<QUrl>& urls);
/// The local paths the clipboard offers as a file list, from its `text/uri-list`, else its
/// `x-special/gnome-copied-files`; empty when it offers none. Nullopt when a list could not
/// be read or is longer than `max_bytes`: half a list would name a path never copied.
std::optional<QStringList> read_offered_paths(ClipboardReader& reader, qsizetype max_bytes);

}  // namespace quarlo
