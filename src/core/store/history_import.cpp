// Merging a history export (JSON or CSV) back into the database.

#include "core/store/csv_format.h"
#include "core/store/csv_record_reader.h"
#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "core/store/exporter_log.h"
#include "core/store/import_outcome.h"
#include "core/store/import_values.h"
#include "core/store/stack_profile_file.h"
#include "core/store/store_routines.h"
#include "core/store/transfer_file.h"
#include "utils/user_error.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace quarlo {
namespace {

// Records stored per transaction: large enough that commits do not dominate, small enough
// that a capture waiting for the store is not held up noticeably.
constexpr qsizetype IMPORT_BATCH = 250;

// The item a record stands for; nullopt when the record is to be skipped.
std::optional<HistoryImportItem> history_item(const QVariantMap& r) {
    // A record becomes an item only if its type is known, is not "image", and its text is neither
    // empty nor the "[image]" placeholder. A time that cannot be read does not cost the record:
    // created_at is then nullopt and the time of storing is kept.
    HistoryImportItem item;
    item.content_type =
        record::text_or(r.value(record::CONTENT_TYPE), QStringLiteral("text")).trimmed();
    item.content_text = record::text_or_empty(r.value(record::CONTENT_TEXT));
    // The history file carries no image bytes.
    if (!import_content_type_known(item.content_type) || item.content_type == u"image" ||
        item.content_text.isEmpty() || item.content_text == u"[image]")
        return std::nullopt;
    const QString source = record::text_or_empty(r.value(record::SOURCE_APP));
    // An empty name leaves source_app unset instead of storing an empty text.
    if (!source.isEmpty())
        item.source_app = source;
    item.created_at = normalize_import_timestamp(r.value(record::CREATED_AT));
    item.is_pinned = import_bool(r.value(record::IS_PINNED));
    item.tag_names = import_tag_names(r.value(record::TAGS));
    return item;
}

// Hands the batch to the store and empties it, so that the caller can go on filling the same list.
// An empty batch is left alone, which lets import_records call this at its end without asking
// whether anything remains.
void store(Database& db, QList<HistoryImportItem>& batch, HistoryImportProgress& progress) {
    if (!batch.isEmpty())
        db.import_history_items(batch, progress);
    batch.clear();
}

// An unpinned record the import would store: not in the history yet, nor earlier in the file.
struct NewRow {
    // The position in the record list as read from the file. beyond_room and import_records refer
    // to records by it, so both must be given the same list.
    qsizetype index = 0;
    QString created_at;  // empty: the time of storing
};

// Reads the records as import_records will, but stores nothing, so the preview and the room check
// count the same rows. A record that is not an object is passed over here; the import itself stops
// at it with an error. Rows come back in file order.
QList<NewRow> new_unpinned_rows(Database& db, const QVariantList& records) {
    QList<NewRow> rows;
    QSet<QString> seen;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).typeId() != QMetaType::QVariantMap)
            continue;
        const std::optional<HistoryImportItem> item = history_item(records.at(i).toMap());
        // A pinned record does not enter `seen`, so an unpinned copy of it further on is still
        // counted.
        if (!item || item->is_pinned)
            continue;
        // Type and text together make the key: the same text once as "text" and once as "link"
        // counts as two rows.
        const QString key = item->content_type + QChar(0) + item->content_text;
        if (seen.contains(key))
            continue;
        // Marked before the lookup, so a repeated record costs one query whether or not the
        // history holds it.
        seen.insert(key);
        if (!db.find_exact_item(item->content_type, item->content_text))
            rows.append({i, item->created_at.value_or(QString())});
    }
    return rows;
}

// The records left out so that what is stored fits: those older than the age limit, then all
// but the newest the history limit has room for.
QSet<qsizetype> beyond_room(Database& db, const QVariantList& records, const HistoryImportFit& fit) {
    // Without an age limit there is no cutoff, and only the room decides.
    const std::optional<QString> cutoff =
        fit.age_limit_hours ? std::optional(db.age_cleanup_cutoff(*fit.age_limit_hours)) : std::nullopt;
    QSet<qsizetype> left_out;
    QList<NewRow> kept;
    for (const NewRow& row : new_unpinned_rows(db, records)) {
        // A row without a time is stored with the present one, so it cannot be too old. A row
        // exactly at the cutoff stays.
        if (cutoff && !row.created_at.isEmpty() && row.created_at < *cutoff)
            left_out.insert(row.index);
        else
            kept.append(row);
    }
    // Stored times are UTC texts of one layout, so they sort as text; none is newest of all.
    std::stable_sort(kept.begin(), kept.end(), [](const NewRow& a, const NewRow& b) {
        // When just one of the two lacks a time, it goes first; otherwise the later time does. Two
        // rows without times compare as equal, and the stable sort leaves them in file order.
        return a.created_at.isEmpty() != b.created_at.isEmpty() ? a.created_at.isEmpty()
                                                                 : a.created_at > b.created_at;
    });
    // With room for 2 and five rows kept, the rows at 2, 3 and 4 of the sorted list are left out.
    // Room for as many rows as were kept, or more, leaves out none.
    const qint64 room = db.room_under_cap();
    for (qsizetype i = room; i < kept.size(); ++i)
        left_out.insert(kept.at(i).index);
    return left_out;
}

// Works through the records in file order and stores each full batch at once: 600 usable records
// go in as 250, 250 and 100. A failure part way therefore leaves the earlier batches stored, and
// `progress` tells the caller which rows those are.
void import_records(Database& db, const QVariantList& records, HistoryImportProgress& progress,
                    const QSet<qsizetype>& left_out = {}) {
    QList<HistoryImportItem> batch;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QVariant& value = records.at(i);
        if (value.typeId() != QMetaType::QVariantMap) {
            // The good records before the bad one are stored first, so the failure message can
            // count them. The position in the message starts at 1.
            store(db, batch, progress);
            throw UserError(QStringLiteral("Record %1 is not an object.").arg(i + 1));
        }
        std::optional<HistoryImportItem> item;
        // A record left out for age or room ends up in the skipped count, just like one that
        // cannot be read.
        if (!left_out.contains(i))
            item = history_item(value.toMap());
        if (item)
            batch.append(std::move(*item));
        else
            ++progress.skipped;
        // The batch grows by at most one record a turn and is emptied here, so it cannot step over
        // the exact size.
        if (batch.size() == IMPORT_BATCH)
            store(db, batch, progress);
    }
    store(db, batch, progress);
}

// Adds the collections whose trimmed, case-folded name is not taken yet; an existing collection is
// not overwritten. Each entry stands alone: one that fails is logged and the next is tried.
void import_collections(Database& db, const QVariant& collections) {
    QSet<QString> taken;
    for (const Record& existing : db.list_collections())
        taken.insert(fold_case(existing.value(record::NAME).toString().trimmed()));
    for (const QVariant& value : collections.toList()) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap c = value.toMap();
        const QString name = record::text_or_empty(c.value(record::NAME));
        const QString folded = fold_case(name.trimmed());
        if (folded.isEmpty() || taken.contains(folded))
            continue;
        const QVariant rules_value = c.value(record::RULES);
        // Missing rules count as empty ones. Rules of another type drop the collection, which
        // would otherwise be saved without the conditions it was meant to have.
        if (!rules_value.isNull() && rules_value.typeId() != QMetaType::QVariantMap)
            continue;
        try {
            QVariantMap rules = rules_value.toMap();
            const QVariantList tag_names = rules.value(record::TAG_NAMES).toList();
            // The file gives tags by name, while the draft takes ids. Each name that is not blank
            // goes through create_tag, and the ids it returns replace the names in the rules.
            if (!tag_names.isEmpty()) {
                rules.remove(record::TAG_NAMES);
                QVariantList ids;
                for (const QVariant& tag : tag_names) {
                    if (!record::text_or_empty(tag).trimmed().isEmpty())
                        ids.append(db.create_tag(record::text_or_empty(tag)));
                }
                rules.insert(record::TAG_IDS, ids);
            }
            CollectionDraft draft;
            draft.name = name;
            // A missing scope or match mode falls back on the draft's own default; a missing color
            // leaves the draft's as it is.
            draft.scope = record::text_or(c.value(record::SCOPE), draft.scope);
            draft.match_mode = record::text_or(c.value(record::MATCH_MODE), draft.match_mode);
            draft.rules = rules;
            draft.query_text = record::text_or_empty(c.value(record::QUERY_TEXT));
            if (!c.value(record::COLOR).isNull())
                draft.color = record::text_or_empty(c.value(record::COLOR));
            db.save_collection(draft);
            // Taken only once saved, so a later entry of the same name still gets its turn when
            // this one fails.
            taken.insert(folded);
        } catch (const std::exception& e) {
            qCDebug(lcExporter, "Imported collection skipped: %s", e.what());
        }
    }
}

// How many of the stored rows are still there, and how many the cap took again.
std::pair<int, int> kept_and_removed(Database& db, const HistoryImportProgress& progress) {
    // Stored rows that are no longer found count as removed: 10 stored and 7 found give {7, 3}.
    const int stored = int(progress.stored_ids.size());
    const int kept = int(db.get_items_by_ids(progress.stored_ids, false).size());
    return {kept, stored - kept};
}

// Called from the catch blocks of the imports, where a second exception would escape and hide the
// first. When the database cannot be asked, the number of rows stored stands in.
int kept_after_failure(Database& db, const HistoryImportProgress& progress) {
    try {
        return kept_and_removed(db, progress).first;
    } catch (const std::exception&) {
        return int(progress.stored_ids.size());
    }
}

// Runs after the last batch. The count reported is read back from the database, so rows the cap
// has removed again are not announced as imported.
TransferOutcome finish(Database& db, const HistoryImportProgress& progress) {
    // Favorites imported before their rows are linked to them, as before the export.
    db.link_favorites_to_rows(progress.stored_ids);
    const auto [kept, removed] = kept_and_removed(db, progress);
    return import_finished(kept, progress.skipped, removed);
}

// Gives a CSV file the shape of a JSON record list, so both formats share the rest of the import.
// Every value stays a text, which is why the flag and tag readers accept texts too.
QVariantList csv_records(const QString& path) {
    CsvRecordReader reader;
    read_transfer_chunks(path, MAX_IMPORT_FILE_BYTES,
                         [&reader](QByteArrayView chunk) { reader.feed(chunk); });
    QList<QVariantMap> rows = reader.finish();
    QVariantList records;
    records.reserve(rows.size());
    for (QVariantMap& row : rows) {
        // Each cell is restored in place before the row is moved into the list.
        for (auto it = row.begin(); it != row.end(); ++it)
            it.value() = restore_csv_cell(it.value().toString());
        records.append(std::move(row));
    }
    return records;
}

void import_fitting(Database& db, const QVariantList& records, HistoryImportProgress& progress,
                    const std::optional<HistoryImportFit>& fit) {
    // The room is worked out before the first batch is stored; afterwards the new rows would
    // themselves count as history. Without a fit nothing is left out.
    import_records(db, records, progress, fit ? beyond_room(db, records, *fit) : QSet<qsizetype>());
}

}  // namespace

// Counts what an import would add without storing anything. A document with no record list gives
// the default preview.
HistoryImportPreview preview_history_import(Database& db, const QString& path, bool csv,
                                            std::optional<int> age_limit_hours) {
    HistoryImportPreview preview;
    try {
        const std::optional<QVariantList> records =
            csv ? std::optional(csv_records(path)) : import_record_list(parse_import_json(path), QString::fromLatin1(EXPORT_ITEMS));
        if (!records)
            return preview;
        const QList<NewRow> rows = new_unpinned_rows(db, *records);
        preview.unpinned = int(rows.size());
        if (age_limit_hours) {
            const QString cutoff = db.age_cleanup_cutoff(*age_limit_hours);
            // The same test as in beyond_room, so this is the number of rows the import leaves out
            // for age under the same limit.
            preview.too_old = int(std::count_if(rows.cbegin(), rows.cend(), [&cutoff](const NewRow& row) {
                return !row.created_at.isEmpty() && row.created_at < cutoff;
            }));
        }
        preview.room = db.room_under_cap();
    } catch (const std::exception& e) {
        // The import itself reads the file again and says what is wrong with it.
        qCWarning(lcExporter, "Import preview failed: %s", e.what());
        // A fresh preview, not one with only some of its numbers filled in.
        return {};
    }
    return preview;
}

// `progress` lives outside the try block so that the catch can still tell how many records were
// stored before the failure.
TransferOutcome import_json(Database& db, const QString& path, const std::optional<HistoryImportFit>& fit) {
    HistoryImportProgress progress;
    try {
        const QVariant document = parse_import_json(path);
        const std::optional<QVariantList> records =
            import_record_list(document, QString::fromLatin1(EXPORT_ITEMS));
        if (!records)
            return import_without_records();
        import_fitting(db, *records, progress, fit);
        // The outcome is fixed before collections and stack profiles are read, so they do not
        // change its counts. An exception that escapes from them still turns the result into a
        // failure, with the kept records counted.
        const TransferOutcome outcome = finish(db, progress);
        // Only an object has room for collections and profiles; a top-level list is records alone.
        if (document.typeId() == QMetaType::QVariantMap) {
            const QVariantMap object = document.toMap();
            import_collections(db, object.value(QString::fromLatin1(EXPORT_COLLECTIONS)));
            const QVariant profiles = object.value(QString::fromLatin1(EXPORT_STACK_PROFILES));
            if (profiles.typeId() == QMetaType::QVariantList)
                import_stack_profile_records(db, profiles.toList());
        }
        return outcome;
    } catch (const std::exception& e) {
        return import_failed("JSON import failed: %s", e, kept_after_failure(db, progress));
    }
}

TransferOutcome import_csv(Database& db, const QString& path, const std::optional<HistoryImportFit>& fit) {
    HistoryImportProgress progress;
    try {
        import_fitting(db, csv_records(path), progress, fit);
        return finish(db, progress);
    } catch (const std::exception& e) {
        return import_failed("CSV import failed: %s", e, kept_after_failure(db, progress));
    }
}

}  // namespace quarlo
