/*
 * Takes over Qt's log messages: handle formats each one once, writes it to stderr and then to the
 * file sink, if one is set. install puts the handler in place, while enable_file and disable_file
 * exchange the shared sink and may do so while other threads log.
 */
#include "utils/logging.h"

#include "utils/constants.h"
#include "utils/rotating_file_sink.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTime>

#include <cstdio>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcLogging, "logging")

namespace quarlo::logging {
namespace {

std::shared_ptr<RotatingFileSink> g_sink;  // guarded by g_sink_mutex
std::mutex g_sink_mutex;

const char* level_name(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "CRITICAL";
    }
    return "INFO";
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line = format_line(type, context.category, message);
    std::fputs(line.constData(), stderr);
    std::shared_ptr<RotatingFileSink> sink;
    {
        // Only the pointer is copied under the lock. The write happens outside it, and the copy
        // keeps the sink alive even if disable_file drops it meanwhile.
        std::lock_guard lock(g_sink_mutex);
        sink = g_sink;
    }
    if (sink)
        sink->write_line(line);
}

}  // namespace

QByteArray format_line(QtMsgType type, const char* category, const QString& message) {
    // Qt names the category of plain qInfo or qWarning calls "default".
    const char* name = (!category || std::strcmp(category, "default") == 0) ? "root" : category;
    QByteArray line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    line += "  ";
    // Eight is the length of "CRITICAL", the longest level, so the names line up.
    line += QByteArray(level_name(type)).leftJustified(8, ' ');
    line += "  ";
    line += name;
    line += " - ";
    line += message.toUtf8();
    line += '\n';
    return line;
}

void install() {
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qInstallMessageHandler(handle);
}

bool enable_file(const QString& path) {
    QString error;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot create folder ") + dir;
    } else {
        auto sink = std::make_shared<RotatingFileSink>(path, LOG_MAX_BYTES, LOG_BACKUP_COUNT);
        // Opened before it is published; on failure an earlier sink stays in use.
        if (sink->open(&error)) {
            std::lock_guard lock(g_sink_mutex);
            g_sink = std::move(sink);
            return true;
        }
    }
    // This warning comes back through handle, which locks g_sink_mutex, so the mutex must not be
    // held here.
    qCWarning(lcLogging, "File logging unavailable: %s", qUtf8Printable(error));
    return false;
}

void disable_file() {
    std::lock_guard lock(g_sink_mutex);
    g_sink.reset();
}

}  // namespace quarlo::logging
