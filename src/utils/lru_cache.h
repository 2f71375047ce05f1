#pragma once
// A bounded map that forgets the least recently used entry first.

#include <QHash>
#include <list>
#include <utility>

namespace quarlo {

template <typename Key, typename Value>
class LruCache {
public:
    explicit LruCache(qsizetype capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    /// The stored value, now the most recently used; null when absent.
    const Value* find(const Key& key) {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd())
            return nullptr;
        order_.splice(order_.begin(), order_, it.value());
        return &order_.front().second;
    }

    /// Stores `value` as the most recently used, dropping the least recently used entry
    /// when the cache is full.
    const Value& insert(const Key& key, Value value) {
        if (const auto it = index_.constFind(key); it != index_.constEnd()) {
            order_.erase(it.value());
            index_.remove(key);
        } else if (index_.size() >= capacity_) {
            index_.remove(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, std::move(value));
        index_.insert(key, order_.begin());
        return order_.front().second;
    }

    /// Drops every entry whose key satisfies `pred`; returns how many went.
    template <typename Predicate>
    qsizetype remove_if(Predicate pred) {
        qsizetype removed = 0;
        for (auto it = order_.begin(); it != order_.end();) {
            if (pred(it->first)) {
                index_.remove(it->first);
                it = order_.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

    void clear() {
        index_.clear();
        order_.clear();
    }

    /// Whether the key is stored, without changing its recency.
    bool contains(const Key& key) const { return index_.contains(key); }
    qsizetype size() const { return index_.size(); }

private:
    using Entry = std::pair<Key, Value>;
    qsizetype capacity_;
    std::list<Entry> order_;  // most recently used first
    QHash<Key, typename std::list<Entry>::iterator> index_;
};

}  // namespace quarlo
