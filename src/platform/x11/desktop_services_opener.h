#pragma once

#include "platform/desktop_opener.h"

namespace quarlo {

/// Opens URLs through Qt's desktop services (xdg-open and friends) and shows files through
/// the freedesktop FileManager1 service when a file manager offers it (running, or started by
/// the session bus); without one, or when it answers with an error, the folder is opened.
class DesktopServicesOpener : public DesktopOpener {
public:
    bool open(const QUrl& url) override;
    bool show_in_folder(const QString& path) override;
};

}  // namespace quarlo
