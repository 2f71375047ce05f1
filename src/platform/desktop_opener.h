#pragma once
// Hand-offs to the desktop: links to the browser or mail program, files to their default
// viewer, paths to the file manager. Everything that leaves the program this way goes through
// the one process-wide opener, which tests replace so that no program is started.

#include <QString>

class QUrl;

namespace quarlo {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    /// Opens a web, mail or file URL with the desktop's handler for it; false when the
    /// desktop refused.
    virtual bool open(const QUrl& url) = 0;
    /// Shows a file selected in the desktop's file manager, or opens a folder; false when
    /// neither could be done.
    virtual bool show_in_folder(const QString& path) = 0;
};

/// The desktop's own opener on this platform.
DesktopOpener& system_desktop_opener();
/// The opener in use: the desktop's own unless a replacement is installed. Interface thread
/// only.
DesktopOpener& desktop_opener();
/// Installs `opener` in place of the desktop's; null puts the desktop's back. Returns the
/// replacement that was installed before (null for none).
DesktopOpener* set_desktop_opener(DesktopOpener* opener);

/// Opens an accepted web or mail link (see link_recognition.h) through the opener; false when
/// the link is refused or the desktop reports failure.
bool open_url(const QString& raw);

}  // namespace quarlo
