#pragma once
// The support-reminder schedule: six slots counted in the user's copies within a 30-day
// cycle, at most one reminder per 24 hours. Copies are counted on the capture thread and
// reminders marked on the interface thread; one process-wide lock spans each read of the
// reminder keys and its write, so neither ever overwrites the other.

#include "core/support/reminder_state.h"
#include "utils/json_bridge.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace quarlo {

class Clock;
class ConfigManager;

inline constexpr char REMINDER_DONATE[] = "donate";
inline constexpr char REMINDER_STORE[] = "store";

struct ReminderSlot {
    qint64 copies;
    const char* kind;
};

/// The state after one more copy at `now`; writes nothing. A review slot is passed over when
/// the review is done or `store_slots` is false (no store here), without storing anything
/// about the review.
ReminderState next_state_after_copy(const QVariantMap& config, const QDateTime& now,
                                    bool store_slots);

/// The reminder keys at their start values, then `store_review_completed`: its stored value
/// when `preserve_store_completed`, else false. In that order.
OrderedMap reset_config_patch(const ConfigManager& settings, bool preserve_store_completed = true);

class ReminderCoordinator {
public:
    static constexpr int CYCLE_DAYS = 30;
    static constexpr int COOLDOWN_HOURS = 24;
    static constexpr std::array<ReminderSlot, 6> SCHEDULE{{
        {20, REMINDER_DONATE},
        {100, REMINDER_STORE},
        {300, REMINDER_DONATE},
        {600, REMINDER_STORE},
        {1000, REMINDER_DONATE},
        {1500, REMINDER_STORE},
    }};

    /// `store_slots` false: the review slots are passed over (the platform has no store).
    ReminderCoordinator(ConfigManager& settings, const Clock& clock, bool store_slots);

    /// Counts one copy and stores the new state; the kind to show now, or nullopt. While a
    /// slot waits to be shown every copy returns it again; `first_offer` tells whether this
    /// copy is the first of this run to return it.
    std::optional<QString> record_external_copy(std::optional<QDateTime> now = std::nullopt,
                                                bool* first_offer = nullptr);
    /// The kind due to be shown now by the stored state, or nullopt; writes nothing.
    std::optional<QString> due_reminder(std::optional<QDateTime> now = std::nullopt);
    /// Records that the pending reminder of `kind` was shown; true when that was stored.
    bool mark_shown(const QString& kind, std::optional<QDateTime> now = std::nullopt);

private:
    struct ShownSlot {
        std::optional<QDateTime> started_at;
        int slot_index = 0;
        QString pending_slot;
        bool operator==(const ShownSlot&) const = default;
    };

    ConfigManager& settings_;
    const Clock& clock_;
    bool store_slots_;
    /// A reminder shown whose marking could not be stored; guarded by the reminder lock.
    std::optional<ShownSlot> shown_;
    /// The slot the last offer was for; guarded by the reminder lock.
    std::optional<ShownSlot> offered_;
};

}  // namespace quarlo
