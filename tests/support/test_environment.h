#pragma once
// Points HOME, APPDATA, LOCALAPPDATA and the XDG folders at a private temporary folder for
// the lifetime of the object, so no test touches the user's real folders or another test's.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace quarlo::test {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    /// The per-user folder of the program under this environment.
    QString appDir() const;

private:
    QTemporaryDir dir_;
    QHash<QByteArray, std::optional<QByteArray>> saved_;
};

/// `size` bytes that do not compress, the same at every call.
QByteArray noiseBytes(qsizetype size);
/// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace quarlo::test
