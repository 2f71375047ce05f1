#pragma once
// A bounded map that forgets the least recently used entry first: bounded in entries, and
// optionally also in the summed cost of its values.

#include <QHash>
#include <list>
#include <utility>

namespace quarlo {

template <typename Key, typename Value>
class LruCache {
public:
    /// What one value weighs against the cost limit.
    using CostOf = qint64 (*)(const Value&);

    explicit LruCache(qsizetype capacity) : capacity_(capacity > 0 ? capacity : 1) {}
    /// Also keeps the summed cost at most `cost_limit`, `cost_of` weighing each value.
    LruCache(qsizetype capacity, qint64 cost_limit, CostOf cost_of)
        : capacity_(capacity > 0 ? capacity : 1), cost_limit_(cost_limit), cost_of_(cost_of) {}

    /// The stored value, now the most recently used; null when absent.
    const Value* find(const Key& key) {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd())
            return nullptr;
        order_.splice(order_.begin(), order_, it.value());
        return &order_.front().second;
    }

    /// Stores `value` as the most recently used, dropping least recently used entries while
    /// the cache is full or the value does not fit the cost limit beside them (a value above
    /// the whole limit is still stored, alone).
    const Value& insert(const Key& key, Value value) {
        if (const auto it = index_.constFind(key); it != index_.constEnd())
            erase(it.value());
        const qint64 cost = cost_of_ ? cost_of_(value) : 0;
        while (!order_.empty() &&
               (index_.size() >= capacity_ || (cost_of_ && total_cost_ + cost > cost_limit_)))
            erase(std::prev(order_.end()));
        order_.emplace_front(key, std::move(value));
        index_.insert(key, order_.begin());
        total_cost_ += cost;
        return order_.front().second;
    }

    /// Drops every entry whose key satisfies `pred`; returns how many went.
    template <typename Predicate>
    qsizetype remove_if(Predicate pred) {
        qsizetype removed = 0;
        for (auto it = order_.begin(); it != order_.end();) {
            if (pred(it->first)) {
                it = erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

    /// Drops least recently used entries until the summed cost is at most `limit`.
    void shrink_to_cost(qint64 limit) {
        while (!order_.empty() && total_cost_ > limit)
            erase(std::prev(order_.end()));
    }

    void clear() {
        index_.clear();
        order_.clear();
        total_cost_ = 0;
    }

    /// Whether the key is stored, without changing its recency.
    bool contains(const Key& key) const { return index_.contains(key); }
    qsizetype size() const { return index_.size(); }
    /// The summed cost of the stored values (0 without a cost function).
    qint64 total_cost() const { return total_cost_; }

private:
    using Entry = std::pair<Key, Value>;
    using Position = typename std::list<Entry>::iterator;

    Position erase(Position position) {
        if (cost_of_)
            total_cost_ -= cost_of_(position->second);
        index_.remove(position->first);
        return order_.erase(position);
    }

    qsizetype capacity_;
    qint64 cost_limit_ = 0;
    CostOf cost_of_ = nullptr;
    qint64 total_cost_ = 0;
    std::list<Entry> order_;  // most recently used first
    QHash<Key, Position> index_;
};

}  // namespace quarlo
