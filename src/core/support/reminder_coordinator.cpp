/*
 * Moves the stored reminder state forward by one copy at a time and decides when its pending kind
 * may be shown. A slot whose threshold is reached stays pending until mark_shown advances the
 * index and starts the cooldown. The settings hold the place in the schedule, while shown_ and
 * offered_ live only in memory and tell one offer of a slot from the next.
 */
#include "core/support/reminder_coordinator.h"

#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <mutex>

namespace quarlo {
namespace {

// Shared by every coordinator: the capture thread's counting and the interface thread's
// marks each hold it from their read to the end of their write.
std::mutex& reminder_lock() {
    static std::mutex lock;
    return lock;
}

bool reminder_due(const ReminderState& state, const QDateTime& now) {
    if (state.pending_slot.isEmpty())
        return false;
    // Without an earlier prompt the slot is due at once, otherwise after 24 * 3600 = 86400
    // seconds. A last prompt later than `now` gives a negative difference and so is not due.
    return !state.last_prompt_at ||
           state.last_prompt_at->secsTo(now) >= qint64(ReminderCoordinator::COOLDOWN_HOURS) * 3600;
}

}  // namespace

ReminderState next_state_after_copy(const QVariantMap& config, const QDateTime& now, bool store_slots) {
    ReminderState state = ReminderState::from_config(config);
    const QDateTime moment = now.toUTC();
    // A new cycle drops a slot still pending from the old one but keeps last_prompt_at, so the
    // cooldown carries over. The copy that starts the cycle is counted as 1 below.
    if (!state.started_at ||
        state.started_at->secsTo(moment) >= qint64(ReminderCoordinator::CYCLE_DAYS) * 86400) {
        state.started_at = moment;
        state.copy_count = 0;
        state.slot_index = 0;
        state.pending_slot.clear();
    }
    state.copy_count += 1;
    const bool skip_store = state.store_review_completed || !store_slots;
    // Stops at the first slot that is pending or not yet reached. With review slots skipped, copy
    // 100 at index 1 moves to index 2 and stops there, since 100 < 300. The index stays on a
    // pending slot, so later copies leave it alone.
    while (state.pending_slot.isEmpty() && state.slot_index < int(ReminderCoordinator::SCHEDULE.size())) {
        const ReminderSlot& slot = ReminderCoordinator::SCHEDULE[size_t(state.slot_index)];
        if (state.copy_count < slot.copies)
            break;
        if (skip_store && QLatin1String(slot.kind) == QLatin1String(REMINDER_STORE)) {
            ++state.slot_index;
            continue;
        }
        state.pending_slot = QString::fromLatin1(slot.kind);
    }
    return state;
}

OrderedMap reset_config_patch(const ConfigManager& settings, bool preserve_store_completed) {
    // Empty times read back as absent, so the next copy starts a new cycle and no cooldown
    // applies.
    OrderedMap patch;
    patch.insert(keys::REMINDER_CYCLE_STARTED_AT, QString());
    patch.insert(keys::REMINDER_CYCLE_COPY_COUNT, 0);
    patch.insert(keys::REMINDER_CYCLE_SLOT_INDEX, 0);
    patch.insert(keys::REMINDER_LAST_PROMPT_AT, QString());
    patch.insert(keys::REMINDER_PENDING_SLOT, QString());
    patch.insert(keys::STORE_REVIEW_COMPLETED,
                 preserve_store_completed &&
                     setting_bool(settings, keys::STORE_REVIEW_COMPLETED, defaults::STORE_REVIEW_COMPLETED));
    return patch;
}

ReminderCoordinator::ReminderCoordinator(ConfigManager& settings, const Clock& clock, bool store_slots)
    : settings_(settings), clock_(clock), store_slots_(store_slots) {}

std::optional<QString> ReminderCoordinator::record_external_copy(std::optional<QDateTime> now,
                                                                 bool* first_offer) {
    const QDateTime moment = now.value_or(clock_.now_utc());
    if (first_offer)
        *first_offer = false;
    std::lock_guard lock(reminder_lock());
    const ReminderState state = next_state_after_copy(settings_.all(), moment, store_slots_);
    if (!settings_.update(state.patch()))
        return std::nullopt;
    const ShownSlot slot{state.started_at, state.slot_index, state.pending_slot};
    // The settings still call this slot pending because marking it failed, so it is held back
    // here. Once the state names another slot or cycle, the memory is dropped.
    if (shown_) {
        if (*shown_ == slot)
            return std::nullopt;
        shown_.reset();
    }
    if (!reminder_due(state, moment))
        return std::nullopt;
    // Compared before offered_ is overwritten; an empty offered_ differs from any slot, so a run's
    // first offer counts as new.
    if (first_offer)
        *first_offer = offered_ != slot;
    offered_ = slot;
    return state.pending_slot;
}

std::optional<QString> ReminderCoordinator::due_reminder(std::optional<QDateTime> now) {
    const QDateTime moment = now.value_or(clock_.now_utc());
    std::lock_guard lock(reminder_lock());
    const ReminderState state = ReminderState::from_config(settings_.all());
    if (shown_ && *shown_ == ShownSlot{state.started_at, state.slot_index, state.pending_slot})
        return std::nullopt;
    if (!reminder_due(state, moment))
        return std::nullopt;
    return state.pending_slot;
}

bool ReminderCoordinator::mark_shown(const QString& kind, std::optional<QDateTime> now) {
    const QDateTime moment = now.value_or(clock_.now_utc());
    std::lock_guard lock(reminder_lock());
    const ReminderState read = ReminderState::from_config(settings_.all());
    if ((kind != QLatin1String(REMINDER_DONATE) && kind != QLatin1String(REMINDER_STORE)) ||
        kind != read.pending_slot)
        return false;
    ReminderState next = read;
    // After the last slot, 5 + 1 = 6 equals the schedule's size, which ends the search until a new
    // cycle.
    next.slot_index = std::min(read.slot_index + 1, int(SCHEDULE.size()));
    next.pending_slot.clear();
    next.last_prompt_at = moment.toUTC();
    if (settings_.update(next.patch())) {
        shown_.reset();
        return true;
    }
    // Remembers the state as read, not `next`, because later reads are compared with what is still
    // stored.
    shown_ = ShownSlot{read.started_at, read.slot_index, read.pending_slot};
    return false;
}

}  // namespace quarlo
