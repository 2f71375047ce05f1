#pragma once
// One check of the maker's update feed, and the rules around it: comparing versions, the
// install channel and where an update is obtained.

#include "core/updates/update_check_result.h"
#include "utils/constants.h"

#include <QString>

#include <chrono>
#include <optional>

namespace quarlo {

class ConfigManager;
class FetchAbort;

inline constexpr int DEFAULT_UPDATE_INTERVAL_MS = 43200000;
inline constexpr int DEFAULT_INITIAL_DELAY_MS = 0;
inline constexpr qint64 MAX_UPDATE_RESPONSE_BYTES = 1048576;

/// The feed's HTTPS address on `host`; empty for no host.
QString update_feed_url(const QString& host);
/// The feed's address on the build's web host; empty when the build names none.
QString default_update_url();
/// The Store's product page of this program.
QString store_url();
/// The product's web page.
QString website_url();

/// 1 when `left` is the newer version, -1 when it is the older, 0 when they are equal.
/// Pieces are split at "." and "-"; of each only its decimal digits count.
int compare_versions(const QString& left, const QString& right);
/// "store" when the process has a package identity, else "exe".
QString detect_install_channel();
/// The Store page for the channel "store" (any case, surrounding blanks ignored), else the
/// product's web page.
QString update_destination(const QString& channel);

struct UpdateFetchOptions {
    QString current_version = QString::fromLatin1(APP_VERSION);
    /// Default: default_update_url().
    std::optional<QString> update_url;
    /// Default: detect_install_channel().
    std::optional<QString> channel;
    std::chrono::milliseconds timeout{10000};
    bool manual = false;
    /// Where `skip_update_version` is read; default: cfg().
    ConfigManager* settings = nullptr;
    FetchAbort* abort = nullptr;
};

/// Performs one check; every failure is a result with `ok` false. Blocks for the network:
/// worker threads only.
UpdateCheckResult fetch_latest_update(const UpdateFetchOptions& options = {});

}  // namespace quarlo
