/*
 * Moves Stack profiles between Database and a JSON document. Export turns each chosen profile into
 * an ordered record and wraps the list with a marker and a format version. Import checks that
 * wrapping first, then passes the list to import_stack_profile_records, which also accepts a bare
 * list of records. That function creates profiles one by one with no transaction around them, so
 * its exceptions carry the counts reached so far. Two further helpers examine entries without
 * touching the store: one adds up their size, the other looks for files that have gone.
 */
#include "core/store/stack_profile_file.h"

#include "core/store/database.h"
#include "core/store/json_column.h"
#include "core/store/sqlite_error.h"
#include "core/store/store_routines.h"
#include "core/store/transfer_file.h"
#include "utils/failure_text.h"
#include "utils/settings_value.h"

#include <QFileInfo>
#include <QSet>
#include <QVariantHash>

#include <sqlite3.h>

#include <stdexcept>

namespace quarlo {
namespace {

// The range of the profile editor; a file may hold anything.
constexpr int MAX_PASTE_DELAY_MS = 5000;

const QString FILE_BYTES = QString::fromLatin1(json::FILE_BYTES_KEY);
const QString FILE_TYPE = QStringLiteral("filepath");

// The scalar keys in the order they are written. PROFILE_ITEMS is not among them because it is
// forced to a list and added last.
const QStringList RECORD_KEYS = {
    record::NAME,       record::DESCRIPTION,    record::COLOR,
    record::LOAD_MODE,  record::PASTE_DELAY_MS, record::LOCK_ON_LOAD,
    record::SORT_ORDER, record::USE_COUNT,      record::CREATED_AT,
    record::UPDATED_AT, record::LAST_USED_AT};

// Undoes the byte wrapping at any depth: {"a": {"bytes_base64": "aGk="}} becomes a map whose "a"
// holds the two bytes "hi". Other values pass through unchanged.
QVariant decode(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        // Only a map with this single key is a wrapper; with a second key beside it, it is walked
        // as an ordinary map.
        if (map.size() == 1 && map.contains(FILE_BYTES)) {
            if (const std::optional<QByteArray> bytes = json::unwrap_bytes_strict(map))
                return *bytes;
            throw StackProfileFileError("Invalid Base64 data in a Stack profile item.");
        }
        QVariantMap out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), decode(it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& member : value.toList())
            out.append(decode(member));
        return out;
    }
    return value;
}

// An empty text or list and a zero count as absent, like false and null.
bool is_marker_set(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return false;
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return value.toDouble() != 0;
        case QMetaType::QString:
            return !value.toString().isEmpty();
        case QMetaType::QVariantList:
            return !value.toList().isEmpty();
        case QMetaType::QVariantMap:
            return !value.toMap().isEmpty();
        default:
            return true;
    }
}

// Validation failures and names taken meanwhile skip a record; any other failure of the
// store is not a property of the record and ends the import.
bool is_record_fault(const std::exception& e) {
    if (dynamic_cast<const std::invalid_argument*>(&e))
        return true;
    const auto* sqlite = dynamic_cast<const SqliteError*>(&e);
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT. A StackProfileNameTakenError is caught by this cast
    // too, as it derives from SqliteError.
    return sqlite && (sqlite->code() & 0xff) == SQLITE_CONSTRAINT;
}

// Counts encoded bytes rather than characters, so "ä" adds 2.
qint64 utf8_length(const QVariant& value) {
    return record::is_missing(value) ? 0 : value.toString().toUtf8().size();
}

qint64 bytes_length(const QVariant& value) {
    return record::is_missing(value) ? 0 : value.toByteArray().size();
}

}  // namespace

OrderedMap profile_export_record(const Record& profile) {
    OrderedMap record;
    for (const QString& key : RECORD_KEYS)
        record.insert(key, json_safe(profile.value(key), json::FILE_BYTES_KEY));
    // toList() turns a missing value into an empty list, so the key is present in the record
    // either way.
    record.insert(record::PROFILE_ITEMS,
                  json_safe(profile.value(record::PROFILE_ITEMS).toList(), json::FILE_BYTES_KEY));
    return record;
}

int export_stack_profiles(Database& db, const QString& path,
                          const std::optional<QList<qint64>>& profile_ids) {
    QSet<qint64> wanted;
    if (profile_ids)
        wanted = QSet<qint64>(profile_ids->cbegin(), profile_ids->cend());
    QVariantList records;
    for (const Record& row : db.list_stack_profiles()) {
        const qint64 id = row.value(record::ID).toLongLong();
        // The loop walks the stored profiles, so a wanted id that does not exist is passed over
        // without an error and a repeated one is written once.
        if (!wanted.isEmpty() && !wanted.contains(id))
            continue;
        // The list row supplies only the id; the profile is read again for its items. One that can
        // no longer be found is left out, so the returned number may be lower than the number of
        // ids asked for.
        if (const std::optional<Record> profile = db.get_stack_profile(id))
            records.append(QVariant::fromValue(profile_export_record(*profile)));
    }
    OrderedMap document;
    document.insert(QString::fromLatin1(PROFILE_EXPORT_MARKER), true);
    document.insert(QStringLiteral("format_version"), PROFILE_EXPORT_VERSION);
    document.insert(QStringLiteral("profiles"), records);
    write_transfer_file(path, json::dump(QVariant::fromValue(document), json::Layout::File),
                        TransferFileReaders::AsUmask);
    return int(records.size());
}

// The checks run from the outside in, and no profile is created until the marker, the version and
// the list have all passed.
ProfileImportCounts import_stack_profiles(Database& db, const QString& path) {
    const QVariant parsed = parse_import_json(path);
    if (parsed.typeId() != QMetaType::QVariantMap)
        throw StackProfileFileError("Not a Quarlo Clipboard Stack profile export.");
    const QVariantMap document = parsed.toMap();
    if (!is_marker_set(document.value(QString::fromLatin1(PROFILE_EXPORT_MARKER))))
        throw StackProfileFileError("Not a Quarlo Clipboard Stack profile export.");
    const QVariant version_value = document.value(QStringLiteral("format_version"));
    // A missing version becomes 0 and is refused below. The text "1" converts to 1 and is
    // accepted.
    const qint64 version = record::is_missing(version_value) ? 0 : version_value.toLongLong();
    if (version != PROFILE_EXPORT_VERSION)
        throw StackProfileFileError("Unsupported Stack profile format version: " +
                                    std::to_string(version));
    const QVariant profiles = document.value(QStringLiteral("profiles"));
    if (profiles.typeId() != QMetaType::QVariantList)
        throw StackProfileFileError("Stack profile export does not contain a profile list.");
    return import_stack_profile_records(db, profiles.toList());
}

ProfileImportCounts import_stack_profile_records(Database& db, const QVariantList& records) {
    // Folded names taken so far, from the store and from this import. With "Work" and then "WORK"
    // in one list, the first is created and the second skipped.
    QSet<QString> names;
    for (const Record& row : db.list_stack_profiles())
        names.insert(fold_case(row.value(record::NAME).toString()));

    ProfileImportCounts counts;
    for (const QVariant& value : records) {
        if (value.typeId() != QMetaType::QVariantMap) {
            ++counts.skipped;
            continue;
        }
        const QVariantMap source = value.toMap();
        // simplified() trims the ends and collapses inner white space: "  My   stack " becomes "My
        // stack". A name of blanks alone becomes empty and the record is skipped.
        const QString name = source.value(record::NAME).toString().simplified();
        QVariant items;
        try {
            // The default covers only an absent key; an explicit null stays a non-list and makes
            // the record unusable. Decoding comes before the name check, so bad Base64 ends the
            // import even in a record whose name is already taken.
            items = decode(source.value(record::PROFILE_ITEMS, QVariantList()));
        } catch (const StackProfileFileError& e) {
            // decode() knows nothing of the counts, so its error is thrown again with them added.
            throw StackProfileFileError(e.sentence(), e.what(), counts);
        }
        const QString folded = fold_case(name);
        QList<Record> entries;
        bool usable = !name.isEmpty() && !names.contains(folded) &&
                      items.typeId() == QMetaType::QVariantList && !items.toList().isEmpty();
        for (const QVariant& item : items.toList()) {
            // One entry that is not a map drops the whole record, so no profile is created with
            // part of its items.
            usable = usable && item.typeId() == QMetaType::QVariantMap;
            entries.append(item.toMap());
        }
        if (!usable) {
            ++counts.skipped;
            continue;
        }
        StackProfileOptions options;
        options.description = record::text_or(source.value(record::DESCRIPTION), {});
        // The option's own value is handed over as the fallback, which keeps the defaults in
        // StackProfileOptions alone.
        options.color = record::text_or(source.value(record::COLOR), options.color);
        options.load_mode =
            record::text_or(source.value(record::LOAD_MODE), options.load_mode);
        options.paste_delay_ms = variant_to_int(source.value(record::PASTE_DELAY_MS), 0,
                                                0, MAX_PASTE_DELAY_MS);
        options.lock_on_load = variant_to_bool(source.value(record::LOCK_ON_LOAD), false);
        // Asks for file bytes carried by the record to be kept; otherwise file entries would be
        // stored as paths only.
        options.embed_file_snapshots = true;
        try {
            db.create_stack_profile(name, entries, options);
        } catch (const std::exception& e) {
            // A failure such as a full disk would hit the following records as well, so it stops
            // the loop instead of counting as a skip.
            if (!is_record_fault(e))
                throw StackProfileFileError(
                    user_failure_text(e, QStringLiteral("errors.store_failed")), e.what(), counts);
            ++counts.skipped;
            continue;
        }
        // Added only after the profile was created: a record the store refused does not block a
        // later one of the same name.
        names.insert(folded);
        ++counts.imported;
    }
    return counts;
}

qint64 estimate_profile_bytes(const QList<Record>& entries, bool embed_file_snapshots) {
    qint64 total = 0;
    for (const Record& entry : entries) {
        total += utf8_length(entry.value(record::CONTENT_TEXT));
        // The flag matters for file entries only. One with a 10-byte path and a 1000-byte snapshot
        // adds 10 without embedding and 1010 with it; an image's bytes count in both cases.
        if (embed_file_snapshots || entry.value(record::CONTENT_TYPE).toString() != FILE_TYPE)
            total += bytes_length(entry.value(record::CONTENT_BLOB));
        for (const QVariant& format : entry.value(record::CLIPBOARD_FORMATS).toList()) {
            const QVariantMap map = format.toMap();
            total += utf8_length(map.value(record::TEXT_VALUE));
            total += bytes_length(map.value(record::DATA_BLOB));
        }
    }
    return total;
}

QStringList missing_profile_files(const QList<Record>& entries) {
    QStringList missing;
    for (const Record& entry : entries) {
        if (entry.value(record::CONTENT_TYPE).toString() != FILE_TYPE ||
            bytes_length(entry.value(record::CONTENT_BLOB)) > 0)
            continue;
        // The text holds one path per line. Trimming also removes a carriage return left by
        // Windows line ends, and a path listed twice is reported twice.
        for (const QString& line : entry.value(record::CONTENT_TEXT).toString().split(u'\n')) {
            const QString path = line.trimmed();
            if (!path.isEmpty() && !QFileInfo::exists(path))
                missing.append(path);
        }
    }
    return missing;
}

}  // namespace quarlo
