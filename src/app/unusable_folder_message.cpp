#include "app/unusable_folder_message.h"

#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QDir>
#include <QFileInfo>

namespace quarlo {
QString unusable_folder_message(const QString& folder, const QString& reason) {
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QFileInfo nearest(existing);
    // The system's English reason keeps its order inside a right-to-left text.
    QString detail = ltr_run(reason);
    if (nearest.isDir() && !nearest.isWritable())
        detail += QLatin1Char('\n') + i18n::get(QStringLiteral("errors.folder_not_writable"));
    return i18n::get(QStringLiteral("errors.database_unavailable"),
                     {{QStringLiteral("error"), detail},
                      {QStringLiteral("folder"), path_run(QDir::toNativeSeparators(folder))}});
}

}  // namespace quarlo
