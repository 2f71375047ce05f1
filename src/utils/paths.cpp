/*
 * Derives the program's paths from two places: the per-user root that roaming_root reads from the
 * environment, and the read-only resources that bundle_root locates from the running executable.
 * Most functions just join fixed names to one of these and need nothing to exist. ensure_dirs is
 * the one that changes the disk, making the per-user folders through create_user_folder.
 */
#include "utils/paths.h"

#include "utils/constants.h"
#include "utils/folder_creation_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarlo::paths {
namespace {

// A variable set to an empty string counts as unset.
QString env_dir(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

QString join(const QString& dir, const QString& name) {
    return QDir::cleanPath(dir + QLatin1Char('/') + name);
}

// mkpath that tells why it failed.
void create_user_folder(const QString& dir) {
    QStringList missing;
    QString current = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // Climbs to the nearest existing ancestor. If only /home/u exists for /home/u/.local/share,
    // missing ends as /home/u/.local, /home/u/.local/share: outermost first, the order mkdir
    // needs.
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        // The file system root is its own parent; without this the loop would not end.
        if (parent == current)
            break;
        current = parent;
    }
    if (!QFileInfo(current).isDir())
        throw FolderCreationError(dir, current + QStringLiteral(" is not a folder"));
    for (const QString& folder : std::as_const(missing)) {
        // EEXIST is no failure, since another process may have made the folder after the look
        // above. Whether it really is a folder, and whose, is settled below.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
            throw FolderCreationError(dir, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Checked on the opened folder: what another user made there beforehand, or a link to a
    // folder of theirs, is never where the history goes.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FolderCreationError(dir, dir + QStringLiteral(" is not a folder"));
    struct stat info {};
    // A failed fstat counts as foreign. The effective user is compared, so a run as root is
    // refused in another user's folder.
    const bool own = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    ::close(fd);
    if (!own)
        throw FolderCreationError(dir, QStringLiteral("another user owns ") + dir);
}

}  // namespace

QString roaming_root() {
    if (QString dir = env_dir("APPDATA"); !dir.isEmpty())
        return dir;
    // The XDG rules say a relative path here is to be ignored.
    if (QString dir = env_dir("XDG_DATA_HOME"); !dir.isEmpty() && QDir::isAbsolutePath(dir))
        return dir;
    return join(QDir::homePath(), QStringLiteral(".local/share"));
}

QString appdata_root(const QString& name) {
    return join(roaming_root(), name);
}

QString config_path(const QString& name) {
    return join(appdata_root(name), QStringLiteral("config.json"));
}

QString app_dir() {
    return appdata_root(QString::fromUtf8(APP_NAME));
}

QString data_dir() {
    return join(app_dir(), QStringLiteral("data"));
}

QString log_dir() {
    return join(app_dir(), QStringLiteral("logs"));
}

QString config_file() {
    return config_path(QString::fromUtf8(APP_NAME));
}

QString log_file() {
    return join(log_dir(), QStringLiteral("quarlo_clipboard.log"));
}

QString default_db_path() {
    return join(data_dir(), QStringLiteral("data.db"));
}

void ensure_dirs() {
    // Parents come before the folders inside them. config.json lies directly in app_dir, so the
    // last entry repeats the first, which creates nothing and only checks the owner again.
    for (const QString& dir :
         {app_dir(), data_dir(), log_dir(), QFileInfo(config_file()).absolutePath()})
        create_user_folder(dir);
}

QString executable_path() {
    // Linux keeps this link to the running binary. If it cannot be read the result is empty, and
    // is_frozen then answers true.
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target;
}

bool is_frozen() {
    // The closing slash keeps a sibling apart: with a build folder /src/build, /src/build2/app
    // does not match.
    const QString build = QDir::cleanPath(QStringLiteral(QUARLO_BUILD_DIR)) + QLatin1Char('/');
    return !executable_path().startsWith(build);
}

QString project_root() {
    return QDir::cleanPath(QStringLiteral(QUARLO_SOURCE_DIR));
}

QString install_root() {
    return is_frozen() ? QFileInfo(executable_path()).absolutePath() : project_root();
}

QString bundle_root() {
    if (is_frozen()) {
        // Relative to the executable's folder. When no such folder exists, the resources are
        // expected beside the executable.
        const QString shared = join(install_root(), QStringLiteral(QUARLO_INSTALLED_RESOURCES));
        if (QFileInfo(shared).isDir())
            return shared;
    }
    return install_root();
}

QString resource_path(const QStringList& parts) {
    // An empty list gives bundle_root itself.
    return join(bundle_root(), parts.join(QLatin1Char('/')));
}

QString assets_dir() {
    return resource_path({QStringLiteral("assets")});
}

QString locale_dir() {
    return resource_path({QStringLiteral("locales")});
}

QString icon_window() {
    return join(assets_dir(), QStringLiteral("icon-window.ico"));
}

QString brand_dir() {
    return join(assets_dir(), QStringLiteral("branding"));
}

QString brand_default_svg() {
    return join(brand_dir(), QStringLiteral("quarlo-clipboard-manager.svg"));
}

QString brand_dark_svg() {
    return join(brand_dir(), QStringLiteral("quarlo-clipboard-manager-dark.svg"));
}

QString brand_white_svg() {
    return join(brand_dir(), QStringLiteral("quarlo-clipboard-manager-white.svg"));
}

QString brand_black_svg() {
    return join(brand_dir(), QStringLiteral("quarlo-clipboard-manager-black.svg"));
}

QString install_defaults_path() {
    // Taken from install_root, not bundle_root: an installed program looks beside its executable.
    return join(install_root(), QStringLiteral("install_defaults.json"));
}

}  // namespace quarlo::paths
