#include "ui/panel/history_mutation_coordinator.h"

namespace quarlo {

void HistoryMutationCoordinator::complete(std::optional<qint64> change_hash) {
    if (change_hash)
        remember_latest(*change_hash);
    active_writes_ = qMax(0, active_writes_ - 1);
}

void HistoryMutationCoordinator::mark_known(std::optional<qint64> change_hash) {
    if (change_hash)
        remember_latest(*change_hash);
}

bool HistoryMutationCoordinator::is_external_change(std::optional<qint64> change_hash) const {
    if (busy() || !change_hash)
        return false;
    return !known_ || *change_hash > *known_;
}

// The revision only grows, so an older one read late must not move the mark back.
void HistoryMutationCoordinator::remember_latest(qint64 change_hash) {
    if (!known_ || change_hash >= *known_)
        known_ = change_hash;
}

}  // namespace quarlo
