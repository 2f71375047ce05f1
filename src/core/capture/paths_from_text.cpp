#include "core/capture/paths_from_text.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quarlo {

QStringList paths_from_text(const QString& text) {
    static const QRegularExpression line_breaks(
        QStringLiteral("\r\n|[\n\r\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    QStringList out;
    if (text.isNull())
        return out;
    for (QString line : text.split(line_breaks)) {
        // No path holds a NUL; lists of earlier versions kept the one libfm ends them with.
        const QString trimmed = line.remove(QChar(0)).trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QStringList existing_paths_from_text(const QString& text) {
    const QStringList paths = paths_from_text(text);
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            return {};
    }
    return paths;
}

}  // namespace quarlo
