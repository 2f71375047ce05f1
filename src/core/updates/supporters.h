#pragma once
// The public list of the program's supporters: downloaded from the web host, validated, and
// kept in a local cache file so that it can be shown offline.

#include "core/updates/supporters_result.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace quarlo {

class FetchAbort;

inline constexpr qint64 MAX_SUPPORTERS_RESPONSE_BYTES = 524288;
inline constexpr int MAX_SUPPORTERS = 500;

/// The list's HTTPS address on `host`; empty for no host.
QString supporters_list_url(const QString& host);
/// The list's address on the build's web host; empty when the build names none.
QString default_supporters_url();
/// "supporters_cache.json" in the per-user data folder.
QString supporters_cache_file();

/// A supporters document that cannot be used; its text says why.
class SupportersError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The names, note and date of a parsed document (`ok` true). Throws SupportersError.
SupportersResult parse_supporters_payload(const QVariant& payload);
/// Stores a result with `ok` true (others are ignored) in place of the cache, all at once.
/// Never throws; a failure keeps the previous cache.
void save_supporters_cache(const SupportersResult& result, const QString& cache_file = supporters_cache_file());
/// The cached list (`cached` true), or `ok` false with the reason. Never throws.
SupportersResult load_cached_supporters(const QString& cache_file = supporters_cache_file());

struct SupportersFetchOptions {
    /// Default: default_supporters_url().
    std::optional<QString> url;
    std::chrono::milliseconds timeout{8000};
    /// Default: supporters_cache_file().
    std::optional<QString> cache_file;
    bool use_cache = true;
    FetchAbort* abort = nullptr;
};

/// Downloads and caches the list; when that fails, the cached list with the failure in
/// `error`, or `ok` false. Never throws; blocks for the network: worker threads only.
SupportersResult fetch_supporters(const SupportersFetchOptions& options = {});

}  // namespace quarlo
