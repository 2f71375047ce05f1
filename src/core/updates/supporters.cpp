/*
 * Gets the supporters list from the web and keeps a copy on disk to fall back on.
 * fetch_supporters() downloads, parses and saves; when a step fails and the cache is allowed, it
 * returns the saved list with the download's error attached. The cache file has the same shape as
 * the web document, so both go through the same parsing and limits. Saving, loading and fetching
 * log standard exceptions instead of passing them on, and the two that return a result report the
 * failure in it.
 */
#include "core/updates/supporters.h"

#include "core/updates/bounded_get.h"
#include "utils/build_endpoints.h"
#include "utils/constants.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

Q_LOGGING_CATEGORY(lcSupporters, "supporters")

namespace quarlo {
namespace {

// Both limits count code points, not UTF-16 units, and longer text is cut rather than refused.
constexpr int MAX_SUPPORTER_NAME_LENGTH = 120;
constexpr int MAX_SUPPORTERS_NOTE_LENGTH = 1000;

// The temporary file beside the cache has a fixed name: one writer at a time.
QMutex& supporters_cache_lock() {
    static QMutex lock;
    return lock;
}

// The first `count` code points, never splitting a surrogate pair.
QString left_code_points(const QString& text, int count) {
    // A letter, an emoji outside the basic plane and another letter take 4 units. With count 2,
    // end goes to 1 and then 3, so the emoji stays whole. A lone surrogate counts as one code
    // point.
    qsizetype end = 0;
    for (int seen = 0; end < text.size() && seen < count; ++seen)
        end += (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
    return text.left(end);
}

bool is_json_text(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// Absent and null give empty text; numbers their decimal form; other values their JSON.
QString supporters_text_form(const QVariant& value) {
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        // QVariant::toString() would give empty text for a list or map, so these are written out
        // as JSON instead.
        return QString::fromUtf8(json::dump(value));
    }
}

// Accepts a plain string or an object, in which the first key holding a non-blank string wins: a
// blank "name" with "title" set to "Team" gives "Team". Any other shape gives empty text, which
// the caller skips.
QString supporter_name(const QVariant& entry) {
    if (is_json_text(entry))
        return entry.toString();
    if (entry.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap object = entry.toMap();
    for (const char* key : {"name", "display_name", "title"}) {
        const QVariant value = object.value(QLatin1String(key));
        if (is_json_text(value) && !value.toString().trimmed().isEmpty())
            return value.toString();
    }
    return {};
}

SupportersResult failed_supporters(const QString& error, bool cached) {
    SupportersResult result;
    result.error = error;
    result.cached = cached;
    return result;
}

QVariant parse_supporters_bytes(const QByteArray& bytes, const QString& what) {
    // Called only for its check; the decoded text is dropped. It stands outside the try block, so
    // its own message reaches the caller unchanged.
    decode_strict_utf8(bytes, what + QStringLiteral(" is not valid UTF-8."));
    try {
        return json::parse(bytes);
    } catch (const JsonError& e) {
        throw SupportersError(QString(what + QStringLiteral(" is not valid JSON: ")).toStdString() + e.what());
    }
}

}  // namespace

QString supporters_list_url(const QString& host) {
    // An empty host gives an empty address, which bounded_get() rejects as not configured.
    // fetch_supporters() then turns to the cache as after any other failure.
    if (host.isEmpty())
        return {};
    return QStringLiteral("https://") + host + QStringLiteral("/supporters/") + QLatin1String(APP_TECH_ID) +
           QStringLiteral(".json");
}

QString default_supporters_url() {
    return supporters_list_url(QString::fromUtf8(WEB_HOST));
}

QString supporters_cache_file() {
    return QDir(paths::data_dir()).filePath(QStringLiteral("supporters_cache.json"));
}

SupportersResult parse_supporters_payload(const QVariant& payload) {
    if (payload.typeId() != QMetaType::QVariantMap)
        throw SupportersError("Supporters JSON root must be an object.");
    const QVariantMap document = payload.toMap();
    const QVariant list = document.value(QStringLiteral("supporters"));
    // An absent list counts as an empty one; a value of another type makes the whole document
    // fail.
    if (list.isValid() && list.typeId() != QMetaType::QVariantList)
        throw SupportersError("supporters must be a list.");
    SupportersResult result;
    const QVariantList entries = list.toList();
    // The limit applies to the entries examined, not to the names kept, so an unusable entry
    // within it is not made up for by a later one.
    for (qsizetype i = 0; i < entries.size() && i < MAX_SUPPORTERS; ++i) {
        const QString name = supporter_name(entries[i]).trimmed();
        if (!name.isEmpty())
            result.supporters.append(left_code_points(name, MAX_SUPPORTER_NAME_LENGTH));
    }
    result.note = left_code_points(supporters_text_form(document.value(QStringLiteral("note"))).trimmed(),
                                   MAX_SUPPORTERS_NOTE_LENGTH);
    result.updated_at = supporters_text_form(document.value(QStringLiteral("updated_at"))).trimmed();
    result.ok = true;
    return result;
}

void save_supporters_cache(const SupportersResult& result, const QString& cache_file) {
    // A failed result must not replace a good list saved earlier.
    if (!result.ok)
        return;
    // Failing to save costs only the cache. The exception ends here, so fetch_supporters() can
    // still return the list it has just downloaded.
    try {
        OrderedMap document;
        document.insert(QStringLiteral("app"), QString::fromUtf8(APP_NAME));
        document.insert(QStringLiteral("updated_at"), result.updated_at);
        document.insert(QStringLiteral("supporters"), result.supporters);
        document.insert(QStringLiteral("note"), result.note);
        document.insert(QStringLiteral("cached_at"),
                        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        const QByteArray bytes = json::dump(QVariant::fromValue(document), json::Layout::File);

        // Held until the rename is done, because a second writer would truncate the same temporary
        // file. The JSON is built beforehand to keep the lock short.
        QMutexLocker lock(&supporters_cache_lock());
        const QFileInfo target(cache_file);
        if (!QDir().mkpath(target.absolutePath()))
            throw std::runtime_error("cannot create " + target.absolutePath().toStdString());
        const QString temporary = cache_file + QStringLiteral(".tmp");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        // Done while the file is still empty, so no content is written before this call.
        make_file_private(temporary);
        // QFile buffers its writes, so a full disk may show only at flush(). Both results must be
        // good before the old cache is replaced.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            QFile::remove(temporary);
            throw std::runtime_error("cannot write " + temporary.toStdString());
        }
        // One step: a reader sees the old list or the new one, never a part.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(cache_file).constData()) != 0) {
            QFile::remove(temporary);
            throw std::runtime_error("cannot replace " + cache_file.toStdString());
        }
    } catch (const std::exception& e) {
        qCDebug(lcSupporters, "Supporters cache write failed: %s", e.what());
    }
}

SupportersResult load_cached_supporters(const QString& cache_file) {
    try {
        QFile file(cache_file);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // The cache is one we wrote, within the download cap; a larger file is not ours.
        const QByteArray bytes = file.read(MAX_SUPPORTERS_RESPONSE_BYTES * 4 + 1);
        // The read asked for one byte more than the limit, so a larger file is noticed without
        // being loaded whole.
        if (bytes.size() > MAX_SUPPORTERS_RESPONSE_BYTES * 4)
            throw std::runtime_error("Supporters cache is too large.");
        SupportersResult result = parse_supporters_payload(parse_supporters_bytes(bytes, QStringLiteral("Supporters cache")));
        result.cached = true;
        return result;
    } catch (const std::exception& e) {
        qCDebug(lcSupporters, "Supporters cache read failed: %s", e.what());
        // The cached flag is set on failure too, telling the caller which source the error came
        // from.
        return failed_supporters(QString::fromUtf8(e.what()), true);
    }
}

SupportersResult fetch_supporters(const SupportersFetchOptions& options) {
    const QString cache_file = options.cache_file ? *options.cache_file : supporters_cache_file();
    try {
        BoundedGet request;
        // An unset address means the default one, but an empty one is used as given and is refused
        // by the download.
        request.url = options.url ? *options.url : default_supporters_url();
        request.user_agent = QLatin1String(APP_TECH_ID) + QLatin1Char('/') + QLatin1String(APP_VERSION);
        request.timeout = options.timeout;
        request.max_bytes = MAX_SUPPORTERS_RESPONSE_BYTES;
        request.too_large_message = QStringLiteral("Supporters response is too large.");
        request.abort = options.abort;
        SupportersResult result =
            parse_supporters_payload(parse_supporters_bytes(bounded_get(request), QStringLiteral("Supporters response")));
        save_supporters_cache(result, cache_file);
        return result;
    } catch (const std::exception& e) {
        const QString failure = QString::fromUtf8(e.what());
        qCDebug(lcSupporters, "Supporters fetch failed: %s", e.what());
        // A cancelled download comes this way as well.
        if (options.use_cache) {
            SupportersResult cached = load_cached_supporters(cache_file);
            if (cached.ok) {
                // The result stays ok and also carries the download's error, so the caller can
                // show the list and still know that it is not fresh.
                cached.error = failure;
                return cached;
            }
        }
        // Reached when the cache is not allowed or not usable. The error reported is the
        // download's; the one from the cache is only logged.
        return failed_supporters(failure, false);
    }
}

}  // namespace quarlo
