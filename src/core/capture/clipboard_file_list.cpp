#include "core/capture/clipboard_file_list.h"

#include "platform/clipboard_reader.h"

namespace quarlo {
namespace {

// A line as it stands between its line breaks; libfm ends its lists with a NUL.
QByteArray cleaned_line(QByteArray line) {
    line.replace('\0', QByteArray());
    return line.trimmed();
}

QStringList paths_of_lines(const QList<QByteArray>& lines) {
    QStringList paths;
    for (const QByteArray& raw : lines) {
        const QByteArray line = cleaned_line(raw);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line);
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        path.remove(QChar(0));
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

}  // namespace

QStringList paths_from_uri_list(const QByteArray& list) {
    return paths_of_lines(list.split('\n'));
}

QStringList paths_from_gnome_copied_files(const QByteArray& value) {
    QList<QByteArray> lines = value.split('\n');
    const QByteArray action = cleaned_line(lines.takeFirst());
    if (action != "copy" && action != "cut")
        return {};
    return paths_of_lines(lines);
}

QByteArray gnome_copied_files(const QList<QUrl>& urls) {
    QByteArray value = "copy";
    for (const QUrl& url : urls)
        value += '\n' + url.toEncoded();
    return value;
}

std::optional<QStringList> read_offered_paths(ClipboardReader& reader, qsizetype max_bytes) {
    const QStringList formats = reader.formats();
    const auto read = [&](const char* format) -> std::optional<QByteArray> {
        std::optional<QByteArray> bytes = reader.data(QString::fromLatin1(format), max_bytes);
        if (!bytes || bytes->size() > max_bytes)
            return std::nullopt;
        return bytes;
    };
    if (formats.contains(QLatin1String(URI_LIST_FORMAT))) {
        const std::optional<QByteArray> list = read(URI_LIST_FORMAT);
        if (!list)
            return std::nullopt;
        if (QStringList paths = paths_from_uri_list(*list); !paths.isEmpty())
            return paths;
    }
    if (formats.contains(QLatin1String(GNOME_COPIED_FILES_FORMAT))) {
        const std::optional<QByteArray> value = read(GNOME_COPIED_FILES_FORMAT);
        if (!value)
            return std::nullopt;
        return paths_from_gnome_copied_files(*value);
    }
    return QStringList();
}

}  // namespace quarlo
