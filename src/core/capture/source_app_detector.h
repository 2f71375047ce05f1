#pragma once
// Names the application a copy came from: the foreground window at the moment of reading.

#include <QString>

#include <mutex>

namespace quarlo {

class ForegroundWindow;

struct ActiveAppDetails {
    QString source_app;  ///< friendly name, never empty ("Unknown" at worst)
    QString window_title;
    QString exe;  ///< lower-case process file name, empty when unknown
};

class SourceAppDetector {
public:
    explicit SourceAppDetector(ForegroundWindow& windows);

    ActiveAppDetails get_active_app_details();
    QString get_active_app_name();

    /// The friendly name of a process file name ("" when it is not a known program).
    static QString friendly_name(const QString& exe);
    static bool is_browser(const QString& exe);
    /// The site named by a browser window title, or empty.
    static QString site_from_browser_title(const QString& title);
    /// "Myapp" for "myapp.exe"; "Unknown" when nothing is left.
    static QString clean_process_name(const QString& exe);

private:
    bool process_info_available();

    ForegroundWindow& windows_;
    std::once_flag process_info_checked_;
    bool process_info_ = false;
};

}  // namespace quarlo
