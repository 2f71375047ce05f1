/*
 * Works out the words shown for an item: its age, title, file counts, size, drag label and
 * highlighted preview. The functions keep no state between calls; they read the record's text,
 * type and stored bytes through small helpers and take their wording from the translator. For file
 * items the text is split into paths, each is cut to its last component, and the disk or the
 * snapshot tells files from folders. Counts taken from the disk can therefore differ from one call
 * to the next.
 */
#include "ui/items/item_texts.h"

#include "core/capture/file_snapshot_extract.h"
#include "core/capture/paths_from_text.h"
#include "ui/kit/palette.h"
#include "utils/translator.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <exception>

namespace quarlo::items {
namespace {

const QString FILE_TYPE = QStringLiteral("filepath");
const QString IMAGE_TYPE = QStringLiteral("image");

QString text_of(const Record& item) {
    return record::text_or_empty(item.value(record::CONTENT_TEXT));
}

QByteArray blob_of(const Record& item) {
    return item.value(record::CONTENT_BLOB).toByteArray();
}

QString type_of(const Record& item) {
    return record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
}

QString count_text(const char* key, qsizetype count) {
    return i18n::get(QString::fromLatin1(key), {{QStringLiteral("count"), qint64(count)}});
}

bool is_path_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Trailing separators are skipped first, so "C:\Docs\" gives "Docs"; a line of separators alone,
// such as "/", has no name and comes back whole.
QString last_path_component(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && is_path_separator(line.at(end - 1)))
        --end;
    qsizetype start = end;
    while (start > 0 && !is_path_separator(line.at(start - 1)))
        --start;
    const QString name = line.mid(start, end - start);
    // A bare drive ("C:\") has no name of its own.
    static const QRegularExpression drive(QStringLiteral("\\A[A-Za-z]:\\z"));
    if (name.isEmpty() || (start == 0 && drive.match(name).hasMatch()))
        return line;
    return name;
}

// The last extension of a name in capitals ("archive.tar.gz" gives "GZ"); empty for none
// (a leading dot starts a name, not an extension).
QString type_of_name(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toUpper();
}

QString html_escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the characters, so the "&" of an entity just written is never escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&': out += QStringLiteral("&amp;"); break;
            case '<': out += QStringLiteral("&lt;"); break;
            case '>': out += QStringLiteral("&gt;"); break;
            case '"': out += QStringLiteral("&quot;"); break;
            case '\'': out += QStringLiteral("&#39;"); break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

QDateTime stored_time(const QString& iso) {
    QString text = iso.trimmed();
    // The date takes ten characters, so index 10 is the separator; a blank there becomes the ISO
    // "T".
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text with no offset parses as local time but is meant as UTC. setTimeSpec changes the
    // label and not the clock reading, so 12:00 stays 12:00; a text with its own offset is left as
    // it is.
    if (when.isValid() && when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when;
}

QString fmt_time(const QString& iso, const Clock& clock) {
    const QDateTime when = stored_time(iso);
    if (!when.isValid())
        return {};
    // Whole units, rounded down: 3599 seconds are 59 minutes, 7199 are 1 hour. A time in the
    // future gives a negative value and reads as just now.
    const qint64 elapsed = when.msecsTo(clock.now_utc()) / 1000;
    if (elapsed < 60)
        return i18n::get(QStringLiteral("time.just_now"));
    if (elapsed < 3600)
        return count_text("time.minutes_ago", elapsed / 60);
    if (elapsed < 86400)
        return count_text("time.hours_ago", elapsed / 3600);
    return count_text("time.days_ago", elapsed / 86400);
}

QString scanned_text(const Record& item) {
    const QString text = text_of(item);
    if (text.size() <= SCANNED_TEXT_LIMIT)
        return text;
    // The unit at the limit is the first one left out. If it is the second half of a pair, its
    // first half would be the last one kept, so the cut moves back by one.
    const qsizetype cut = text.at(SCANNED_TEXT_LIMIT).isLowSurrogate() ? SCANNED_TEXT_LIMIT - 1 : SCANNED_TEXT_LIMIT;
    return text.left(cut);
}

QString shorten(const QString& url, int n) {
    if (url.size() <= n)
        return url;
    qsizetype cut = n;
    // Never split a character made of two UTF-16 units.
    if (cut > 0 && url.at(cut - 1).isHighSurrogate())
        --cut;
    // The ellipsis comes on top of n: "abcdef" with n = 4 gives "abcd…", five units.
    return url.left(cut) + QChar(0x2026);
}

QStringList file_names_from_text(const QString& text) {
    QStringList names;
    for (const QString& line : paths_from_text(text))
        names.append(last_path_component(line));
    return names;
}

QString file_display_text(const Record& item) {
    const QString text = text_of(item);
    // Without stored bytes the item is a reference, so its text is shown with the full paths; with
    // a snapshot only the names are.
    if (blob_of(item).isEmpty())
        return text;
    const QStringList names = file_names_from_text(text);
    if (names.isEmpty())
        return i18n::get(QStringLiteral("item_card.drag.file"));
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    // Four or more names give the count and the first two: for a, b, c, d the label ends in ": a,
    // b…".
    return count_text("item_card.drag.items", names.size()) + QStringLiteral(": ") +
           names.mid(0, 2).join(QStringLiteral(", ")) + QChar(0x2026);
}

FileFolderCounts snapshot_file_folder_counts(const QByteArray& blob) {
    QStringList entries;
    try {
        entries = snapshot_entry_names(blob);
    } catch (const std::exception&) {
        return {};
    }
    // Only top-level names count: "docs/", "docs/a.txt" and "b.txt" give one folder and one file.
    QMap<QString, bool> roots;  // root name -> is a folder
    for (const QString& entry : entries) {
        qsizetype start = 0;
        qsizetype end = entry.size();
        while (start < end && entry.at(start) == QLatin1Char('/'))
            ++start;
        while (end > start && entry.at(end - 1) == QLatin1Char('/'))
            --end;
        const QString name = entry.mid(start, end - start);
        if (name.isEmpty() || name.startsWith(QStringLiteral("__quarlo_clipboard_")) ||
            name.startsWith(QStringLiteral("__brinwick_")))
            continue;
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString root = slash < 0 ? name : name.left(slash);
        const bool folder = slash >= 0 || entry.endsWith(QLatin1Char('/'));
        // Once a folder, a root stays one, so the order of the entries does not matter: "docs"
        // followed by "docs/a" ends as a folder.
        roots[root] = roots.value(root, false) || folder;
    }
    FileFolderCounts counts;
    for (const bool folder : roots)
        ++(folder ? counts.folders : counts.files);
    return counts;
}

FileFolderCounts file_folder_counts(const Record& item) {
    FileFolderCounts counts;
    int missing = 0;
    for (const QString& path : paths_from_text(text_of(item))) {
        const QFileInfo info(path);
        if (!info.exists())
            ++missing;
        else
            ++(info.isDir() ? counts.folders : counts.files);
    }
    const QByteArray blob = blob_of(item);
    // The disk answers first. If a path is missing there, or none was found, the snapshot's counts
    // replace the whole result rather than being added, since both describe the same items; an
    // empty or unreadable snapshot changes nothing.
    if (!blob.isEmpty() && (missing > 0 || counts.files + counts.folders == 0)) {
        const FileFolderCounts snapshot = snapshot_file_folder_counts(blob);
        if (snapshot.files + snapshot.folders > 0)
            return snapshot;
    }
    // What a missing path was is unknown: it counts as a file when no folder was found, so two
    // files and one missing path make three.
    if (counts.folders == 0)
        counts.files += missing;
    return counts;
}

DragLabel drag_file_name_and_kind(const Record& item) {
    const QStringList names = file_names_from_text(text_of(item));
    const FileFolderCounts counts = file_folder_counts(item);
    const auto key = [](const char* name) { return i18n::get(QString::fromLatin1(name)); };
    const auto selection_kind = [&] {
        if (counts.folders > 0 && counts.files == 0)
            return key("item_card.drag.folder_selection");
        if (counts.folders > 0)
            return key("item_card.drag.mixed_selection");
        return QString();
    };
    if (names.size() == 1) {
        const QString& name = names.first();
        // Asked before the extension: an existing folder named "photos.old" is a folder, not an
        // "OLD" file.
        if (counts.files == 0 && counts.folders == 1)
            return {name, key("item_card.drag.folder")};
        const QString type = type_of_name(name);
        if (type.isEmpty())
            return {name, key("item_card.drag.file")};
        return {name, i18n::get(QStringLiteral("item_card.drag.typed_file"), {{QStringLiteral("type"), type}})};
    }
    if (!names.isEmpty()) {
        const QString kind = selection_kind();
        return {count_text("item_card.drag.items", names.size()),
                kind.isEmpty() ? key("item_card.drag.file_selection") : kind};
    }
    const QString kind = selection_kind();
    return {key("item_card.drag.file_selection"), kind.isEmpty() ? key("item_card.drag.file") : kind};
}

DragLabel drag_text_name_and_kind(const Record& item) {
    const QString kind = i18n::get(QStringLiteral("item_card.drag.text"));
    const QString collapsed = text_of(item).simplified();
    if (collapsed.isEmpty())
        return {i18n::get(QStringLiteral("item_card.drag.text_snippet")), kind};
    const QStringList words = collapsed.split(QLatin1Char(' '));
    QString label = words.mid(0, 5).join(QLatin1Char(' '));
    // Punctuation is cut before the dots: "one two three four five, six" gives "one two three four
    // five...".
    if (words.size() > 5) {
        while (!label.isEmpty() && QStringLiteral(".,;:").contains(label.back()))
            label.chop(1);
        label += QStringLiteral("...");
    }
    return {label, kind};
}

QString copy_failure_text(const Record& item, bool still_stored) {
    if (!still_stored)
        return i18n::get(QStringLiteral("item_card.messages.item_gone"));
    // The paths are checked only when there are no stored bytes, so an item with a snapshot gets
    // the general message even if its files are gone.
    if (type_of(item) == FILE_TYPE && blob_of(item).isEmpty() &&
        existing_paths_from_text(text_of(item)).isEmpty())
        return i18n::get(QStringLiteral("item_card.messages.file_not_found"));
    return i18n::get(QStringLiteral("item_card.messages.copy_failed"));
}

QString file_summary(const Record& item) {
    const QStringList paths = paths_from_text(text_of(item));
    if (paths.isEmpty())
        return i18n::get(QStringLiteral("item_card.drag.file"));
    qsizetype files = 0;
    qsizetype folders = 0;
    for (const QString& path : paths) {
        // Missing paths are skipped here, and the snapshot is not asked: with two files present
        // and one gone, the summary speaks of two files.
        const QFileInfo info(path);
        if (info.isFile())
            ++files;
        else if (info.isDir())
            ++folders;
    }
    QStringList parts;
    if (files > 0)
        parts << count_text("item_card.snapshot_info.files", files);
    if (folders > 0)
        parts << count_text("item_card.snapshot_info.folders", folders);
    if (files == 0 && folders == 0)
        parts << count_text("item_card.snapshot_info.paths", paths.size());
    if (const qint64 size = record::size_bytes(item); size > 0)
        parts << format_bytes(size);
    parts << i18n::get(blob_of(item).isEmpty() ? QStringLiteral("item_card.snapshot_info.path_reference")
                                               : QStringLiteral("item_card.snapshot_info.snapshot"));
    return parts.join(QStringLiteral(" - "));
}

QString format_bytes(qint64 value) {
    if (value < 1024)
        return i18n::get(QStringLiteral("units.bytes"), {{QStringLiteral("size"), std::max<qint64>(0, value)}});
    static const char* const UNITS[] = {"units.kilobytes", "units.megabytes", "units.gigabytes"};
    double size = double(value) / 1024;
    int unit = 0;
    // 1536 bytes become 1.5 kilobytes. The loop stops at the last unit, so very large sizes stay
    // in gigabytes: 2048 gigabytes are shown as 2048.0.
    while (size >= 1024 && unit < 2) {
        size /= 1024;
        ++unit;
    }
    return i18n::get(QLatin1String(UNITS[unit]), {{QStringLiteral("size"), QString::number(size, 'f', 1)}});
}

bool is_known_source(const QString& source) {
    const QString name = source.trimmed();
    return !name.isEmpty() && name != record::UNKNOWN_SOURCE_APP;
}

QString source_app_label(const QString& source) {
    return is_known_source(source) ? source.trimmed() : i18n::get(QStringLiteral("common.unknown"));
}

QString highlight_preview(const QString& text, const QString& query) {
    const QString needle = query.trimmed();
    // The loop below needs a needle with length: an empty one would match at `from` without moving
    // on.
    if (needle.isEmpty())
        return html_escaped(text);
    // Matching the raw text and escaping each piece afterwards keeps entities whole: a query
    // such as "amp" or "39" never lands inside "&amp;" or "&#39;".
    const QString open = QStringLiteral("<span style='background:") + palette::ACCENT_DIM +
                         QStringLiteral("; color:white;'>");
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += html_escaped(text.mid(from, at - from)) + open +
               html_escaped(text.mid(at, needle.size())) + QStringLiteral("</span>");
        from = at + needle.size();
    }
    return out + html_escaped(text.mid(from));
}

QString favorite_display_title(const Record& item) {
    const QString title = record::text_or_empty(item.value(record::DISPLAY_TITLE)).trimmed();
    if (!title.isEmpty())
        return title;
    const QString type = type_of(item);
    if (type == FILE_TYPE)
        return file_display_text(item);
    if (type == IMAGE_TYPE && text_of(item).trimmed().isEmpty())
        return i18n::get(QStringLiteral("item_card.preview.image"));
    return text_of(item);
}

QString file_clipboard_text(const Record& item, const QStringList& materialized_paths) {
    const QString text = text_of(item);
    if (!blob_of(item).isEmpty()) {
        QStringList names = file_names_from_text(text);
        if (names.isEmpty()) {
            for (const QString& path : materialized_paths) {
                // fileName is empty for a path that ends in a slash; the whole path then stands
                // in.
                const QString name = QFileInfo(path).fileName();
                names.append(name.isEmpty() ? path : name);
            }
        }
        if (!names.isEmpty())
            return names.join(QLatin1Char('\n'));
    }
    // Reached without a snapshot, or when neither the text nor the restored paths gave a name.
    return text.isEmpty() ? materialized_paths.join(QLatin1Char('\n')) : text;
}

QString plain_action_label(const QString& value) {
    static const QList<char32_t> decorations = {0x1F4CB, 0x1F4CC, 0x1F4DD, 0x270F, 0x1F5BC,
                                                0x1F5D1, 0xFE0F, U' '};
    qsizetype start = 0;
    while (start < value.size()) {
        // Code points above U+FFFF take two UTF-16 units, so a pair is joined before the lookup
        // and skipped as one. A lone half is compared as it is and ends the loop.
        const bool pair = start + 1 < value.size() && value.at(start).isHighSurrogate() &&
                          value.at(start + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(value.at(start), value.at(start + 1))
                                   : char32_t(value.at(start).unicode());
        // The first other character ends the stripping; the same symbols further on remain, and a
        // label of nothing else comes out empty.
        if (!decorations.contains(code))
            break;
        start += pair ? 2 : 1;
    }
    return value.mid(start);
}

QString category_label(const QString& category) {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("Work"), QStringLiteral("favorites.categories.work")},
        {QStringLiteral("Personal"), QStringLiteral("favorites.categories.personal")},
        {QStringLiteral("Passwords"), QStringLiteral("favorites.categories.passwords")},
        {QStringLiteral("General"), QStringLiteral("favorites.categories.general")},
    };
    // The lookup is exact: "Work" is translated, while "work" and other names are shown as given.
    const auto it = keys.constFind(category);
    return it == keys.constEnd() ? category : i18n::get(*it);
}

}  // namespace quarlo::items
