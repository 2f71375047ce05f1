/*
 * Maps each application root to a fixed subfolder of one base folder and creates it on request, so
 * a caller can write into it at once.
 */
#include "platform/fake/fake_app_paths.h"

#include <QDir>
#include <QFile>

namespace quarlo {

FakeAppPaths::FakeAppPaths(QString base) : base_(std::move(base)) {}

QString FakeAppPaths::sub(const char* name) const {
    const QString path = QDir(base_).filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    return path;
}

QString FakeAppPaths::private_sub(const char* name) const {
    const QString path = sub(name);
    // Set on each call, since mkpath leaves the mode of an existing folder alone; the owner's
    // execute right is what lets the folder be entered.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    return path;
}

QString FakeAppPaths::roaming_root() const {
    return sub("roaming");
}

QString FakeAppPaths::local_root() const {
    return sub("local");
}

QString FakeAppPaths::private_temp_root() const {
    return private_sub("private-tmp");
}

QString FakeAppPaths::private_cache_root() const {
    return private_sub("private-cache");
}

QString FakeAppPaths::autostart_dir() const {
    return sub("autostart");
}

}  // namespace quarlo
