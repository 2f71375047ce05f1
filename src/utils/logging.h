#pragma once
// Log lines as "HH:MM:SS  LEVEL     name - message": INFO and above to stderr and, once
// enabled, to the rotating log file. Each component logs under a QLoggingCategory named as
// its logger; qCCritical is reported as ERROR and qFatal as CRITICAL.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quarlo::logging {

/// Installs the message handler and the INFO threshold. Safe to call more than once.
void install();
/// Adds the rotating log file at `path`, creating its folder; on failure warns
/// "File logging unavailable: %s" and carries on with the console only.
bool enable_file(const QString& path);
/// Closes the file sink; later lines go to the console only.
void disable_file();

/// One formatted line, final LF included.
QByteArray format_line(QtMsgType type, const char* category, const QString& message);

}  // namespace quarlo::logging
