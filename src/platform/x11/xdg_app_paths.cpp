/*
 * Works out the application's folders from environment variables, with fixed places under the home
 * folder as fallbacks. The plain roots are only computed, whereas the two private roots are also
 * created and checked through claim_private_dir, and come back empty when no folder passes.
 */
#include "platform/x11/xdg_app_paths.h"

#include "utils/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quarlo {
namespace {

// Unset, empty and relative values all give an empty string, so callers need a single test before
// falling back.
QString env_dir(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? QString() : QDir::cleanPath(value);
}

// A folder we may trust: a real directory (no symbolic link), ours, and closed to others.
bool claim_private_dir(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted at first, since an earlier run may have made it; the lstat
    // below decides, and it does not follow a symbolic link.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder left with mode 0755, for example, is narrowed to 0700; if that fails, the folder is
    // refused.
    return (st.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

}  // namespace

QString XdgAppPaths::roaming_root() const {
    return paths::roaming_root();
}

QString XdgAppPaths::local_root() const {
    if (QString dir = env_dir("LOCALAPPDATA"); !dir.isEmpty())
        return dir;
    if (QString dir = env_dir("XDG_CACHE_HOME"); !dir.isEmpty())
        return dir;
    return QDir::homePath() + QStringLiteral("/.cache");
}

QString XdgAppPaths::private_temp_root() const {
    // The user id keeps users apart when the base is a shared temporary folder.
    const QString name = QStringLiteral("quarlo-clipboard-") + QString::number(::getuid());
    for (const QString& base : {env_dir("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
        if (base.isEmpty())
            continue;
        const QString candidate = QDir(base).filePath(name);
        if (claim_private_dir(candidate))
            return candidate;
    }
    return {};
}

QString XdgAppPaths::private_cache_root() const {
    QString base = env_dir("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    // The base needs its whole chain of parents, while claim_private_dir creates just the last
    // level.
    if (!QDir().mkpath(base))
        return {};
    const QString candidate = QDir(base).filePath(QStringLiteral("quarlo-clipboard"));
    return claim_private_dir(candidate) ? candidate : QString();
}

QString XdgAppPaths::autostart_dir() const {
    const QString config = env_dir("XDG_CONFIG_HOME");
    return (config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config) +
           QStringLiteral("/autostart");
}

}  // namespace quarlo
