/*
 * Redirects the process environment into a temporary folder and gives tests small file helpers.
 * The constructor saves the old values before setting new ones, and the destructor puts them back.
 * The variables are process-wide, so nested objects must end in reverse order.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

namespace quarlo::test {
namespace {

// A name set in the constructor but missing here would not be restored.
const QByteArray VARS[] = {"HOME", "APPDATA", "LOCALAPPDATA", "XDG_DATA_HOME",
                           "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

}  // namespace

TestEnvironment::TestEnvironment() {
    for (const QByteArray& name : VARS) {
        saved_.insert(name, qEnvironmentVariableIsSet(name.constData())
                                ? std::optional<QByteArray>(qgetenv(name.constData()))
                                : std::nullopt);
    }
    const auto set = [this](const char* name, const QString& relative) {
        const QString p = dir_.filePath(relative);
        QDir().mkpath(p);
        qputenv(name, QFile::encodeName(p));
    };
    set("HOME", QStringLiteral("home"));
    set("APPDATA", QStringLiteral("roaming"));
    set("LOCALAPPDATA", QStringLiteral("local"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    set("TMPDIR", QStringLiteral("tmp"));
    // XDG wants the runtime folder accessible to its owner alone, mode 0700.
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TestEnvironment::~TestEnvironment() {
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
        // A variable that was unset is removed again, since an empty value differs from none.
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QString TestEnvironment::appDir() const {
    return dir_.filePath(QStringLiteral("roaming/Quarlo Clipboard"));
}

QByteArray noiseBytes(qsizetype size) {
    QByteArray out(size, '\0');
    // Xorshift would stay at zero from a zero seed; a fixed one repeats the same bytes.
    quint32 x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check returns from this helper only, so the caller still runs on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads like an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace quarlo::test
