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

#include <stdexcept>

namespace quarlo {
namespace {

// Records stored per transaction: large enough that commits do not dominate, small enough
// that a capture waiting for the store is not held up noticeably.
constexpr qsizetype IMPORT_BATCH = 250;

// The item a record stands for; nullopt when the record is to be skipped.
std::optional<HistoryImportItem> history_item(const QVariantMap& r) {
    HistoryImportItem item;
    item.content_type =
        record::text_or(r.value(record::CONTENT_TYPE), QStringLiteral("text")).trimmed();
    item.content_text = record::text_or_empty(r.value(record::CONTENT_TEXT));
    // The history file carries no image bytes.
    if (!import_content_type_known(item.content_type) || item.content_type == u"image" ||
        item.content_text.isEmpty() || item.content_text == u"[image]")
        return std::nullopt;
    const QString source = record::text_or_empty(r.value(record::SOURCE_APP));
    if (!source.isEmpty())
        item.source_app = source;
    item.created_at = normalize_import_timestamp(r.value(record::CREATED_AT));
    item.is_pinned = import_bool(r.value(record::IS_PINNED));
    item.tag_names = import_tag_names(r.value(record::TAGS));
    return item;
}

void store(Database& db, QList<HistoryImportItem>& batch, HistoryImportProgress& progress) {
    if (!batch.isEmpty())
        db.import_history_items(batch, progress);
    batch.clear();
}

void import_records(Database& db, const QVariantList& records, HistoryImportProgress& progress) {
    QList<HistoryImportItem> batch;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QVariant& value = records.at(i);
        if (value.typeId() != QMetaType::QVariantMap) {
            store(db, batch, progress);
            throw UserError(QStringLiteral("Record %1 is not an object.").arg(i + 1));
        }
        if (std::optional<HistoryImportItem> item = history_item(value.toMap()))
            batch.append(std::move(*item));
        else
            ++progress.skipped;
        if (batch.size() == IMPORT_BATCH)
            store(db, batch, progress);
    }
    store(db, batch, progress);
}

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
        if (!rules_value.isNull() && rules_value.typeId() != QMetaType::QVariantMap)
            continue;
        try {
            QVariantMap rules = rules_value.toMap();
            const QVariantList tag_names = rules.value(record::TAG_NAMES).toList();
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
            draft.scope = record::text_or(c.value(record::SCOPE), draft.scope);
            draft.match_mode = record::text_or(c.value(record::MATCH_MODE), draft.match_mode);
            draft.rules = rules;
            draft.query_text = record::text_or_empty(c.value(record::QUERY_TEXT));
            if (!c.value(record::COLOR).isNull())
                draft.color = record::text_or_empty(c.value(record::COLOR));
            db.save_collection(draft);
            taken.insert(folded);
        } catch (const std::exception& e) {
            qCDebug(lcExporter, "Imported collection skipped: %s", e.what());
        }
    }
}

// How many of the stored rows are still there, and how many the cap took again.
std::pair<int, int> kept_and_removed(Database& db, const HistoryImportProgress& progress) {
    const int stored = int(progress.stored_ids.size());
    const int kept = int(db.get_items_by_ids(progress.stored_ids, false).size());
    return {kept, stored - kept};
}

int kept_after_failure(Database& db, const HistoryImportProgress& progress) {
    try {
        return kept_and_removed(db, progress).first;
    } catch (const std::exception&) {
        return int(progress.stored_ids.size());
    }
}

TransferOutcome finish(Database& db, const HistoryImportProgress& progress,
                       std::optional<int> age_limit_hours) {
    // Favorites imported before their rows are linked to them, as before the export.
    db.link_favorites_to_rows(progress.stored_ids);
    const auto [kept, removed] = kept_and_removed(db, progress);
    TransferOutcome outcome = import_finished(kept, progress.skipped, removed);
    if (age_limit_hours)
        outcome.due_for_cleanup = db.count_due_for_cleanup(progress.stored_ids, *age_limit_hours);
    return outcome;
}

}  // namespace

TransferOutcome import_json(Database& db, const QString& path, std::optional<int> age_limit_hours) {
    HistoryImportProgress progress;
    try {
        const QVariant document = parse_import_json(path);
        const std::optional<QVariantList> records =
            import_record_list(document, QStringLiteral("items"));
        if (!records)
            return import_without_records();
        import_records(db, *records, progress);
        const TransferOutcome outcome = finish(db, progress, age_limit_hours);
        if (document.typeId() == QMetaType::QVariantMap) {
            const QVariantMap object = document.toMap();
            import_collections(db, object.value(QStringLiteral("collections")));
            const QVariant profiles = object.value(QStringLiteral("stack_profiles"));
            if (profiles.typeId() == QMetaType::QVariantList)
                import_stack_profile_records(db, profiles.toList());
        }
        return outcome;
    } catch (const std::exception& e) {
        return import_failed("JSON import failed: %s", e, kept_after_failure(db, progress));
    }
}

TransferOutcome import_csv(Database& db, const QString& path, std::optional<int> age_limit_hours) {
    HistoryImportProgress progress;
    try {
        CsvRecordReader reader;
        read_transfer_chunks(path, MAX_IMPORT_FILE_BYTES,
                             [&reader](QByteArrayView chunk) { reader.feed(chunk); });
        QList<QVariantMap> rows = reader.finish();
        QVariantList records;
        records.reserve(rows.size());
        for (QVariantMap& row : rows) {
            for (auto it = row.begin(); it != row.end(); ++it)
                it.value() = restore_csv_cell(it.value().toString());
            records.append(std::move(row));
        }
        rows.clear();
        import_records(db, records, progress);
        return finish(db, progress, age_limit_hours);
    } catch (const std::exception& e) {
        return import_failed("CSV import failed: %s", e, kept_after_failure(db, progress));
    }
}

}  // namespace quarlo
