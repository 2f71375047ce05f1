#include "store_fixture.h"

#include <QMutex>

namespace quarlo::test {
namespace {

QMutex capture_mutex;
LogCapture* current = nullptr;

}  // namespace

LogCapture::LogCapture(const char* category) : category_(category) {
    QMutexLocker lock(&capture_mutex);
    current = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    QMutexLocker lock(&capture_mutex);
    qInstallMessageHandler(previous_);
    current = nullptr;
}

bool LogCapture::contains(const QString& text) const {
    for (const QString& line : lines_) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    QMutexLocker lock(&capture_mutex);
    if (current && context.category && current->category_ == context.category) {
        const char* level = type == QtDebugMsg     ? "DEBUG"
                            : type == QtInfoMsg    ? "INFO"
                            : type == QtWarningMsg ? "WARNING"
                                                   : "ERROR";
        current->lines_.append(QString::fromLatin1(level) + QLatin1Char(' ') + message);
    }
}

}  // namespace quarlo::test
