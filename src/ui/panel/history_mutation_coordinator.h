#pragma once
// Counts the panel's own history writes and the newest history revision the panel accounts
// for, so the revision poll tells changes made elsewhere from the panel's own. Interface
// thread only.

#include <QtGlobal>

#include <optional>

namespace quarlo {

class HistoryMutationCoordinator {
public:
    /// True while a write of the panel has not reported back.
    bool busy() const { return active_writes_ > 0; }
    std::optional<qint64> known_hash() const { return known_; }

    /// Before every write the panel submits.
    void begin() { ++active_writes_; }
    /// With every write's result (also for refused submissions): the revision read after
    /// the write, or nullopt.
    void complete(std::optional<qint64> change_hash = std::nullopt);
    /// A revision learned otherwise (a query result, a capture, a confirmed change).
    void mark_known(std::optional<qint64> change_hash);
    /// Whether a polled revision is a change the panel does not account for.
    bool is_external_change(std::optional<qint64> change_hash) const;

private:
    void remember_latest(qint64 change_hash);

    int active_writes_ = 0;
    std::optional<qint64> known_;
};

}  // namespace quarlo
