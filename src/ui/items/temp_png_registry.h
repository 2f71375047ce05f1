#pragma once
// The program's temporary PNG files (images opened in the desktop's viewer, dragged images):
// which files in the private temporary root are ours, their deferred deletion with retries,
// one last attempt at exit, and the sweep at start-up of files earlier runs left behind.
// A path that is not owned is never deleted, tracked or swept.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class QImage;

namespace quarlo {

class AppPaths;

class TempPngRegistry {
public:
    static constexpr int TEMP_UNLINK_INITIAL_DELAY_MS = 300000;
    static constexpr int TEMP_UNLINK_RETRY_DELAY_MS = 30000;
    static constexpr qint64 STALE_TEMP_MIN_AGE_SECONDS = 300;
    /// Name prefixes of owned files; only the first is written here.
    static inline const QString OPEN_PREFIX = QStringLiteral("quarlo_clipboard_open_");
    static inline const QString DRAG_PREFIX = QStringLiteral("quarlo_clipboard_drag_");
    static inline const QString FAVORITE_PREFIX = QStringLiteral("quarlo_clipboard_favorite_");
    /// The prefix of list-drag files, followed by exactly 8 characters.
    static inline const QString LIST_DRAG_PREFIX = QStringLiteral("quarlo_clipboard_");

    explicit TempPngRegistry(AppPaths& paths);
    /// Makes the last deletion attempt for the files still pending.
    ~TempPngRegistry();
    TempPngRegistry(const TempPngRegistry&) = delete;
    TempPngRegistry& operator=(const TempPngRegistry&) = delete;

    /// The per-user private temporary root with every link resolved; empty when there is none.
    QString temp_png_root() const;
    /// The absolute, unresolved path when `path` names an owned file directly inside
    /// `temp_root` (default: temp_png_root()); nullopt otherwise, also on any resolving error.
    std::optional<QString> owned_temp_png_path(const QString& path, const QString& temp_root = {}) const;

    /// Writes `image` as PNG to a new file named `prefix` + 8 random characters + ".png" in
    /// the root (created exclusively, mode 0600). The path, or nullopt on failure.
    std::optional<QString> write_temp_png(const QString& prefix, const QImage& image) const;

    /// Hands an owned file over for deletion after TEMP_UNLINK_INITIAL_DELAY_MS.
    void schedule_temp_unlink(const QString& path);
    /// Deletes an owned file now: true when it is gone; on failure it is handed over with the
    /// retry delay and the result is false. False, doing nothing, for a path not owned.
    bool unlink_temp_now_or_retry(const QString& path);
    /// The start-up sweep: deletes owned regular files of the root whose modification time is
    /// at least `min_age_seconds` before `now` (seconds since the epoch, default the current
    /// time); returns their paths.
    QStringList cleanup_stale_temp_pngs(const QString& temp_root = {},
                                        std::optional<qint64> now = std::nullopt,
                                        qint64 min_age_seconds = STALE_TEMP_MIN_AGE_SECONDS);
    /// One deletion attempt for every pending file; nothing is retried afterwards.
    void cleanup_pending_temp_unlinks();

    bool is_pending(const QString& path) const;
    QStringList pending() const;

private:
    bool track_temp_unlink(const QString& path, int delay_ms);
    void track_owned(const QString& owned, int delay_ms);
    void queue_temp_unlink_attempt(const QString& path, int delay_ms);
    void attempt_temp_unlink(const QString& path);

    AppPaths& paths_;
    // Owns the deletion timers: they end with the registry.
    QObject timer_context_;
    mutable std::mutex temp_unlink_lock_;
    QSet<QString> pending_temp_unlinks_;
};

/// Deletes a file; a file that is already gone counts as deleted.
bool safe_unlink(const QString& path);

/// The process-wide registry over the platform's private temporary root.
TempPngRegistry& temp_png_registry();

}  // namespace quarlo
