/*
 * Creates temporary PNG files and sees to it that they are deleted, at once, later or in a sweep.
 * Paths from callers and from the sweep pass an ownership check on folder and file name before
 * they can be deleted or remembered. A file to be deleted later goes into a pending set and gets a
 * timer; a failed attempt starts the next timer, and success takes the path out of the set. The
 * mutex guards only that set and is released before files are deleted or timers started.
 */
#include "ui/items/temp_png_registry.h"

#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTempPng, "item_card")

namespace quarlo {
namespace {

// Has to agree with the {8} in the list-drag pattern of is_owned_png_name, or files named with
// LIST_DRAG_PREFIX would no longer be recognised.
constexpr int TEMP_NAME_RANDOM_LENGTH = 8;
constexpr char TEMP_NAME_ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789_";

// The array's size counts the closing zero byte, hence the minus one: 37 characters give indexes 0
// to 36, and eight of them about 3.5 trillion names.
QString random_temp_name_part() {
    QString part;
    for (int i = 0; i < TEMP_NAME_RANDOM_LENGTH; ++i)
        part += QLatin1Char(TEMP_NAME_ALPHABET[QRandomGenerator::system()->bounded(
            int(sizeof(TEMP_NAME_ALPHABET) - 1))]);
    return part;
}

// A name such as quarlo_clipboard_open_x.png passes by its prefix, whatever follows it.
// quarlo_clipboard_ab12cd_9.png passes by the pattern, with exactly eight characters, while
// quarlo_clipboard_notes.png has only five and is refused.
bool is_owned_png_name(const QString& name) {
    if (!name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return false;
    // The prefixes are compared with case; the list-drag form without.
    for (const QString& prefix : {TempPngRegistry::OPEN_PREFIX, TempPngRegistry::DRAG_PREFIX,
                                  TempPngRegistry::FAVORITE_PREFIX}) {
        if (name.startsWith(prefix))
            return true;
    }
    static const QRegularExpression list_drag(
        QStringLiteral("\\Aquarlo_clipboard_[a-z0-9_]{8}\\.png\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return list_drag.match(name).hasMatch();
}

}  // namespace

// errno is read only when unlink has failed, so an old value cannot leak in. For a symbolic link,
// unlink removes the link and leaves its target.
bool safe_unlink(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

TempPngRegistry::TempPngRegistry(AppPaths& paths) : paths_(paths) {}

TempPngRegistry::~TempPngRegistry() {
    cleanup_pending_temp_unlinks();
}

// canonicalFilePath gives an empty string for a folder that does not exist, so callers need to
// test only for empty.
QString TempPngRegistry::temp_png_root() const {
    const QString root = paths_.private_temp_root();
    return root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
}

std::optional<QString> TempPngRegistry::owned_temp_png_path(const QString& path,
                                                            const QString& temp_root) const {
    if (path.isEmpty())
        return std::nullopt;
    const QString root = temp_root.isEmpty() ? temp_png_root() : QFileInfo(temp_root).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    // Only the parent folder is resolved, not the last component: a link with an owned name stands
    // for itself and not for its target. The parent must equal the root exactly, so files in
    // subfolders are refused.
    const QFileInfo info(QDir::current().absoluteFilePath(path));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || parent != root || !is_owned_png_name(info.fileName()))
        return std::nullopt;
    return info.absoluteFilePath();
}

// The new file is not pending yet; the caller hands it over with schedule_temp_unlink. The prefix
// must be one that is_owned_png_name accepts, or that later deletion is refused.
std::optional<QString> TempPngRegistry::write_temp_png(const QString& prefix, const QImage& image) const {
    const QString root = temp_png_root();
    if (root.isEmpty() || image.isNull())
        return std::nullopt;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = QDir(root).filePath(prefix + random_temp_name_part() + QStringLiteral(".png"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Only a name already taken is worth another try with new random characters; other
            // failures, such as a folder without write permission, would just repeat.
            if (QFileInfo::exists(path))
                continue;
            return std::nullopt;
        }
        // flush brings out write errors still held back in the buffer, such as a full disk, before
        // the file is reported as written. A partly written file is removed below.
        const bool written = image.save(&file, "PNG") && file.flush();
        file.close();
        if (written)
            return path;
        safe_unlink(path);
        return std::nullopt;
    }
    return std::nullopt;
}

bool TempPngRegistry::track_temp_unlink(const QString& path, int delay_ms) {
    const std::optional<QString> owned = owned_temp_png_path(path);
    if (!owned)
        return false;
    track_owned(*owned, delay_ms);
    return true;
}

// Takes only paths that owned_temp_png_path has returned. A path already pending keeps its running
// timer and the new delay is ignored: after a schedule with 300000 ms, a failed immediate deletion
// does not bring the next attempt forward to 30000 ms.
void TempPngRegistry::track_owned(const QString& owned, int delay_ms) {
    {
        std::lock_guard lock(temp_unlink_lock_);
        if (pending_temp_unlinks_.contains(owned))
            return;
        pending_temp_unlinks_.insert(owned);
    }
    queue_temp_unlink_attempt(owned, delay_ms);
}

void TempPngRegistry::queue_temp_unlink_attempt(const QString& path, int delay_ms) {
    // Without an event loop the file stays pending until exit.
    if (!QCoreApplication::instance())
        return;
    QTimer::singleShot(std::max(0, delay_ms), &timer_context_, [this, path] { attempt_temp_unlink(path); });
}

// The path may have left the set while the timer ran, for example through
// unlink_temp_now_or_retry, and the late timer then does nothing. A retry queues its timer
// directly, since track_owned would return early for a path still in the set.
void TempPngRegistry::attempt_temp_unlink(const QString& path) {
    {
        std::lock_guard lock(temp_unlink_lock_);
        if (!pending_temp_unlinks_.contains(path))
            return;
    }
    if (safe_unlink(path)) {
        std::lock_guard lock(temp_unlink_lock_);
        pending_temp_unlinks_.remove(path);
        return;
    }
    // A file another program keeps open is retried for as long as the program runs.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        queue_temp_unlink_attempt(path, TEMP_UNLINK_RETRY_DELAY_MS);
}

void TempPngRegistry::schedule_temp_unlink(const QString& path) {
    track_temp_unlink(path, TEMP_UNLINK_INITIAL_DELAY_MS);
}

// On success the path also leaves the pending set; a timer still running for it finds it missing
// and stops there.
bool TempPngRegistry::unlink_temp_now_or_retry(const QString& path) {
    const std::optional<QString> owned = owned_temp_png_path(path);
    if (!owned)
        return false;
    if (safe_unlink(*owned)) {
        std::lock_guard lock(temp_unlink_lock_);
        pending_temp_unlinks_.remove(*owned);
        return true;
    }
    track_owned(*owned, TEMP_UNLINK_RETRY_DELAY_MS);
    return false;
}

QStringList TempPngRegistry::cleanup_stale_temp_pngs(const QString& temp_root,
                                                     std::optional<qint64> now,
                                                     qint64 min_age_seconds) {
    const QString root = temp_root.isEmpty() ? temp_png_root() : QFileInfo(temp_root).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QDir dir(root);
    if (!dir.isReadable())
        return {};
    // With now at 1000 and a minimum age of 300 the cutoff is 700: a file modified at 700 is
    // deleted, one modified at 701 stays. A negative age counts as 0.
    const qint64 cutoff = now.value_or(QDateTime::currentSecsSinceEpoch()) - std::max<qint64>(0, min_age_seconds);
    QStringList removed;
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const std::optional<QString> owned = owned_temp_png_path(path, root);
        if (!owned)
            continue;
        struct stat st {};
        // lstat looks at the entry itself, so links and folders with an owned name fail the
        // regular-file test and are left alone.
        if (::lstat(QFile::encodeName(*owned).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_mtime > cutoff)
            continue;
        if (safe_unlink(*owned))
            removed.append(*owned);
        else
            track_owned(*owned, TEMP_UNLINK_RETRY_DELAY_MS);
    }
    if (!removed.isEmpty())
        qCDebug(lcTempPng, "Removed %lld stale temporary image(s).", static_cast<long long>(removed.size()));
    return removed;
}

// Works on a copy, because successful deletions change the set during the loop. It starts no
// timers and so needs no event loop; files that cannot be deleted stay in the set.
void TempPngRegistry::cleanup_pending_temp_unlinks() {
    QSet<QString> pending;
    {
        std::lock_guard lock(temp_unlink_lock_);
        pending = pending_temp_unlinks_;
    }
    for (const QString& path : pending) {
        if (safe_unlink(path)) {
            std::lock_guard lock(temp_unlink_lock_);
            pending_temp_unlinks_.remove(path);
        }
    }
}

// Compares exact strings, so it expects the absolute path as owned_temp_png_path returns it.
bool TempPngRegistry::is_pending(const QString& path) const {
    std::lock_guard lock(temp_unlink_lock_);
    return pending_temp_unlinks_.contains(path);
}

QStringList TempPngRegistry::pending() const {
    std::lock_guard lock(temp_unlink_lock_);
    QStringList paths = pending_temp_unlinks_.values();
    paths.sort();
    return paths;
}

// Built on the first call and destroyed at normal process exit, when the destructor makes the last
// deletion attempt.
TempPngRegistry& temp_png_registry() {
    static TempPngRegistry instance(app_paths());
    return instance;
}

}  // namespace quarlo
