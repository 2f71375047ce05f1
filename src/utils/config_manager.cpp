#include "utils/config_manager.h"

#include "utils/json_bridge_nlohmann.h"
#include "utils/paths.h"
#include "utils/private_temporary.h"
#include "utils/settings_keys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcConfig, "config")

namespace quarlo {
namespace {

using json::Document;

struct ReadResult {
    bool exists = false;
    QByteArray bytes;
};

// A file larger than any settings file the program writes is refused unread: parsing tens of
// megabytes held the start for minutes.
ReadResult read_file(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw JsonError(file.errorString().toStdString());
    // A read of the largest size allowed keeps a buffer of that size with the bytes, held in
    // the cache for the whole run: the file's own size is read, then the rest if it grew.
    constexpr qint64 limit = ConfigManager::MAX_FILE_BYTES + 1;
    constexpr qint64 chunk = 64 * 1024;
    QByteArray bytes = file.read(std::min(file.size() + 1, limit));
    while (bytes.size() < limit) {
        const QByteArray more = file.read(std::min(chunk, limit - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > ConfigManager::MAX_FILE_BYTES)
        throw JsonError("file is larger than " + std::to_string(ConfigManager::MAX_FILE_BYTES) +
                        " bytes");
    return {true, std::move(bytes)};
}

// Missing, unreadable or malformed files count as an empty object here; only a valid
// document of another kind is reported to the caller.
Document load_document_quietly(const QString& path) {
    try {
        ReadResult r = read_file(path);
        if (!r.exists)
            return Document::object();
        return json::parse_document(r.bytes);
    } catch (const JsonError&) {
        return Document::object();
    }
}

// The install defaults as an object: a file that holds any other JSON value has no defaults
// to give, and must not make the settings look unreadable.
Document load_defaults_quietly(const QString& path) {
    Document doc = load_document_quietly(path);
    return doc.is_object() ? doc : Document::object();
}

void overlay(Document& target, const Document& source) {
    if (!source.is_object())
        throw JsonError("settings file does not hold a JSON object");
    for (auto it = source.begin(); it != source.end(); ++it)
        target[it.key()] = it.value();
}

Document effective_document(const Document& defaults, const Document& file) {
    Document out = Document::object();
    overlay(out, defaults);
    overlay(out, file);
    return out;
}

QString corrupt_stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    localtime_r(&secs, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micros));
    return QString::fromLatin1(text);
}

bool preserve_damaged(const QString& path, QString* copy_path) {
    const QFileInfo info(path);
    *copy_path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-") +
                                     corrupt_stamp() + QLatin1Char('.') + info.suffix());
    if (!QFile::copy(path, *copy_path))
        return false;
    QFile copy(*copy_path);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
    return true;
}

void sync_folder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporaries a write cut off (a kill, a crash) left; a minute is far longer than any write
// takes, so another process's write in progress is left alone.
void remove_stale_temporaries(const QFileInfo& target, const QString& prefix) {
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& file : target.dir().entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.fileName().startsWith(prefix) && file.fileName().endsWith(QStringLiteral(".tmp")) &&
            file.lastModified().toUTC() < stale)
            QFile::remove(file.absoluteFilePath());
    }
}

// Writes the document beside the target, under a name nobody can guess and created anew, and
// renames it over the target in one step.
bool write_atomically(const QString& path, const Document& doc) {
    const QFileInfo info(path);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    QString tmp;
    try {
        const QByteArray text = json::dump_document(doc, json::Layout::File);
        if (!QDir().mkpath(info.absolutePath()))
            throw JsonError("cannot create folder " + info.absolutePath().toStdString());
        remove_stale_temporaries(info, prefix);
        QFile file;
        tmp = create_private_temporary(file, info.absolutePath(), prefix, QStringLiteral(".tmp"));
        if (file.write(text) != text.size() || !file.flush())
            throw JsonError(file.errorString().toStdString());
        if (::fsync(file.handle()) != 0)
            throw JsonError("fsync failed");
        file.close();
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) !=
            0)
            throw JsonError("rename failed");
        sync_folder(info.absolutePath());
        return true;
    } catch (const std::exception& e) {
        if (!tmp.isEmpty())
            QFile::remove(tmp);
        qCWarning(lcConfig, "ConfigManager write failed: %s", e.what());
        return false;
    }
}

}  // namespace

namespace {

// Install defaults as an object: a missing, unreadable or malformed file, or one that holds
// any other JSON value, has no defaults to give.
Document defaults_object(const QByteArray& bytes) {
    try {
        Document doc = json::parse_document(bytes);
        return doc.is_object() ? doc : Document::object();
    } catch (const JsonError&) {
        return Document::object();
    }
}

long long timespec_ns(const timespec& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

// The last version of each file, so that the settings are parsed once per change rather
// than once per setting read.
struct ConfigManager::Cache {
    // What identifies one version of a file without reading it.
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};

        bool operator==(const FileStamp& o) const {
            return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };

    static FileStamp stamp_of(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }

    // One file as last read. A file changed within the clock tick in which it was read can keep
    // its stamp, so such a file is read again (and parsed only when its bytes differ).
    struct SourceFile {
        bool loaded = false;
        FileStamp stamp;
        timespec read_at{};
        QByteArray bytes;

        bool current(const FileStamp& now) const {
            constexpr long long TICK_NS = 100'000'000;
            return loaded && stamp == now &&
                   timespec_ns(stamp.modified) + TICK_NS < timespec_ns(read_at);
        }
        bool holds(const FileStamp& now, const QByteArray& content) const {
            return loaded && stamp.exists == now.exists && bytes == content;
        }
        void remember(const FileStamp& now, QByteArray content) {
            loaded = true;
            stamp = now;
            clock_gettime(CLOCK_REALTIME, &read_at);
            bytes = std::move(content);
        }
    };

    SourceFile defaults_source;
    SourceFile settings_source;
    Document defaults = Document::object();
    Document settings = Document::object();
    Document effective = Document::object();
    /// The settings file holds valid JSON that is not an object: it is kept aside before a
    /// write replaces it.
    bool settings_not_object = false;

    const Document& refresh(const QString& config_file, const QString& defaults_file);
    bool replace(const QString& config_file, const Document& doc);
    bool holds(const std::string& key, const Document& value) const {
        return !settings_not_object && settings.contains(key) && settings[key] == value;
    }
};

ConfigManager::ConfigManager(QString config_file, QString install_defaults_file)
    : config_file_(std::move(config_file)),
      install_defaults_file_(std::move(install_defaults_file)),
      cache_(std::make_unique<Cache>()) {}

ConfigManager::~ConfigManager() = default;

// The read step shared by every operation; the caller holds the store's lock.
const Document& ConfigManager::Cache::refresh(const QString& config_file,
                                              const QString& defaults_file) {
    bool changed = false;

    const FileStamp defaults_stamp = stamp_of(defaults_file);
    if (!defaults_source.current(defaults_stamp)) {
        QByteArray bytes;
        try {
            bytes = read_file(defaults_file).bytes;
        } catch (const JsonError&) {
        }
        if (!defaults_source.holds(defaults_stamp, bytes)) {
            defaults = defaults_object(bytes);
            changed = true;
        }
        defaults_source.remember(defaults_stamp, std::move(bytes));
    }

    const FileStamp settings_stamp = stamp_of(config_file);
    if (!settings_source.current(settings_stamp)) {
        try {
            ReadResult r = read_file(config_file);
            if (!settings_source.holds(settings_stamp, r.bytes)) {
                settings = r.exists ? json::parse_document(r.bytes) : Document::object();
                changed = true;
            }
            settings_source.remember(settings_stamp, std::move(r.bytes));
        } catch (const JsonError& e) {
            QString copy_path;
            if (preserve_damaged(config_file, &copy_path))
                qCWarning(lcConfig, "Malformed config preserved at %s: %s",
                          qUtf8Printable(copy_path), e.what());
            else
                qCWarning(lcConfig, "Malformed config could not be preserved: %s", e.what());
            QByteArray written;
            if (write_atomically(config_file, defaults))
                written = json::dump_document(defaults, json::Layout::File);
            else
                qCWarning(lcConfig, "Malformed config could not be replaced with defaults.");
            // What stays on disk, replaced or not, is not read again until it changes.
            settings = defaults;
            settings_source.remember(stamp_of(config_file), written);
            changed = true;
        }
    }

    if (changed) {
        try {
            effective = effective_document(defaults, settings);
            settings_not_object = false;
        } catch (const JsonError& e) {
            qCWarning(lcConfig, "ConfigManager read failed: %s", e.what());
            effective = Document::object();
            settings_not_object = true;
        }
    }
    return effective;
}

// Writes the new settings; a settings file that was not an object is kept aside first.
bool ConfigManager::Cache::replace(const QString& config_file, const Document& doc) {
    if (settings_not_object) {
        QString copy_path;
        if (!preserve_damaged(config_file, &copy_path)) {
            qCWarning(lcConfig, "Malformed config could not be preserved; it is left as it is.");
            return false;
        }
        qCWarning(lcConfig, "Malformed config preserved at %s: %s", qUtf8Printable(copy_path),
                  "settings file does not hold a JSON object");
    }
    if (!write_atomically(config_file, doc))
        return false;
    settings = doc;
    settings_source.remember(stamp_of(config_file), json::dump_document(doc, json::Layout::File));
    effective = effective_document(defaults, settings);
    settings_not_object = false;
    return true;
}

QVariantMap ConfigManager::all() const {
    std::lock_guard lock(mutex_);
    return json::from_document(cache_->refresh(config_file_, install_defaults_file_)).toMap();
}

QVariant ConfigManager::get(const QString& key, const QVariant& fallback) const {
    std::lock_guard lock(mutex_);
    const Document& doc = cache_->refresh(config_file_, install_defaults_file_);
    const auto it = doc.find(key.toStdString());
    return it == doc.end() ? fallback : json::from_document(*it);
}

bool ConfigManager::set(const QString& key, const QVariant& value) {
    return update({{key, value}});
}

bool ConfigManager::update(const QVariantMap& values) {
    std::lock_guard lock(mutex_);
    Document doc = cache_->refresh(config_file_, install_defaults_file_);
    bool changes = false;
    try {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const std::string key = it.key().toStdString();
            Document value = json::to_document(it.value());
            changes = changes || !cache_->holds(key, value);
            doc[key] = std::move(value);
        }
    } catch (const JsonError& e) {
        qCWarning(lcConfig, "ConfigManager write failed: %s", e.what());
        return false;
    }
    // Every hide of the panel stores its size again: a write with two fsyncs on the caller's
    // thread, which waits behind the database's own writes, for nothing.
    if (!changes)
        return true;
    return cache_->replace(config_file_, doc);
}

bool ConfigManager::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    Document doc = cache_->refresh(config_file_, install_defaults_file_);
    doc.erase(key.toStdString());
    return cache_->replace(config_file_, doc);
}

ConfigManager& cfg() {
    static ConfigManager instance(paths::config_file(), paths::install_defaults_path());
    return instance;
}

QVariantMap load_json_file(const QString& path) {
    return json::from_document(load_document_quietly(path)).toMap();
}

QVariantMap load_install_defaults() {
    return load_json_file(paths::install_defaults_path());
}

QVariantMap load_effective_config(const QString& config_file) {
    try {
        return json::from_document(effective_document(
                                       load_defaults_quietly(paths::install_defaults_path()),
                                       load_document_quietly(config_file)))
            .toMap();
    } catch (const JsonError&) {
        return {};
    }
}

QString get_db_path() {
    const QVariant value = load_effective_config(paths::config_file()).value(keys::DB_PATH);
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return QFileInfo(value.toString()).absoluteFilePath();
    return paths::default_db_path();
}

}  // namespace quarlo
