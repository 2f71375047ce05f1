#pragma once
// Where the support-reminder schedule stands, as stored in the six settings keys.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quarlo {

struct ReminderState {
    std::optional<QDateTime> started_at;
    qint64 copy_count = 0;
    int slot_index = 0;
    std::optional<QDateTime> last_prompt_at;
    /// "donate", "store" or empty.
    QString pending_slot;
    bool store_review_completed = false;

    /// The six settings keys with these values, as one settings patch.
    QVariantMap patch() const;
    /// Read by the schedule's reading rules from a settings map.
    static ReminderState from_config(const QVariantMap& config);
};

}  // namespace quarlo
