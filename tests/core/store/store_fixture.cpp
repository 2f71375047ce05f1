#include "store_fixture.h"

#include <mutex>

namespace quarlo::test {
namespace {

// A standard mutex: a race detector sees through it, and lines come from any thread.
std::mutex capture_mutex;
LogCapture* current = nullptr;

}  // namespace

LogCapture::LogCapture(const char* category) : category_(category) {
    std::lock_guard lock(capture_mutex);
    current = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(capture_mutex);
    qInstallMessageHandler(previous_);
    current = nullptr;
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(capture_mutex);
    // Storage of its own: a plain copy would share the list the handler appends to.
    return QStringList(lines_.cbegin(), lines_.cend());
}

bool LogCapture::contains(const QString& text) const {
    std::lock_guard lock(capture_mutex);
    for (const QString& line : lines_) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    std::lock_guard lock(capture_mutex);
    if (current && context.category && current->category_ == context.category) {
        const char* level = type == QtDebugMsg     ? "DEBUG"
                            : type == QtInfoMsg    ? "INFO"
                            : type == QtWarningMsg ? "WARNING"
                                                   : "ERROR";
        current->lines_.append(QString::fromLatin1(level) + QLatin1Char(' ') + message);
    }
}

}  // namespace quarlo::test
