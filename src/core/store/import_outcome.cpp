/*
 * Gives imports a common start and end: it picks the record list out of a parsed document, and
 * later turns the final counts or an exception into a translated message. Each outcome pairs the
 * number of imported records with its message. Finished and failed imports are also logged.
 */
#include "core/store/import_outcome.h"

#include "core/store/exporter_log.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

namespace quarlo {

std::optional<QVariantList> import_record_list(const QVariant& document, const QString& key) {
    // An object without `key` yields an invalid value here, which the type check below turns into
    // nullopt like any other value that is not a list.
    const QVariant list =
        document.typeId() == QMetaType::QVariantMap ? document.toMap().value(key) : document;
    if (list.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return list.toList();
}

TransferOutcome import_finished(int imported, int skipped, int removed) {
    // The imported items pick the plural form; the other numbers are worded to fit any value.
    QVariantMap values{{QStringLiteral("count"), imported},
                       {QStringLiteral("imported"), imported},
                       {QStringLiteral("skipped"), skipped}};
    // Only the capped message is given this number.
    if (removed > 0)
        values.insert(QStringLiteral("removed"), removed);
    const QString message =
        i18n::get(removed > 0 ? QStringLiteral("export.messages.imported_capped")
                              : QStringLiteral("export.messages.imported"),
                  values);
    qCInfo(lcExporter, "Import finished: %d imported, %d skipped, %d removed by the history limit.",
           imported, skipped, removed);
    return {imported, message};
}

TransferOutcome import_without_records() {
    return {0, i18n::get(QStringLiteral("export.messages.invalid_json"))};
}

TransferOutcome import_failed(const char* log_text, const std::exception& e, int imported) {
    // `log_text` is itself the format string, so its one %s must match the single argument.
    qCCritical(lcExporter, log_text, e.what());
    const QString detail = user_failure_text(e, QStringLiteral("errors.store_failed"));
    // With nothing stored, the plain failure message is used instead of one that counts 0 records.
    if (imported > 0)
        return {imported, i18n::get(QStringLiteral("export.messages.import_failed_partial"),
                                    {{QStringLiteral("count"), imported},
                                     {QStringLiteral("imported"), imported},
                                     {QStringLiteral("detail"), detail}})};
    return {0, i18n::get(QStringLiteral("export.messages.import_failed"),
                         {{QStringLiteral("detail"), detail}})};
}

}  // namespace quarlo
