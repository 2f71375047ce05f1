#pragma once

#include "platform/input_synth.h"

#include <QSet>

#include <functional>
#include <optional>

namespace quarlo {

/// Records the strokes it is sent and keeps the state of the keys they leave behind.
class FakeInputSynth : public InputSynth {
public:
    /// The user holds the key down (or lets it go).
    void hold(Qt::Key key, bool down = true);
    QList<Stroke> sent() const { return sent_; }
    /// At most this many strokes of each batch are inserted.
    void limit_inserts(std::optional<int> limit) { limit_ = limit; }
    /// Runs after each batch, as whatever happens on the desktop meanwhile.
    void after_send(std::function<void()> action) { after_send_ = std::move(action); }

    bool is_key_down(Qt::Key key) override { return down_.contains(key); }
    QList<Qt::Key> keys_down(const QList<Qt::Key>& keys) override;
    int send_keys(const QList<Stroke>& strokes) override;

private:
    QSet<Qt::Key> down_;
    QList<Stroke> sent_;
    std::optional<int> limit_;
    std::function<void()> after_send_;
};

}  // namespace quarlo
