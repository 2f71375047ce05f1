/*
 * Translates the reminder state to and from the settings map. Reading is lenient: a missing or
 * malformed time becomes absent and a bad count becomes 0, so damaged settings restart the
 * schedule instead of failing. Writing puts out all six keys together, with absent times as empty
 * text that reads back as absent.
 */
#include "core/support/reminder_state.h"

#include "core/store/store_routines.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"


#include <algorithm>
#include <cmath>

namespace quarlo {
namespace {

// A stored count: a number or decimal text; negative or unreadable reads as 0.
qint64 reminder_count(const QVariant& value) {
    const std::optional<double> number = variant_to_number(value);
    if (!number || *number < 0)
        return 0;
    // Cuts fractions, so 12.9 gives 12, and caps huge values at 9.0e15, which fits qint64 and is
    // still exact as a double.
    return qint64(std::min(std::trunc(*number), 9.0e15));
}

// ISO 8601 date and time; "Z" or an offset as written, no zone meaning UTC.
std::optional<QDateTime> reminder_time(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Text without a zone parses as local time. Rebuilding it from the same date and clock time
    // keeps 10:00 as 10:00 UTC, where toUTC() alone would shift it by the machine's offset. Text
    // with +02:00 skips this and becomes 08:00 UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), Qt::UTC);
    return time.toUTC();
}

QVariant time_value(const std::optional<QDateTime>& time) {
    return time ? utc_time_text(*time) : QString();
}

}  // namespace

QVariantMap ReminderState::patch() const {
    return {
        {keys::REMINDER_CYCLE_STARTED_AT, time_value(started_at)},
        {keys::REMINDER_CYCLE_COPY_COUNT, copy_count},
        {keys::REMINDER_CYCLE_SLOT_INDEX, slot_index},
        {keys::REMINDER_LAST_PROMPT_AT, time_value(last_prompt_at)},
        {keys::REMINDER_PENDING_SLOT, pending_slot},
        {keys::STORE_REVIEW_COMPLETED, store_review_completed},
    };
}

ReminderState ReminderState::from_config(const QVariantMap& config) {
    ReminderState state;
    state.started_at = reminder_time(config.value(keys::REMINDER_CYCLE_STARTED_AT));
    state.copy_count = reminder_count(config.value(keys::REMINDER_CYCLE_COPY_COUNT));
    // 6 is the schedule's length and means no slot is left, so the two must change together. The
    // cap is applied as qint64, before a large count is narrowed to int.
    state.slot_index = int(std::min<qint64>(reminder_count(config.value(keys::REMINDER_CYCLE_SLOT_INDEX)), 6));
    state.last_prompt_at = reminder_time(config.value(keys::REMINDER_LAST_PROMPT_AT));
    const QVariant pending = config.value(keys::REMINDER_PENDING_SLOT);
    state.pending_slot = pending.isValid() ? pending.toString() : QString();
    state.store_review_completed =
        variant_to_bool(config.value(keys::STORE_REVIEW_COMPLETED), defaults::STORE_REVIEW_COMPLETED);
    return state;
}

}  // namespace quarlo
