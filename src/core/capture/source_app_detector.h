#pragma once
// Names the application a copy came from: the program that owns the clipboard, or the
// foreground window at the moment of reading when the owner cannot be told. This program is
// never a copy's source: its own copies, and those made while one of its windows is in front
// by a program that cannot be told, have an unknown source.

#include "platform/foreground_window.h"

#include <QString>

#include <mutex>
#include <optional>

namespace quarlo {

struct ActiveAppDetails {
    QString source_app;  ///< friendly name, never empty ("Unknown" at worst)
    QString window_title;
    QString exe;  ///< lower-case process file name, empty when unknown
};

class SourceAppDetector {
public:
    /// `own_process`: the process whose windows are passed over (this one's by default).
    explicit SourceAppDetector(ForegroundWindow& windows, std::optional<qint64> own_process = current_process());

    ActiveAppDetails get_active_app_details();
    QString get_active_app_name();

    /// The friendly name of a process file name or window class, lower-cased ("" when it is
    /// not a known program).
    static QString friendly_name(const QString& exe);
    static bool is_browser(const QString& exe);
    /// The site named by a browser window title, or empty.
    static QString site_from_browser_title(const QString& title);
    /// "Myapp" for "myapp.exe"; "Unknown" when nothing is left.
    static QString clean_process_name(const QString& exe);

    static qint64 current_process();

private:
    bool process_info_available();
    std::optional<ActiveAppDetails> owner_details();
    ActiveAppDetails foreground_details();
    /// The foreground window unless it is one of ours.
    std::optional<WindowId> outside_window();

    ForegroundWindow& windows_;
    std::optional<qint64> own_process_;
    std::once_flag process_info_checked_;
    bool process_info_ = false;
};

}  // namespace quarlo
