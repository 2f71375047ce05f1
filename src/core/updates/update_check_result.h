#pragma once

#include <QMetaType>
#include <QString>

namespace quarlo {

/// The outcome of one update check.
struct UpdateCheckResult {
    /// The feed was fetched and understood.
    bool ok = false;
    QString current_version;
    /// The feed's version text, trimmed; empty when not ok.
    QString latest_version;
    /// Newer than the running version and not being skipped.
    bool update_available = false;
    /// Newer, but the version the user skipped, on an automatic check.
    bool skipped = false;
    /// "store" (packaged install) or "exe".
    QString channel = QStringLiteral("exe");
    /// Where the update is obtained for this channel; empty when not ok. Never from the feed.
    QString update_url;
    /// UTC "yyyy-MM-ddTHH:mm:ssZ", taken before the request.
    QString checked_at;
    QString error;
};

}  // namespace quarlo

Q_DECLARE_METATYPE(quarlo::UpdateCheckResult)
