#include "app/unusable_folder_message.h"

#include "utils/translator.h"

#include <QDir>
#include <QFileInfo>

namespace quarlo {
namespace {

// Paths and the system's English reasons keep their left-to-right order inside a
// right-to-left text.
QString left_to_right(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace

QString unusable_folder_message(const QString& folder, const QString& reason) {
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QFileInfo nearest(existing);
    QString detail = left_to_right(reason);
    if (nearest.isDir() && !nearest.isWritable())
        detail += QLatin1Char('\n') + i18n::get(QStringLiteral("errors.folder_not_writable"));
    return i18n::get(QStringLiteral("errors.database_unavailable"),
                     {{QStringLiteral("error"), detail},
                      {QStringLiteral("folder"), left_to_right(QDir::toNativeSeparators(folder))}});
}

}  // namespace quarlo
